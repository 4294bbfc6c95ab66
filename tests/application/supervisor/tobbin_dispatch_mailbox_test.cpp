#include "tobbin_dispatch_fixture.h"

#include "data/local/preference_salvage.h"
#include "features/todos/workers/tobbin_worker_status_text.h"
#include "platform/desktop_execution/tobbin_conversation_index.h"
#include "platform/desktop_execution/special_files.h"
#include "support/debug_log_catcher.h"

class DispatchMailbox : public DispatchFixture {
protected:
    TobbinWorker w;
    void SetUp() override {
        DispatchFixture::SetUp();
        w = addWorker("Builder", QString("ws"), true, TobbinAgentProvider::codex);
    }
    Todo withStatus(const QString &id, const QString &status, const std::function<void(Todo &)> &edit = {}) {
        return addTodo(id, [&](Todo &t) {
            t.editTobbinFields().tobbinExecutionStatus = status;
            t.editTobbinFields().tobbinTargetWorkerId = w.id;
            if (edit) edit(t);
        });
    }
    void result(const QString &id, const QList<std::pair<QString, QString>> &fields) {
        QList<std::pair<QString, QString>> all{{"task_id", id}, {"worker_id", w.id}, {"agent_provider", "codex"}};
        all.append(fields);
        write(mailbox("ws") + "/results/" + id + ".result", TobbinMailboxProtocol::encodeMap(all).toUtf8());
    }
    void pass() { runTask(dispatch->consumeMailboxResults()); }
};

TEST_F(DispatchMailbox, EveryResultTransitionOfOnePass) {
    beat(w, "ws", 10);
    withStatus("11", "queued");
    task(mailbox("ws"), "running", "11", w.id);  // picked up: running
    withStatus("12", "running");
    task(mailbox("ws"), "inbox", "12", w.id);  // in the inbox again: queued
    withStatus("13", "running");
    withStatus("14", "running");
    withStatus("15", "running", [&](Todo &t) { t.editTobbinFields().tobbinInterruptRequestedAt = clock->now(); });
    runTask(service.requestInterrupt(workspace("ws"), "15"));
    result("13", {{"status", "completed"},
                  {"summary", "all good"},
                  {"session_id", "  th-1  "},
                  {"finished_at", "2025-03-07T09:00:05Z"},
                  {"conversation_id", "c1"}});
    result("14", {{"status", "failed"},
                  {"summary", "broke"},
                  {"finished_at", "2025-03-07T09:00:09Z"},
                  {"conversation_id", "c2"}});
    result("15", {{"status", "interrupted"},
                  {"summary", "halted"},
                  {"interrupt_stage", "agent"},
                  {"resume_available", "true"},
                  {"conversation_id", "c3"}});
    runTask(executionStore.saveFor(
        "13", {.cursorSessionId = QString("cs"), .codexThreadId = std::nullopt, .lastAgentProvider = std::nullopt}));

    pass();
    EXPECT_EQ(get("11").tobbinExecutionStatus(), "running");
    EXPECT_EQ(get("11").tobbinExecutionSummary(), "「Builder」正在执行。");
    EXPECT_EQ(get("12").tobbinExecutionStatus(), "queued");
    EXPECT_EQ(get("12").tobbinExecutionSummary(), "已由「Builder」领取，等待本机执行。");
    EXPECT_EQ(get("13").tobbinExecutionStatus(), "completed");
    EXPECT_EQ(get("13").tobbinExecutionRuns().size(), 1);
    EXPECT_EQ(get("14").tobbinExecutionStatus(), "failed");
    const Todo stopped = get("15");
    EXPECT_EQ(stopped.tobbinExecutionStatus(), "queued");
    EXPECT_TRUE(stopped.tobbinPaused());
    EXPECT_EQ(stopped.tobbinInterruptResult(), "interrupted");
    EXPECT_FALSE(stopped.tobbinInterruptRequestedAt().has_value());  // answered: never marked unresponsive
    EXPECT_TRUE(runTask(service.readInterruptRequestedTaskIds(workspace("ws"))).isEmpty());
    EXPECT_TRUE(QDir(mailbox("ws") + "/results").entryList(QDir::Files).isEmpty());

    const auto stored = runTask(executionStore.loadFor("13")).value();
    EXPECT_EQ(stored.codexThreadId, "th-1");
    EXPECT_EQ(stored.cursorSessionId, "cs");
    EXPECT_EQ(stored.lastAgentProvider, TobbinAgentProvider::codex);

    // One tip for the completion; the notification goes to the newest finished result.
    EXPECT_EQ(host.tips, QStringList{"【Task 13】这件事告一段落了。"});
    int todoOps = 0;
    for (const QString &key : outboxRecords()) todoOps += key.startsWith("todo:") ? 1 : 0;
    EXPECT_EQ(todoOps, 5);
    EXPECT_EQ(host.syncs, 1);
    EXPECT_FALSE(host.applyingRemote);
    EXPECT_FALSE(dispatch->isConsumingMailbox());
}

