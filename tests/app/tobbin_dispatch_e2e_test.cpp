// Two application cores of one user against one server: B hands todos to a worker that lives on A,
// where the exported worker script runs them under PowerShell 7 with the fake agent.
#include "root_fixture.h"

#include "application/supervisor/tobbin_dispatch.h"
#include "platform/desktop_execution/pwsh_worker_run.h"

class TwoDeviceDispatchE2e : public ::testing::Test {
protected:
    // Starting pwsh and waiting for the worker's first heartbeat takes seconds on a loaded machine;
    // the waits end as soon as the state arrives.
    static constexpr int kSlowStepMs = 120000;

    // One installation: its own preferences (so its own device id and stores), real clock and timers.
    struct Device {
        QTemporaryDir dir;
        std::shared_ptr<PreferenceStore> prefs = PreferenceStore::inMemory();
        std::unique_ptr<QuillmereAppState> root;
        // Raised by the handler that start() connects; sync() compares it to tell a new pass from
        // an earlier one.
        int passes = 0;

        SettingsController *settings() const { return root->settingsController(); }
        AccountController *account() const { return root->accountController(); }
        TobbinWorkersController *workers() const { return root->tobbinWorkersController(); }
        TodoController *todos() const { return root->todoController(); }
        TobbinDispatch *dispatch() const { return root->tobbinDispatch(); }
        Todo todo(const QString &id) const { return todos()->todoById(id).value_or(Todo{}); }
        // One pass now, and what it started.
        bool sync() {
            // A pass already under way may have started before the latest change, so it is waited
            // out before the count is taken. With 4 passes counted, the call succeeds once the
            // count is at least 5 and no pass is running; each wait gives up after 30 s.
            if (!waitUntil([&] { return !root->isSyncing(); }, 30000)) return false;
            const int before = passes;
            root->synchronizeNow();
            return waitUntil([&] { return passes > before && !root->isSyncing(); }, 30000);
        }
    };

    void SetUp() override {
        pwsh = findPwsh();
        // TearDown() runs after a skip too, at a point where neither device has a root.
        if (pwsh.isEmpty()) GTEST_SKIP() << "pwsh (PowerShell 7) is not on PATH: the two-device run needs it";
        // The shared client and the credential backend are static, so they are replaced before a
        // device is made. The server and its user must also be there first, as start() signs in.
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(credentials);
        emulator.start();
        emulator.addUser(QStringLiteral("ada@example.com"), QStringLiteral("password1"), QStringLiteral("Ada"));
        for (Device *d : {&a, &b}) start(*d);
        ASSERT_NE(a.dispatch(), nullptr);

        // The worker lives on A: its workspace is where the script runs.
        ASSERT_TRUE(a.workers()->upsertTobbinWorker(
            {.agentProvider = TobbinAgentProvider::codex, .name = "Forge", .workspacePath = workerRun().workspace()}));
        // The new worker is taken from the end of the list, with the id it was given when stored.
        worker = a.workers()->tobbinWorkers().last();
        // The worker needs the run's workspace and the run needs the worker's id, so the run is
        // built first, the worker is stored, and only then is the script given the id and started.
        workerRun().addArguments({"--worker-id", worker.id});
        workerRun().start();

        // B learns of the worker and, from A's presence, that it is online. A's passes are run here:
        // every sync notifies the settings, which restarts A's 3 s poll.
        ASSERT_TRUE(waitUntil(
            [&] {
                // In this order news can cross in one turn: A reads its mailbox, A's pass sends up
                // what it found, and B's pass fetches it.
                runTask(a.dispatch()->consumeMailboxResults());
                a.sync();
                b.sync();
                return !b.workers()->availableTobbinWorkers().isEmpty();
            },
            kSlowStepMs))
            << workerRun().output().toStdString() << " B workers " << b.workers()->tobbinWorkers().size()
            << " B presence " << b.workers()->tobbinWorkerPresenceRecords().size() << " A online "
            << a.workers()->onlineLocalTobbinWorkers().size() << " A poll " << a.root->isMailboxPollRunning()
            << " heartbeat " << QFile::exists(workerRun().mailbox() + "/worker." + worker.id + ".heartbeat");
    }
    void TearDown() override {
        run.reset();
        for (Device *d : {&a, &b}) {
            // Without a root there is nothing to end, as after a skip in SetUp().
            if (!d->root) continue;
            // The result is not checked: a pass that lasts longer than 5 s does not fail the test,
            // and the device is disposed of all the same.
            waitUntil([&] { return !d->root->isSyncing(); }, 5000);
            d->root->dispose();
        }
        // Events still queued get 300 ms to run between dispose() and the deletion, while both
        // roots still exist.
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        a.root.reset();
        b.root.reset();
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(nullptr);
    }

