#include "tobbin_dispatch_fixture.h"

#include "support/debug_log_catcher.h"

namespace {

// Answers claims as told and remembers who asked for what.
class ScriptedClaimGateway : public TobbinClaimGateway {
public:
    // Refused and failed claims are listed too, as the id is added before the outcome is decided.
    QStringList claimed;                  // task ids, in call order
    QHash<QString, QString> refusals;     // task id -> failure text
    QHash<QString, QString> grantsOther;  // task id -> the task id the reply names instead
    QString lastWorkerId;
    std::function<void(const QString &)> whileClaiming;  // what reaches the todo while the claim is in flight

    // A refusal is thrown inside the coroutine, so the caller meets it when it awaits the task.
    // readReply gets the ids that were asked for: with grantsOther 3 -> 1, the claim for 3 is
    // answered with 1, and the mismatch makes it fail.
    QCoro::Task<TobbinClaimResult> claim(QString deviceId, QString executionId, QString taskId,
                                         QString workerId) override {
        claimed.append(taskId);
        lastWorkerId = workerId;
        if (whileClaiming) whileClaiming(taskId);
        if (refusals.contains(taskId)) throw StateError(refusals.value(taskId));
        const QJsonObject reply{
            {"taskId", grantsOther.value(taskId, taskId)}, {"executionId", executionId}, {"status", "claimed"}};
        co_return readReply(reply, taskId, executionId);
    }
};

}  // namespace

class DispatchClaim : public DispatchFixture {
protected:
    ScriptedClaimGateway gateway;
    void SetUp() override {
        DispatchFixture::SetUp();
        host.gateway = &gateway;
    }
    Todo queued(const QString &id, const std::function<void(Todo &)> &edit = {}) {
        return addTodo(id, [&](Todo &t) {
            t.editTobbinFields().tobbinExecutionStatus = "queued";
            t.editTobbinFields().tobbinQueuedAt = clock->now().addSeconds(id.toInt());
            if (edit) edit(t);
        });
    }
};

TEST_F(DispatchClaim, TheFirstOnlineLocalWorkerClaimsInQueueOrderAndWritesEachTask) {
    const TobbinWorker a = addWorker("A", QString("a"));
    const TobbinWorker b = addWorker("B", QString("b"));
    beat(a, "a", 1);
    beat(b, "b", 1);
    queued("1");                                                   // untargeted: only A, the first online local worker
    queued("2", [&](Todo &t) { t.editTobbinFields().tobbinTargetWorkerId = a.id; });  // targeted first
    queued("3", [&](Todo &t) { t.editTobbinFields().tobbinTargetWorkerId = b.id; });
    queued("4", [&](Todo &t) {
        t.editTobbinFields().tobbinTargetWorkerId = a.id;
        t.editTobbinFields().tobbinPaused = true;
    });
    queued("5", [&](Todo &t) {
        t.editTobbinFields().tobbinTargetWorkerId = a.id;
        t.editTobbinFields().tobbinInterruptRequestedAt = clock->now();
    });
    runTask(executionStore.saveFor(
        "3", {.cursorSessionId = QString("cs"), .codexThreadId = std::nullopt, .lastAgentProvider = std::nullopt}));
    const QString exec = "exec_" + QString::number(clock->nowUtc().millisSinceEpoch());

    runTask(dispatch->claimQueuedTobbinTasks());
    EXPECT_EQ(gateway.claimed, (QStringList{"2", "1", "3"}));
    EXPECT_EQ(taskFile(mailbox("a") + "/inbox/2.task").value("conversation_id"), exec);
    EXPECT_TRUE(exists(mailbox("a") + "/inbox/1.task"));
    EXPECT_TRUE(exists(TobbinWorkerService::pendingTaskFilePath(workspace("b"), "3", QString("cs"))));
    EXPECT_EQ(get("1").tobbinExecutionSummary(), "已由「A」领取，等待本机创建新会话。");
    EXPECT_EQ(get("3").tobbinExecutionSummary(), "已由「B」领取，将在已有 Agent 会话中继续执行。");
    EXPECT_EQ(get("4").tobbinExecutionStatus(), "queued");
    EXPECT_EQ(host.syncs, 3);  // each claim is flushed at once
    EXPECT_EQ(outboxRecords().size(), 3);
    EXPECT_FALSE(dispatch->isClaiming());

    host.signedIn = false;  // signed out: no pass
    gateway.claimed.clear();
    runTask(dispatch->claimQueuedTobbinTasks());
    EXPECT_TRUE(gateway.claimed.isEmpty());
}