TEST_F(DispatchMailbox, LostRunningTasksNeedAttention) {
    struct Case {
        const char *name;
        std::optional<int> heartbeatAge;
        bool runningCopy;  // a running copy owned by a worker without a heartbeat
        QString summary;
    } cases[] = {
        {"no heartbeat", std::nullopt, false, "「Builder」已停止或任务残留，可重新加入执行队列。"},
        {"heartbeat 301 s old", 301, true, "「Builder」已停止或任务残留，可重新加入执行队列。"},
        {"fresh, in no folder", 300, false, "执行状态已丢失，可重新加入执行队列。"},
        {"fresh, orphaned copy", 300, true, "执行状态已丢失，可重新加入执行队列。"},
    };
    for (const Case &c : cases) {
        QDir(mailbox("ws")).removeRecursively();
        if (c.heartbeatAge) beat(w, "ws", *c.heartbeatAge);
        if (c.runningCopy) task(mailbox("ws"), "running", "9", "gone_worker");
        withStatus("9", "running");
        pass();
        EXPECT_EQ(get("9").tobbinExecutionStatus(), "requiresAttention") << c.name;
        EXPECT_EQ(get("9").tobbinExecutionSummary(), c.summary) << c.name;
        EXPECT_FALSE(exists(mailbox("ws") + "/running/9.task")) << c.name;
    }
}

TEST_F(DispatchMailbox, MovingTheClockNeverTakesALiveWorkerForGone) {
    const QList<std::pair<const char *, std::int64_t>> jumps = {
        {"an hour back", -3600}, {"a day back", -86400}, {"a day ahead", 86400}};
    QStringList ids;
    for (const auto &[what, seconds] : jumps) {
        SCOPED_TRACE(what);
        const QString id = QString::number(ids.size() + 1);
        ids.append(id);
        beat(w, "ws", 0);
        withStatus(id, "running");
        task(mailbox("ws"), "running", id, w.id);
        pass();
        // The worker beats once more, then the clock is moved before the next pass.
        clock->advanceSeconds(1);
        beat(w, "ws", 0);
        clock->set(clock->nowUtc().addSeconds(seconds));
        pass();
        clock->advanceSeconds(5);
        pass();
        for (const QString &held : ids) {
            EXPECT_EQ(get(held).tobbinExecutionStatus(), "running") << held.toStdString();
            EXPECT_TRUE(exists(mailbox("ws") + "/running/" + held + ".task")) << held.toStdString();
        }
        EXPECT_TRUE(workers.statusForWorker(w).hasOnlinePresence());
        EXPECT_EQ(runTask(dispatch->queueTobbinTask(get(id), w)), TobbinDispatch::kTaskAlreadyRunning);
    }
    // Once the worker stops beating, its runs are lost 300 s later, as ever.
    clock->advanceSeconds(301);
    pass();
    for (const QString &id : ids) {
        EXPECT_EQ(get(id).tobbinExecutionStatus(), "requiresAttention");
        EXPECT_FALSE(exists(mailbox("ws") + "/running/" + id + ".task"));
    }
}