    void start(Device &d) {
        d.root =
            std::make_unique<QuillmereAppState>(emulatorRootServices(d.prefs, d.dir.path(), emulator.url(), weChat));
        // Connected before the sign-in, so the first passes are counted too. The handler keeps a
        // reference to the device, which must therefore stay where it is while its root lives.
        QObject::connect(d.root.get(), &QuillmereAppState::syncPassEnded, [&d] { ++d.passes; });
        // The sign-in waits until the backends are ready and the account's state is resolved. The
        // first sync has to be over as well before a test starts counting passes.
        ASSERT_TRUE(waitUntil([&] { return d.root->backendsReadyOnce() && d.account()->authResolved(); }));
        runTask(d.account()->signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("password1")));
        ASSERT_TRUE(waitUntil([&] { return d.root->firstSyncDone() && !d.root->isSyncing(); }, 20000));
    }

    WorkerRun &workerRun() {
        // Made on first use, because the path of pwsh is known only once SetUp() has looked for
        // it. Later calls return the same run, whose mailbox and records the tests read.
        if (!run)
            run = std::make_unique<WorkerRun>(pwsh, TobbinAgentProvider::codex,
                                              QStringList{"--interval", "0.2", "--provider", "codex"});
        return *run;
    }

    // B hands the todo to A's worker; A syncs, claims and writes the task.
    void handOverFromB(const QString &todoId) {
        const QString message = runTask(b.dispatch()->queueTobbinTask(b.todo(todoId), worker));
        EXPECT_EQ(message, "已加入执行队列，等待「Forge」领取。");
        // B's pass comes first: it sends up the handover that A's pass then fetches.
        ASSERT_TRUE(b.sync());
        ASSERT_TRUE(a.sync());
    }
    // A's own 3 s poll moves the todo; B's next sync shows where it got to.
    bool reachesOnB(const QString &todoId, const std::function<bool(const Todo &)> &done, int ms = kSlowStepMs) {
        return waitUntil(
            [&] {
                // B syncs only once A has got there, and a failed pass is tried again on the next
                // turn. `done` must hold on A and then on B, so a state that A leaves before B's
                // pass is missed; the waits for "running" therefore use a long run.
                if (!done(a.todo(todoId))) return false;
                b.sync();
                return done(b.todo(todoId));
            },
            ms);
    }
    static bool isStatus(const Todo &t, const QString &status) { return t.tobbinExecutionStatus() == status; }
    // Where the todo stands on each device, for a failure's message.
    std::string states(const QString &todoId) const {
        QStringList parts;
        for (const Device *d : {&a, &b}) {
            const Todo t = d->todo(todoId);
            // Gives, for example, "B: queued paused interrupted (summary) runs 1 (9 passes,
            // syncing)", with "-" where there is no status.
            parts << QString(d == &a ? "A: " : "B: ") + t.tobbinExecutionStatus().value_or("-") +
                         (t.tobbinPaused() ? " paused " : " ") + t.tobbinInterruptResult().value_or("") + " (" +
                         t.tobbinExecutionSummary().value_or("") + ") runs " +
                         QString::number(t.tobbinExecutionRuns().size()) + " (" + QString::number(d->passes) +
                         " passes" + (d->root->isSyncing() ? ", syncing" : "") +
                         (d->todos()->owesOutbox(todoId) ? ", owes the outbox" : "") +
                         (d->root->isMailboxPollRunning() ? ", polling" : "") + ")";
        }
        // The server's copy tells a change that never went up from one a device did not take.
        if (const QJsonObject row = serverSyncRow(emulator, todoId); !row.isEmpty())
            parts << "server: " + row.value("payload").toObject().value("tobbinExecutionStatus").toString() + " at " +
                         row.value("updated_at").toString() + ", written " + row.value("server_updated_at").toString();
        return parts.join("; ").toStdString();
    }

    QString pwsh;
    // One store serves both devices, since the backend it is set as is static.
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    PocketBaseEmulator emulator;
    PocketBaseAccountRoutes routes{emulator};
    std::shared_ptr<WeChatSignInService> weChat = std::make_shared<WeChatSignInService>(WeChatAuthConfig{
        QStringLiteral("wx0123"), QStringLiteral("open.weixin.qq.com"), QStringLiteral("quillmere.app")});
    Device a, b;
    TobbinWorker worker;
    // Null until workerRun() is first called; reset first in TearDown(), before the devices go.
    std::unique_ptr<WorkerRun> run;
};