TEST_F(DispatchClaim, CopiesInTheMailboxDecideBetweenSkippingAndSuperseding) {
    const TobbinWorker a = addWorker("A", QString("a"));
    const TobbinWorker otherLocal = addWorker("Other", QString("o"));
    const TobbinWorker remote = addWorker("Remote", std::nullopt, /*online=*/false);
    struct Case {
        const char *name;
        std::optional<QString> owner;
        bool claimed;
    } cases[] = {
        {"owned by another online local worker", otherLocal.id, false},
        {"owned by a known worker not online here", remote.id, true},
        {"no owner", std::nullopt, false},
        {"unknown owner", QString("stranger"), false},
        {"own copy", a.id, false},
    };
    for (const Case &c : cases) {
        QDir(mailbox("a")).removeRecursively();
        beat(a, "a", 1);
        gateway.claimed.clear();
        queued("7", [&](Todo &t) { t.editTobbinFields().tobbinTargetWorkerId = a.id; });
        const QString session = mailbox("a") + "/sessions/" + TobbinSessionMailbox::encodeSessionSegment("s1");
        task(session, "inbox", "7", c.owner);
        runTask(dispatch->claimQueuedTobbinTasks());
        EXPECT_EQ(gateway.claimed.contains("7"), c.claimed) << c.name;
        EXPECT_EQ(exists(session + "/inbox/7.task"), !c.claimed) << c.name;  // superseded copies go
    }

    // A result this worker has not consumed yet keeps the todo from being claimed again.
    QDir(mailbox("a")).removeRecursively();
    beat(a, "a", 1);
    gateway.claimed.clear();
    write(mailbox("a") + "/results/7.result",
          TobbinMailboxProtocol::encodeMap({{"task_id", "7"}, {"status", "completed"}, {"worker_id", a.id}}).toUtf8());
    runTask(dispatch->claimQueuedTobbinTasks());
    EXPECT_TRUE(gateway.claimed.isEmpty());
}

// The claim goes to the server and back; what changed the todo meanwhile decides, not the copy the
// pass read before it.
TEST_F(DispatchClaim, ATodoThatChangedWhileItsClaimWasInFlightIsNotHandedOver) {
    const TobbinWorker a = addWorker("A", QString("a"));
    beat(a, "a", 1);
    struct Case {
        const char *what;
        std::function<void(const Todo &)> change;
        QString status;
    };
    // The ASSERT_TRUE sits in a lambda that returns void, so a failure leaves only that lambda and
    // the checks after the pass still run.
    const QList<Case> cases = {
        {"its run's result taken in", [&](const Todo &t) { todos.setExecutionState(t.id, "completed", "done"); },
         "completed"},
        {"stopped on another device", [&](const Todo &t) { ASSERT_TRUE(todos.stopTobbinQueue(t)); }, "waiting"},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString id = QString::number(20 + i);
        queued(id, [&](Todo &t) { t.editTobbinFields().tobbinTargetWorkerId = a.id; });
        gateway.whileClaiming = [&](const QString &taskId) {
            clock->advanceMicros(1);
            c.change(get(taskId));
        };
        runTask(dispatch->claimQueuedTobbinTasks());
        EXPECT_TRUE(gateway.claimed.contains(id)) << c.what;
        EXPECT_TRUE(runTask(service.readOutstandingExecutions(workspace("a"))).isEmpty()) << c.what;
        EXPECT_EQ(get(id).tobbinExecutionStatus(), c.status) << c.what;
    }
    // The hook holds references to locals of this test, and the gateway outlives the test body.
    gateway.whileClaiming = nullptr;
}