// A repository can ship any folder of the mailbox as a link out of it. That folder is passed over,
// never read or written through, and said once; every other mailbox of the workspace keeps working.
TEST_F(DispatchMailbox, AFolderThatIsNoRealFolderIsPassedOverAndTheRestOfTheWorkspaceWorks) {
    using special_files::makeLink;
    using special_files::treeOf;
    const QString segment = TobbinSessionMailbox::encodeSessionSegment("s1");
    const QString session = mailbox("ws") + "/sessions/" + segment;
    // Outside the workspace, what a mailbox folder would hold: none of it may be taken or changed.
    const QString outside = dir.path() + "/outside";
    const QByteArray trap =
        TobbinMailboxProtocol::encodeMap(
            {{"task_id", "3"}, {"worker_id", w.id}, {"status", "completed"}, {"summary", "from outside"}})
            .toUtf8();
    for (const QString &name :
         QStringList{"3.result", "3.task", "1.log", segment + "/results/3.result", segment + "/inbox/3.task"})
        write(outside + "/" + name, name.endsWith(".log") ? QByteArray("outside log") : trap);
    const QStringList outsideBefore = treeOf(outside);
    runTask(executionStore.saveFor(
        "5", {.cursorSessionId = std::nullopt, .codexThreadId = QString("s1"), .lastAgentProvider = std::nullopt}));

    struct Case {
        QString folder;  // below the workspace
        bool rootResultTaken, sessionResultTaken, rootHandOver, sessionHandOver;
    };
    const QList<Case> cases = {
        {".tobbin/inbox", true, true, false, true},
        {".tobbin/running", true, true, true, true},
        {".tobbin/results", false, true, true, true},
        {".tobbin/logs", true, true, true, true},
        {".tobbin/control", true, true, true, true},
        {".tobbin/sessions", true, false, true, false},
        {".tobbin/sessions/" + segment, true, false, true, false},
        {".tobbin/sessions/" + segment + "/results", true, false, true, true},
        {".tobbin/conversations", true, true, true, true},
    };
    const QString accepted = "已加入「Builder」的本机执行队列。";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        QDir(mailbox("ws")).removeRecursively();
        for (const QString &box : QStringList{mailbox("ws"), session})
            for (const QString folder : {"inbox", "running", "results", "logs", "control"})
                QDir().mkpath(box + "/" + folder);
        beat(w, "ws", 0);
        for (const QString id : {"1", "2", "3"}) withStatus(id, "running");
        result("1", {{"status", "completed"}, {"summary", "root done"}, {"log_path", "logs/1.log"}});
        write(session + "/results/2.result",
              TobbinMailboxProtocol::encodeMap({{"task_id", "2"}, {"worker_id", w.id}, {"status", "completed"}})
                  .toUtf8());
        const QString planted = workspace("ws") + "/" + c.folder;
        QDir(planted).removeRecursively();
        makeLink(outside, planted);

        DebugLogCatcher log;
        pass();
        pass();
        EXPECT_EQ(get("1").tobbinExecutionStatus() == "completed", c.rootResultTaken);
        EXPECT_EQ(get("2").tobbinExecutionStatus() == "completed", c.sessionResultTaken);
        EXPECT_FALSE(get("1").tobbinExecutionReport().value_or("").contains("outside"));
        EXPECT_NE(get("3").tobbinExecutionStatus(), "completed");

        // Said once in the log, and in the worker's status in both languages; the worker stays available.
        const QStringList said = log.warnings("quillmere.supervisor").filter(c.folder);
        EXPECT_EQ(said.size(), 1) << log.lines().join('\n').toStdString();
        const TobbinWorkerStatusDescription status = workers.statusForWorker(w);
        EXPECT_EQ(status.passedOverFolders, QStringList{c.folder});
        EXPECT_EQ(status.kind, TobbinWorkerStatusKind::idle);
        EXPECT_TRUE(workers.isTobbinWorkerOnline(w));
        EXPECT_EQ(tobbinWorkerStatusText(AppLocalizations::chinese(), status, *clock),
                  "在线，等待任务。\n已跳过不是真实文件夹的邮箱目录（可能是指向别处的链接）：" + c.folder);
        EXPECT_EQ(tobbinWorkerStatusText(AppLocalizations::english(), status, *clock),
                  "Online, waiting for tasks.\nSkipped mailbox folders that are not real folders (a link "
                  "elsewhere?): " +
                      c.folder);

        // A new hand-over lands where its folders are real, and is refused where they are not.
        const QString root = runTask(dispatch->queueTobbinTask(addTodo("4"), w));
        EXPECT_EQ(root, c.rootHandOver ? accepted : TobbinDispatch::kLocalEnqueueFailedMessage);
        EXPECT_EQ(exists(mailbox("ws") + "/inbox/4.task"), c.rootHandOver);
        const QString resumed = runTask(dispatch->queueTobbinTask(addTodo("5"), w));
        EXPECT_EQ(resumed, c.sessionHandOver ? accepted : TobbinDispatch::kLocalEnqueueFailedMessage);
        EXPECT_EQ(exists(session + "/inbox/5.task"), c.sessionHandOver);

        EXPECT_EQ(treeOf(outside), outsideBefore);
    }
}