TEST_F(TwoDeviceDispatchE2e, ATodoHandedOverOnBRunsOnAAndComesBackCompletedThenResumesItsSession) {
    const auto created = b.todos()->create({.title = "Tidy the changelog", .isTobbinTask = true});
    ASSERT_TRUE(created);
    ASSERT_TRUE(b.sync());
    handOverFromB(created->id);

    ASSERT_TRUE(reachesOnB(created->id, [](const Todo &t) { return isStatus(t, "completed"); }))
        << workerRun().output().toStdString();
    const Todo done = b.todo(created->id);
    // The text comes from the fake agent, so finding it on B shows that the report made the whole
    // way back.
    EXPECT_TRUE(done.tobbinExecutionReport().value_or(QString()).contains("fake agent done"));
    ASSERT_EQ(done.tobbinExecutionRuns().size(), 1);
    EXPECT_EQ(done.tobbinTargetWorkerId(), worker.id);

    // Handed over again: the task continues the agent's session.
    handOverFromB(created->id);
    ASSERT_TRUE(reachesOnB(created->id, [](const Todo &t) {
        return isStatus(t, "completed") && t.tobbinExecutionRuns().size() == 2;
    })) << states(created->id) << "\n"
        << workerRun().output().toStdString();
    const QString thread = b.todo(created->id).tobbinExecutionRuns().first().sessionId;
    ASSERT_FALSE(thread.isEmpty());
    bool resumed = false;
    // One and the same invocation must hold both "resume" and the first run's session id.
    for (const QStringList &args : recordedRuns(workerRun().record() + "/codex.args"))
        resumed = resumed || (args.contains("resume") && args.contains(thread));
    EXPECT_TRUE(resumed);
}

TEST_F(TwoDeviceDispatchE2e, AnInterruptFromBStopsTheRunOnAAndLeavesTheTodoQueuedAndPaused) {
    // This title makes the fake agent run long enough for the interrupt to find it still running.
    const auto created = b.todos()->create({.title = "fake:long", .isTobbinTask = true});
    ASSERT_TRUE(created);
    ASSERT_TRUE(b.sync());
    handOverFromB(created->id);
    ASSERT_TRUE(reachesOnB(created->id, [](const Todo &t) { return isStatus(t, "running"); }))
        << workerRun().output().toStdString();

    EXPECT_TRUE(runTask(b.dispatch()->requestTobbinInterrupt(b.todo(created->id))));
    ASSERT_TRUE(a.sync());  // carries the request into A's mailbox
    ASSERT_TRUE(reachesOnB(created->id, [](const Todo &t) { return isStatus(t, "queued") && t.tobbinPaused(); }))
        << states(created->id) << "\n"
        << workerRun().output().toStdString();
    EXPECT_EQ(b.todo(created->id).tobbinInterruptResult(), "interrupted");
}