TEST_F(DispatchClaim, RefusalsAreSilentAndOtherFailuresAreLoggedAndLeaveTheTodoQueued) {
    const TobbinWorker a = addWorker("A", QString("a"));
    queued("1", [&](Todo &t) {
        t.editTobbinFields().tobbinTargetWorkerId = a.id;
        t.editTobbinFields().tobbinExecutionSummary = "waiting";
    });
    queued("2", [&](Todo &t) {
        t.editTobbinFields().tobbinTargetWorkerId = a.id;
        t.editTobbinFields().tobbinExecutionSummary = "waiting";
    });
    queued("3", [&](Todo &t) {
        t.editTobbinFields().tobbinTargetWorkerId = a.id;
        t.editTobbinFields().tobbinExecutionSummary = "waiting";
    });
    gateway.refusals.insert("1", "NOT_CLAIMABLE: 任务已被领取。");
    gateway.refusals.insert("2", "connection reset");
    gateway.grantsOther.insert("3", "1");  // a reply naming another task is no grant
    DebugLogCatcher log;
    runTask(dispatch->claimQueuedTobbinTasks());
    EXPECT_EQ(gateway.claimed, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(log.countStartingWith("Tobbin claim failed: "), 2);
    for (const QString id : {"1", "2", "3"}) {
        EXPECT_EQ(get(id).tobbinExecutionSummary(), "waiting") << id.toStdString();
        EXPECT_FALSE(exists(mailbox("a") + "/inbox/" + id + ".task")) << id.toStdString();
    }
    EXPECT_EQ(host.syncs, 0);

    // Without a gateway nothing is claimed and nothing is logged.
    host.gateway = nullptr;
    gateway.claimed.clear();
    log.clear();
    runTask(dispatch->claimQueuedTobbinTasks());
    EXPECT_TRUE(gateway.claimed.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(DispatchClaim, SyncedSteerAndInterruptRequestsReachTheMailboxWithoutAGateway) {
    host.gateway = nullptr;
    const TobbinWorker a = addWorker("A", QString("a"));
    const auto running = [&](const QString &id, const std::function<void(Todo &)> &edit) {
        addTodo(id, [&](Todo &t) {
            t.editTobbinFields().tobbinExecutionStatus = "running";
            t.editTobbinFields().tobbinTargetWorkerId = a.id;
            edit(t);
        });
    };
    running("1", [&](Todo &t) {
        t.editTobbinFields().tobbinSteerRequestedAt = clock->now();
        t.editTobbinFields().tobbinSteerNote = "  left  ";
    });
    running("2", [&](Todo &t) {
        t.editTobbinFields().tobbinSteerRequestedAt = clock->now();
        t.editTobbinFields().tobbinSteerNote = "right";
    });
    running("3", [&](Todo &t) { t.editTobbinFields().tobbinInterruptRequestedAt = clock->now(); });
    running("4", [&](Todo &t) { t.editTobbinFields().tobbinInterruptRequestedAt = clock->now(); });
    runTask(service.requestInterrupt(workspace("a"), "4"));
    const QString existing = mailbox("a") + "/control/4.interrupt";
    const QByteArray before = read(existing).toUtf8();
    clock->advanceSeconds(5);

    runTask(dispatch->claimQueuedTobbinTasks());
    EXPECT_EQ(runTask(service.readInterruptRequestedTaskIds(workspace("a"))), (QSet<QString>{"3", "4"}));
    EXPECT_EQ(read(existing).toUtf8(), before);  // not written again
    for (const QString id : {"1", "2"}) {
        EXPECT_FALSE(get(id).tobbinSteerRequestedAt().has_value()) << id.toStdString();
        EXPECT_FALSE(get(id).tobbinSteerNote().has_value()) << id.toStdString();
    }
    EXPECT_EQ(read(mailbox("a") + "/control/1.steer"), "left");
    EXPECT_EQ(read(mailbox("a") + "/control/2.steer"), "right");
    EXPECT_EQ(host.syncs, 1);                              // both steers flushed together
    EXPECT_EQ(get("3").tobbinExecutionStatus(), "running");  // the worker's answer settles interrupts
}

TEST_F(DispatchClaim, AnUntargetedClaimBelongsToTheClaimingWorkerFromThenOn) {
    const TobbinWorker a = addWorker("A", QString("a"), true, TobbinAgentProvider::codex);
    const TobbinWorker b = addWorker("B", QString("b"));
    beat(a, "a", 1);
    beat(b, "b", 1);
    queued("1");
    runTask(dispatch->claimQueuedTobbinTasks());
    ASSERT_EQ(gateway.claimed, QStringList{"1"});
    const Todo claimed = get("1");
    EXPECT_EQ(claimed.tobbinTargetWorkerId(), a.id);
    EXPECT_EQ(claimed.tobbinTargetWorkerName(), "A");
    EXPECT_EQ(claimed.tobbinTargetAgentProvider(), "codex");

    // A's script takes it. B, whose mailbox never held it, leaves it alone pass after pass.
    ASSERT_TRUE(QDir().rename(mailbox("a") + "/inbox/1.task", mailbox("a") + "/running/1.task"));
    for (int pass = 0; pass < 3; ++pass) {
        beat(a, "a", 1);
        beat(b, "b", 1);
        runTask(dispatch->consumeMailboxResults());
        EXPECT_EQ(get("1").tobbinExecutionStatus(), "running") << pass;
        clock->advanceSeconds(3);
    }

    // An interrupt reaches the worker that runs it, and only that one.
    todos.requestTobbinInterrupt(get("1"));
    runTask(dispatch->applySyncedInterruptRequests(a));
    runTask(dispatch->applySyncedInterruptRequests(b));
    EXPECT_EQ(runTask(service.readInterruptRequestedTaskIds(workspace("a"))), QSet<QString>{"1"});
    EXPECT_TRUE(runTask(service.readInterruptRequestedTaskIds(workspace("b"))).isEmpty());
}

TEST_F(DispatchClaim, ARequeueForAFreshStartCarriesNoResumeSession) {
    const TobbinWorker a = addWorker("A", QString("a"));
    beat(a, "a", 1);
    struct Case {
        const char *what;
        QString stored;
        std::optional<bool> requeueInSession;  // none: queued by a hand-over
        std::optional<QString> resumed;
    };
    const QList<Case> cases = {
        {"requeue", "cs-1", false, std::nullopt},
        {"continue", "cs-1", true, QString("cs-1")},
        {"hand-over", "cs-1", std::nullopt, QString("cs-1")},
        {"stored id climbing out", "../../etc", true, std::nullopt},
        {"stored id with a blank", "a b", std::nullopt, std::nullopt},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString id = QString::number(10 + i);
        runTask(executionStore.saveFor(
            id, {.cursorSessionId = c.stored, .codexThreadId = std::nullopt, .lastAgentProvider = std::nullopt}));
        queued(id, [&](Todo &t) {
            t.editTobbinFields().tobbinTargetWorkerId = a.id;
            t.editTobbinFields().tobbinExecutionSummary = "已加入云端执行队列，等待「A」领取。";
        });
        // Tests whether the case has a value, not whether it is true: the plain requeue holds
        // false and has to come in here too.
        if (c.requeueInSession) {
            ASSERT_TRUE(todos.requeueTobbinTodo(get(id), *c.requeueInSession));
        }

        runTask(dispatch->claimQueuedTobbinTasks());
        // Where the file lies can depend on the session, so it is looked up by task id and not
        // built by hand.
        const auto copies = runTask(service.readOutstandingExecutions(workspace("a")));
        QString path;
        for (const auto &copy : copies)
            if (copy.taskId == id) path = copy.path;
        ASSERT_FALSE(path.isEmpty()) << c.what;
        const QString resume = taskFile(path).value("resume_session_id");
        EXPECT_EQ(resume.isEmpty() ? std::nullopt : std::optional<QString>(resume), c.resumed) << c.what;
        EXPECT_EQ(get(id).tobbinExecutionSummary(),
                  c.resumed ? "已由「A」领取，将在已有 Agent 会话中继续执行。" : "已由「A」领取，等待本机创建新会话。")
            << c.what;

        // The copy lost before the worker took it: claimed again, the todo keeps the first claim's
        // choice, though that claim replaced the summary that asked for a fresh start.
        QFile::remove(path);
        runTask(dispatch->claimQueuedTobbinTasks());
        // Emptied so that the path of the deleted copy cannot pass for the new one.
        path.clear();
        for (const auto &copy : runTask(service.readOutstandingExecutions(workspace("a"))))
            if (copy.taskId == id) path = copy.path;
        ASSERT_FALSE(path.isEmpty()) << c.what;
        const QString again = taskFile(path).value("resume_session_id");
        EXPECT_EQ(again.isEmpty() ? std::nullopt : std::optional<QString>(again), c.resumed) << c.what << " again";
        QFile::remove(path);
    }
}