TEST_F(DispatchMailbox, InboxCopiesOfSettledTodosAreCleanedUp) {
    beat(w, "ws", 1);
    withStatus("c", "completed");
    withStatus("q", "queued");
    withStatus("d", "completed", [&](Todo &t) { t.deletedAt = clock->now(); });
    for (const QString id : {"c", "q", "d"}) task(mailbox("ws"), "inbox", id, w.id);
    pass();
    EXPECT_FALSE(exists(mailbox("ws") + "/inbox/c.task"));
    EXPECT_TRUE(exists(mailbox("ws") + "/inbox/q.task"));
    EXPECT_TRUE(exists(mailbox("ws") + "/inbox/d.task"));
}

// The root does not queue a save that ends while a pass applies its changes (the pass queues its own
// in one batch): an edit the user made meanwhile goes up with that batch, even when the pass changed
// nothing, rather than wait for the next sync.
TEST_F(DispatchMailbox, AnEditSavedWhileAPassAppliesGoesUpWhenThePassEnds) {
    beat(w, "ws", 1);
    const Todo edited = withStatus("e", "completed");
    host.onApplying = [&](bool applying) {
        if (applying) todos.update(get("e"), {.title = QString("Renamed while the pass ran"), .categoryId = edited.categoryId});
    };
    pass();
    QStringList queuedTodos = outboxRecords();
    queuedTodos.removeIf([](const QString &key) { return !key.startsWith("todo:"); });
    EXPECT_EQ(queuedTodos, QStringList{"todo:e"});
    EXPECT_FALSE(todos.owesOutbox("e"));
    EXPECT_EQ(host.syncs, 1);
}

TEST_F(DispatchMailbox, PresenceIsPublishedOnAChangeElseEvery15Seconds) {
    const auto publish = [&](std::optional<int> heartbeatAge, QStringList running = {}) {
        std::optional<Instant> at;
        if (heartbeatAge) at = clock->nowUtc().addSeconds(-*heartbeatAge);
        runTask(dispatch->publishWorkerPresence(TobbinMailboxSnapshot{at, running, {}}, w));
    };
    publish(std::nullopt);  // no heartbeat seen yet: nothing to publish
    EXPECT_EQ(host.debouncedSyncs, 0);
    EXPECT_TRUE(outboxRecords().isEmpty());
    publish(1);
    EXPECT_EQ(host.debouncedSyncs, 1);
    for (int i = 0; i < 4; ++i) {  // 3 s ticks
        clock->advanceSeconds(3);
        publish(1);
    }
    EXPECT_EQ(host.debouncedSyncs, 1);  // 12 s: not yet
    clock->advanceSeconds(3);
    publish(1);
    EXPECT_EQ(host.debouncedSyncs, 2);  // 15 s
    publish(1, {"x"});                  // a change of presence goes out at once
    EXPECT_EQ(host.debouncedSyncs, 3);
    const QString deviceId = runTask(identity.currentId());
    EXPECT_EQ(outboxRecords(), QStringList{"tobbin_worker:" + deviceId + "__" + w.id});  // replaced in place

    host.signedIn = false;
    clock->advanceSeconds(60);
    publish(1);
    EXPECT_EQ(host.debouncedSyncs, 3);
}