TEST_F(TwoDeviceDispatchE2e, AnUntargetedTaskStaysWithItsWorkerWhileOtherWorkersOnBothDevicesPoll) {
    // A second local worker on each device; neither has a running script, so neither is online.
    const QString spare = a.dir.path() + "/spare", bystander = b.dir.path() + "/bystander";
    QDir().mkpath(spare);
    QDir().mkpath(bystander);
    ASSERT_TRUE(a.workers()->upsertTobbinWorker(
        {.agentProvider = TobbinAgentProvider::codex, .name = "Spare", .workspacePath = spare}));
    ASSERT_TRUE(b.workers()->upsertTobbinWorker(
        {.agentProvider = TobbinAgentProvider::codex, .name = "Bystander", .workspacePath = bystander}));
    QStringList tips;
    QObject::connect(a.root.get(), &QuillmereAppState::tobbinCompletionTip,
                     [&tips](const QString &text) { tips.append(text); });

    const auto created = b.todos()->create({.title = "fake:long untargeted", .isTobbinTask = true});
    ASSERT_TRUE(created);
    ASSERT_TRUE(b.sync());
    EXPECT_EQ(runTask(b.dispatch()->queueTobbinTaskWithoutWorker(b.todo(created->id))),
              TobbinDispatch::kNoAvailableWorker);
    ASSERT_TRUE(b.sync());
    ASSERT_TRUE(a.sync());
    ASSERT_TRUE(reachesOnB(created->id, [](const Todo &t) { return isStatus(t, "running"); }))
        << workerRun().output().toStdString();
    EXPECT_EQ(b.todo(created->id).tobbinTargetWorkerId(), worker.id);

    // The run takes 30 s: every worker of both devices reads its mailbox many times meanwhile.
    int runningPasses = 0;
    // The statuses seen on both devices in turn, with repeats in a row merged: running, running,
    // completed reads "running > completed".
    QStringList seen;
    const bool finished = waitUntil(
        [&] {
            for (Device *d : {&a, &b}) {
                runTask(d->dispatch()->consumeMailboxResults());
                d->sync();
            }
            for (Device *d : {&a, &b}) {
                const Todo t = d->todo(created->id);
                QString status = t.tobbinExecutionStatus().value_or(QString());
                // The summary is added to explain a failure; the check after the loop looks for
                // the word inside the joined text, so it still matches.
                if (status == "requiresAttention")
                    status += " (" + t.tobbinExecutionSummary().value_or(QString()) + ")";
                if (seen.isEmpty() || seen.last() != status) seen.append(status);
                // Counts the turns in which B saw the task running. The check for at least 3 makes
                // sure that the other workers had the chance to interfere during the run.
                if (status == "running" && d == &b) ++runningPasses;
            }
            return isStatus(a.todo(created->id), "completed") && isStatus(b.todo(created->id), "completed");
        },
        kSlowStepMs);
    ASSERT_TRUE(finished) << seen.join(" > ").toStdString() << "\n" << workerRun().output().toStdString();
    EXPECT_GE(runningPasses, 3);
    EXPECT_FALSE(seen.join(' ').contains("requiresAttention")) << seen.join(" > ").toStdString();
    // A second worker taking the task would have added a run, and a result taken twice could have
    // raised a second tip.
    EXPECT_EQ(a.todo(created->id).tobbinExecutionRuns().size(), 1);
    ASSERT_EQ(tips.size(), 1) << tips.join("|").toStdString();
    EXPECT_TRUE(tips.first().contains("fake:long untargeted")) << tips.first().toStdString();
}