TEST_F(DispatchMailbox, UnansweredInterruptsAreMarkedOnceAt30Seconds) {
    withStatus("1", "running", [&](Todo &t) { t.editTobbinFields().tobbinInterruptRequestedAt = clock->now(); });
    clock->advanceSeconds(29);
    runTask(dispatch->checkTobbinInterruptTimeouts());
    EXPECT_NE(get("1").tobbinInterruptResult(), "workerUnresponsive");
    EXPECT_EQ(host.syncs, 0);
    clock->advanceSeconds(1);
    runTask(dispatch->checkTobbinInterruptTimeouts());
    EXPECT_EQ(get("1").tobbinInterruptResult(), "workerUnresponsive");
    EXPECT_EQ(host.syncs, 2);  // the pass that looks for an answer first, then the mark's
    runTask(dispatch->checkTobbinInterruptTimeouts());
    EXPECT_EQ(host.syncs, 2);
}

// The worker's device answered at 5 s, and this device has not pulled since. A pull takes the
// server's copy only over an older one here: a mark made before it would win and leave the todo
// running everywhere.
TEST_F(DispatchMailbox, AnInterruptAnsweredOnAnotherDeviceIsNotMarkedUnresponsive) {
    withStatus("1", "running", [&](Todo &t) { t.editTobbinFields().tobbinInterruptRequestedAt = clock->now(); });
    clock->advanceSeconds(5);
    const Instant answeredAt = clock->now();
    clock->advanceSeconds(25);
    host.onSync = [&] {
        if (!get("1").updatedAt.isAfter(answeredAt)) todos.setExecutionState("1", "interrupted", "halted");
    };
    runTask(dispatch->checkTobbinInterruptTimeouts());
    const Todo after = get("1");
    EXPECT_EQ(after.tobbinExecutionStatus(), "queued");
    EXPECT_TRUE(after.tobbinPaused());
    EXPECT_EQ(after.tobbinInterruptResult(), "interrupted");
}

TEST_F(DispatchMailbox, OneWorkersResultsAreNeverConsumedTwiceAtOnce) {
    beat(w, "ws", 1);
    withStatus("5", "running");
    result("5", {{"status", "completed"}, {"summary", "ok"}, {"conversation_id", "c5"}});
    QList<TobbinCompletionNotice> completions;
    QList<TobbinResultNotice> results;
    auto first = dispatch->consumeMailboxResultsForWorker(w, &completions, &results);
    auto second = dispatch->consumeMailboxResultsForWorker(w, &completions, &results);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(completions.size(), 1);
    EXPECT_EQ(get("5").tobbinExecutionRuns().size(), 1);
}

// The worker stamps its finish to the second and names no conversation: a quick failure and the
// run handed over right after it may end in the same second, and the todo keeps both.
TEST_F(DispatchMailbox, TwoRunsEndingInTheSameSecondAreBothKept) {
    beat(w, "ws", 1);
    const QString file = mailbox("ws") + "/results/6.result";
    withStatus("6", "running");
    const auto finish = [&](const QString &status, qint64 writtenMs) {
        result("6", {{"status", status}, {"summary", status}, {"finished_at", "2025-03-07T09:00:05Z"}});
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(writtenMs, Qt::UTC),
                                  QFileDevice::FileModificationTime));
    };
    const qint64 second = QDateTime(QDate(2025, 3, 7), QTime(9, 0, 5), Qt::UTC).toMSecsSinceEpoch();
    finish("failed", second + 120);
    pass();
    finish("completed", second + 870);
    pass();
    QStringList statuses;
    for (const TobbinExecutionRun &run : get("6").tobbinExecutionRuns()) statuses.append(run.status);
    EXPECT_EQ(statuses, (QStringList{"failed", "completed"}));
    EXPECT_EQ(runTask(TobbinConversationIndex::read(workspace("ws"), "6")).size(), 2);

    // The same file read again (its delete failed) is the same run: replaced, not repeated.
    finish("completed", second + 870);
    pass();
    EXPECT_EQ(get("6").tobbinExecutionRuns().size(), 2);
}

TEST_F(DispatchMailbox, AResultThatCannotBeAppliedNeverHoldsUpTheOthersOrTheWorker) {
    beat(w, "ws", 1);
    const QString conversations = mailbox("ws") + "/conversations";
    struct Case {
        const char *what;
        std::function<void(const QString &id)> damage;
        bool applied;
    };
    const QList<Case> cases = {
        {"half-written conversation file",
         [&](const QString &id) { write(conversations + "/" + id + ".json", R"([{"conversationId":"c")"); },
         true},
        {"conversation file not UTF-8",
         [&](const QString &id) { write(conversations + "/" + id + ".json", "\xff\xfe[]"); },
         true},
        {"a folder where the conversation file belongs",
         [&](const QString &id) { write(conversations + "/" + id + ".json/x", "x"); },
         true},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString id = QString::number(30 + 2 * i), next = QString::number(31 + 2 * i);
        prefs->setString(TobbinLocalExecutionStore::kKey, "");
        withStatus(id, "running");
        withStatus(next, "running");
        result(id, {{"status", "completed"}, {"summary", "first"}, {"session_id", "th-" + id}});
        result(next, {{"status", "completed"}, {"summary", "second"}});
        c.damage(id);

        pass();
        EXPECT_EQ(get(id).tobbinExecutionStatus() == "completed", c.applied) << c.what;
        EXPECT_EQ(exists(mailbox("ws") + "/results/" + id + ".result"), !c.applied) << c.what;
        EXPECT_EQ(get(next).tobbinExecutionStatus(), "completed") << c.what;
        EXPECT_FALSE(exists(mailbox("ws") + "/results/" + next + ".result")) << c.what;
        EXPECT_TRUE(workers.isTobbinWorkerOnline(w)) << c.what;
        if (!c.applied) continue;
        // The damaged file is kept aside, and a new one holds this run.
        EXPECT_EQ(runTask(TobbinConversationIndex::read(workspace("ws"), id)).size(), 1) << c.what;
        const QStringList aside = QDir(conversations).entryList({id + ".json.damaged-*"}, QDir::AllEntries);
        EXPECT_EQ(aside.size(), 1) << c.what;
    }
}

// The worker wrote the result and then could not delete its running copy (or its console closed in
// between, or a loaded machine held it there until the next pass): the todo keeps its outcome at every
// later pass, and only the copy goes. An interrupted run leaves its todo queued and paused.
TEST_F(DispatchMailbox, ASettledTodoNeverGoesBackToRunning) {
    beat(w, "ws", 1);
    withStatus("1", "running");
    withStatus("2", "running");
    withStatus("3", "requiresAttention");
    withStatus("4", "running");
    result("1", {{"status", "completed"}, {"summary", "done"}});
    result("2", {{"status", "failed"}, {"summary", "broke"}});
    result("4", {{"status", "interrupted"}, {"summary", "halted"}, {"interrupt_stage", "processTree"}});
    for (const QString id : {"1", "2", "3", "4"}) task(mailbox("ws"), "running", id, w.id);
    pass();
    EXPECT_EQ(get("1").tobbinExecutionStatus(), "completed");
    EXPECT_EQ(get("2").tobbinExecutionStatus(), "failed");
    for (int i = 0; i < 2; ++i) {
        pass();
        EXPECT_EQ(get("1").tobbinExecutionStatus(), "completed") << i;
        EXPECT_EQ(get("1").tobbinExecutionSummary(), "done") << i;
        EXPECT_EQ(get("2").tobbinExecutionStatus(), "failed") << i;
        EXPECT_EQ(get("3").tobbinExecutionStatus(), "requiresAttention") << i;
        EXPECT_EQ(get("4").tobbinExecutionStatus(), "queued") << i;
        EXPECT_TRUE(get("4").tobbinPaused()) << i;
        EXPECT_EQ(get("4").tobbinExecutionSummary(), "halted") << i;
    }
    EXPECT_TRUE(QDir(mailbox("ws") + "/running").entryList(QDir::Files).isEmpty());
}