TEST_F(TwoDeviceDispatchE2e, ARequeueStartsANewAgentSessionAndContinueResumesIt) {
    const auto created = b.todos()->create({.title = "Sort the inbox", .isTobbinTask = true});
    ASSERT_TRUE(created);
    ASSERT_TRUE(b.sync());
    handOverFromB(created->id);
    const auto completedRuns = [](qsizetype n) {
        // `n` is captured by value, as the returned predicate is used after this call has ended.
        // The exact count keeps an earlier "completed" from passing for the new one.
        return [n](const Todo &t) { return isStatus(t, "completed") && t.tobbinExecutionRuns().size() == n; };
    };
    ASSERT_TRUE(reachesOnB(created->id, completedRuns(1))) << states(created->id) << "\n"
                                                           << workerRun().output().toStdString();

    const auto requeue = [&](bool inSession) {
        // Changes only B's copy, so a pass of B and then one of A must follow before the worker
        // can see it.
        ASSERT_TRUE(b.todos()->requeueTobbinTodo(b.todo(created->id), inSession));
        ASSERT_TRUE(b.sync());
        ASSERT_TRUE(a.sync());
    };
    // Reads the record anew on each call and takes the latest invocation. The list must not be
    // empty, so it is called only after a completed run.
    const auto lastRun = [&] { return recordedRuns(workerRun().record() + "/codex.args").last(); };

    requeue(false);
    ASSERT_TRUE(reachesOnB(created->id, completedRuns(2))) << states(created->id) << "\n"
                                                           << workerRun().output().toStdString();
    EXPECT_FALSE(lastRun().contains("resume")) << lastRun().join(' ').toStdString();

    requeue(true);
    ASSERT_TRUE(reachesOnB(created->id, completedRuns(3))) << states(created->id) << "\n"
                                                           << workerRun().output().toStdString();
    // Index 1 is the second run, the one that started a new session: continuing resumes the latest
    // session and not the first.
    const QString thread = b.todo(created->id).tobbinExecutionRuns().at(1).sessionId;
    EXPECT_TRUE(lastRun().contains("resume") && lastRun().contains(thread)) << lastRun().join(' ').toStdString();
}

TEST_F(TwoDeviceDispatchE2e, ATaskForTheAgentTheWorkerDidNotMakeReadyComesBackFailedWithTheReason) {
    const auto created = b.todos()->create({.title = "Needs the other agent", .isTobbinTask = true});
    ASSERT_TRUE(created);
    ASSERT_TRUE(b.sync());
    // Queued without handOverFromB(), which would run both passes before the agent is changed
    // below.
    ASSERT_EQ(runTask(b.dispatch()->queueTobbinTask(b.todo(created->id), worker)), "已加入执行队列，等待「Forge」领取。");
    // Aimed at the worker while it ran the other agent: the task asks for Cursor Agent.
    TobbinExecutionUpdate update;
    update.targetAgentProvider = QStringLiteral("cursorAgent");
    // Keeps the status and the summary as they are and changes the agent asked for. value() needs
    // a summary to be there, which queueing has just stored. The script was started for codex
    // only, so it cannot serve this task.
    b.todos()->setExecutionState(created->id, "queued", b.todo(created->id).tobbinExecutionSummary().value(), update);
    ASSERT_TRUE(b.sync());
    ASSERT_TRUE(a.sync());

    ASSERT_TRUE(reachesOnB(created->id, [](const Todo &t) { return isStatus(t, "failed"); }))
        << states(created->id) << "\n"
        << workerRun().output().toStdString();
    const Todo failed = b.todo(created->id);
    EXPECT_TRUE(failed.tobbinExecutionSummary().value_or(QString()).contains("Cursor Agent 未就绪"))
        << failed.tobbinExecutionSummary().value_or(QString()).toStdString();
    EXPECT_TRUE(QDir(workerRun().mailbox() + "/results").entryList(QDir::Files).isEmpty());
}