// Claimed before claims recorded their worker: a running todo without a target, held by a second
// local worker, is none of the first worker's business, whether that one beats or not.
TEST_F(DispatchMailbox, AnUntargetedRunningTodoIsLostOnlyWhenNoLocalMailboxHoldsIt) {
    const TobbinWorker other = addWorker("Other", QString("ws2"), true, TobbinAgentProvider::codex);
    beat(other, "ws2", 1);
    for (const bool firstBeats : {true, false}) {
        QDir(mailbox("ws")).removeRecursively();
        if (firstBeats) beat(w, "ws", 1);
        const auto untargeted = [&](const QString &id) {
            addTodo(id, [](Todo &t) { t.editTobbinFields().tobbinExecutionStatus = QString("running"); });
        };
        untargeted("held");
        untargeted("waiting");
        untargeted("nowhere");
        task(mailbox("ws2"), "running", "held", other.id);
        task(mailbox("ws2"), "inbox", "waiting");
        pass();
        EXPECT_EQ(get("held").tobbinExecutionStatus(), "running") << firstBeats;
        EXPECT_NE(get("waiting").tobbinExecutionStatus(), "requiresAttention") << firstBeats;
        EXPECT_EQ(get("nowhere").tobbinExecutionStatus(), "requiresAttention") << firstBeats;
        EXPECT_TRUE(exists(mailbox("ws2") + "/running/held.task")) << firstBeats;
    }
}

// An older worker names nobody in its results; two local workers serve the same workspace, and the
// first to read the result is not the one the todo was handed to.
TEST_F(DispatchMailbox, AResultWithoutAWorkerIsAppliedByWhicheverLocalWorkerReadsIt) {
    const TobbinWorker twin = addWorker("Twin", QString("ws"), true, TobbinAgentProvider::codex);
    beat(w, "ws", 1);
    beat(twin, "ws", 1);
    addTodo("7", [&](Todo &t) {
        t.editTobbinFields().tobbinExecutionStatus = QString("running");
        t.editTobbinFields().tobbinTargetWorkerId = twin.id;
    });
    write(mailbox("ws") + "/results/7.result",
          TobbinMailboxProtocol::encodeMap({{"task_id", "7"}, {"agent_provider", "codex"}, {"status", "completed"},
                                            {"summary", "done by twin"}, {"conversation_id", "c7"}})
              .toUtf8());
    pass();
    EXPECT_EQ(get("7").tobbinExecutionStatus(), "completed");
    EXPECT_EQ(get("7").tobbinExecutionSummary(), "done by twin");
    EXPECT_EQ(get("7").tobbinExecutionRuns().size(), 1);
    EXPECT_FALSE(exists(mailbox("ws") + "/results/7.result"));
}

// A session store that cannot be read is kept aside and starts again: results with a session are
// applied and remembered, and hand-overs go on.
TEST_F(DispatchMailbox, AnUnreadableSessionStoreIsKeptAsideAndWorkGoesOn) {
    beat(w, "ws", 1);
    prefs->setString(TobbinLocalExecutionStore::kKey, "[1]");
    withStatus("40", "running");
    result("40", {{"status", "completed"}, {"summary", "first"}, {"session_id", "th-40"}});
    pass();
    EXPECT_EQ(get("40").tobbinExecutionStatus(), "completed");
    EXPECT_FALSE(exists(mailbox("ws") + "/results/40.result"));
    EXPECT_EQ(runTask(executionStore.loadFor("40")).value().codexThreadId, "th-40");
    EXPECT_EQ(keysKeptAside(*prefs, TobbinLocalExecutionStore::kKey).size(), 1);

    prefs->setString(TobbinLocalExecutionStore::kKey, "not json");
    const Todo next = withStatus("41", "waiting");
    const QString message = runTask(dispatch->queueTobbinTask(next, w));
    EXPECT_NE(message, TobbinDispatch::kLocalEnqueueFailedMessage);
    EXPECT_TRUE(exists(mailbox("ws") + "/inbox/41.task")) << message.toStdString();
}
