#include "tobbin_dispatch_fixture.h"

#include "platform/desktop_execution/tobbin_session_mailbox.h"

class DispatchControls : public DispatchFixture {
protected:
    TobbinWorker a, b;
    void SetUp() override {
        DispatchFixture::SetUp();
        a = addWorker("A", QString("a"));
        b = addWorker("B", QString("b"));
    }
    // Writes the state directly instead of going through a claim, so there is no task file until
    // the test adds one with task().
    Todo aimed(const QString &id, const TobbinWorker &worker, const QString &status,
               const std::function<void(Todo &)> &edit = {}) {
        return addTodo(id, [&](Todo &t) {
            t.editTobbinFields().tobbinExecutionStatus = status;
            t.editTobbinFields().tobbinTargetWorkerId = worker.id;
            t.editTobbinFields().tobbinTargetWorkerName = worker.name;
            if (edit) edit(t);
        });
    }
    QString inbox(const QString &ws, const QString &id) const { return mailbox(ws) + "/inbox/" + id + ".task"; }
    QString running(const QString &ws, const QString &id) const { return mailbox(ws) + "/running/" + id + ".task"; }
    QSet<QString> interrupts(const QString &ws) {
        return runTask(service.readInterruptRequestedTaskIds(workspace(ws)));
    }
    bool steerWritten(const QString &ws, const QString &id) const {
        return exists(mailbox(ws) + "/control/" + TobbinSessionMailbox::steerFlagName(id));
    }
    bool hasWorker(const QString &id) const {
        for (const TobbinWorker &w : workers.tobbinWorkers())
            if (w.id == id) return true;
        return false;
    }
};

TEST_F(DispatchControls, DeletingAWorkerIsRefusedWhileItRunsTasks) {
    aimed("1", a, "running");
    aimed("2", a, "running");
    aimed("3", a, "queued");
    const auto refusal = runTask(dispatch->deleteTobbinWorker(a));
    EXPECT_EQ(refusal, "「A」还有 2 条任务在执行，先中断或等它跑完再删除。");
    EXPECT_TRUE(hasWorker(a.id));
    EXPECT_EQ(get("3").tobbinTargetWorkerId(), a.id);
    EXPECT_EQ(host.syncs, 0);
}

TEST_F(DispatchControls, DeletingOrReleasingAWorkerFreesItsTodosAndTheirInboxCopies) {
    for (const bool deleting : {true, false}) {
        SCOPED_TRACE(deleting ? "delete" : "release");
        host.syncs = 0;
        aimed("1", a, "queued");
        aimed("2", a, "completed");
        aimed("3", a, "queued", [](Todo &t) { t.status = TodoStatus::completed; });
        task(mailbox("a"), "inbox", "1", a.id);
        // A copy owned by A also lies in B's inbox, so the clean-up cannot stop at A's own
        // mailbox.
        task(mailbox("b"), "inbox", "1", a.id);
        if (deleting) {
            EXPECT_EQ(runTask(dispatch->deleteTobbinWorker(a)), std::nullopt);
            EXPECT_FALSE(hasWorker(a.id));
        } else {
            EXPECT_EQ(runTask(dispatch->releaseTobbinWorkerTasks(a)), 1);
            EXPECT_TRUE(hasWorker(a.id));
        }
        EXPECT_FALSE(get("1").tobbinTargetWorkerId().has_value());
        EXPECT_EQ(get("2").tobbinTargetWorkerId(), a.id);
        EXPECT_EQ(get("3").tobbinTargetWorkerId(), a.id);
        // Left behind, a copy owned by the worker would make every later claim skip the todo.
        EXPECT_FALSE(exists(inbox("b", "1")));
        if (!deleting) {
            EXPECT_FALSE(exists(inbox("a", "1")));
        }
        EXPECT_EQ(host.syncs, 1);
        // The next round needs a worker A again, and the new one may carry another id, so the
        // member is replaced.
        if (deleting) a = addWorker("A", QString("a"));
    }
    // Nothing to release: no flush.
    host.syncs = 0;
    EXPECT_EQ(runTask(dispatch->releaseTobbinWorkerTasks(b)), 0);
    EXPECT_EQ(host.syncs, 0);
}

TEST_F(DispatchControls, ReassigningAQueuedTodoRequeuesItForTheNewWorkerAndDropsInboxCopies) {
    aimed("1", a, "queued");
    task(mailbox("a"), "inbox", "1", a.id);
    task(mailbox("b"), "running", "7", b.id);  // another todo's run is none of its business
    for (const TobbinWorker &to : {b, b}) {    // the same worker again is still a reassignment
        EXPECT_EQ(runTask(dispatch->reassignTobbinWorker(get("1"), to)), TobbinReassignOutcome::requeued);
        const Todo t = get("1");
        EXPECT_EQ(t.tobbinExecutionStatus(), "queued");
        EXPECT_EQ(t.tobbinTargetWorkerId(), b.id);
        EXPECT_EQ(t.tobbinExecutionSummary(), "已加入云端执行队列，等待「B」领取。");
    }
    EXPECT_FALSE(exists(inbox("a", "1")));
    EXPECT_TRUE(exists(running("b", "7")));
    EXPECT_EQ(host.syncs, 2);
    EXPECT_EQ(dispatch->reassignMessage(TobbinReassignOutcome::requeued, b), "已改派到「B」，已重新排队");

    addTodo("9", [](Todo &t) { t.isTobbinTask = false; });
    EXPECT_EQ(runTask(dispatch->reassignTobbinWorker(get("9"), b)), TobbinReassignOutcome::refused);
    EXPECT_EQ(get("9").tobbinTargetWorkerId(), std::nullopt);
}

TEST_F(DispatchControls, ReassigningARunningTodoStopsTheOldRunWhichThenCannotOverwriteIt) {
    beat(a, "a", 1);
    aimed("1", a, "running");
    task(mailbox("a"), "running", "1", a.id);
    EXPECT_EQ(runTask(dispatch->reassignTobbinWorker(get("1"), b)), TobbinReassignOutcome::requeuedInterrupted);
    EXPECT_TRUE(interrupts("a").contains("1"));
    EXPECT_EQ(get("1").tobbinExecutionStatus(), "queued");
    EXPECT_FALSE(get("1").tobbinPaused());

    // The old worker still holds the run, then answers it: neither moves the todo off its new state.
    runTask(dispatch->consumeMailboxResults());
    EXPECT_EQ(get("1").tobbinExecutionStatus(), "queued");
    QFile::remove(running("a", "1"));
    // The late result is still used up: its file and the interrupt file are gone after the pass,
    // so a later pass does not meet them again.
    write(mailbox("a") + "/results/1.result", TobbinMailboxProtocol::encodeMap({{"task_id", "1"},
                                                                                {"worker_id", a.id},
                                                                                {"status", "interrupted"},
                                                                                {"summary", "halted"},
                                                                                {"conversation_id", "c1"}})
                                                  .toUtf8());
    runTask(dispatch->consumeMailboxResults());
    const Todo t = get("1");
    EXPECT_EQ(t.tobbinExecutionStatus(), "queued");
    EXPECT_FALSE(t.tobbinPaused());
    EXPECT_EQ(t.tobbinTargetWorkerId(), b.id);
    EXPECT_EQ(t.tobbinExecutionSummary(), "已加入云端执行队列，等待「B」领取。");
    EXPECT_TRUE(QDir(mailbox("a") + "/results").entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(interrupts("a").contains("1"));

    // Running on the same worker: left running.
    aimed("2", b, "running");
    EXPECT_EQ(runTask(dispatch->reassignTobbinWorker(get("2"), b)), TobbinReassignOutcome::stillRunning);
    EXPECT_EQ(get("2").tobbinExecutionStatus(), "running");
}

TEST_F(DispatchControls, TheDeviceOfAnAbandonedRunStopsItWhenItLearnsOfTheReassignment) {
    // Reassigned on another device: the todo arrives aimed at another worker while A still runs it
    // and holds an old inbox copy of another todo.
    beat(a, "a", 1);
    const TobbinWorker remote = addWorker("Far", std::nullopt);
    aimed("1", remote, "queued");
    task(mailbox("a"), "running", "1", a.id);
    aimed("2", remote, "queued");
    task(mailbox("a"), "inbox", "2", a.id);
    // One pass treats the two files differently: the run in progress is asked to stop, while the
    // copy that was not started is deleted.
    runTask(dispatch->consumeMailboxResults());
    EXPECT_TRUE(interrupts("a").contains("1"));
    EXPECT_EQ(get("1").tobbinExecutionStatus(), "queued");
    EXPECT_FALSE(exists(inbox("a", "2")));

    // And the reassigning device, which does not hold the run, says so.
    aimed("3", remote, "running");
    EXPECT_EQ(runTask(dispatch->reassignTobbinWorker(get("3"), b)), TobbinReassignOutcome::requeuedInterruptLater);
}

TEST_F(DispatchControls, StopTakesOnlyAQueuedSupervisorTodoOutOfTheQueue) {
    aimed("31", a, "running");
    aimed("32", a, "waiting");
    addTodo("33", [](Todo &t) {
        t.isTobbinTask = false;
        t.editTobbinFields().tobbinExecutionStatus = "queued";
    });
    for (const QString id : {"31", "32", "33"}) {
        const Todo before = get(id);
        EXPECT_FALSE(runTask(dispatch->stopTobbinQueuedTask(before))) << id.toStdString();
        EXPECT_EQ(get(id), before);
    }
    aimed("34", a, "queued");
    task(mailbox("a"), "inbox", "34", a.id);
    EXPECT_TRUE(runTask(dispatch->stopTobbinQueuedTask(get("34"))));
    EXPECT_EQ(get("34").tobbinExecutionStatus(), "waiting");
    EXPECT_EQ(get("34").tobbinExecutionSummary(), "已停止排队，等待重新确认派发。");
    EXPECT_FALSE(exists(inbox("a", "34")));
    EXPECT_EQ(host.syncs, 1);
}

TEST_F(DispatchControls, SteeringWritesTheNoteLocallyElseLeavesTheRequestForSync) {
    aimed("34", a, "queued");
    aimed("35", b, "running");
    EXPECT_FALSE(runTask(dispatch->steerTobbinTask(get("35"), "   ")));
    EXPECT_FALSE(runTask(dispatch->steerTobbinTask(get("34"), "more")));

    EXPECT_TRUE(runTask(dispatch->steerTobbinTask(get("35"), "  use the v2 API ")));
    EXPECT_TRUE(steerWritten("b", "35"));
    EXPECT_FALSE(get("35").tobbinSteerRequestedAt().has_value());
    EXPECT_EQ(get("35").tobbinExecutionSummary(), "已补充说明，执行端读取后生效。");

    // Without local runnable workers the request rides on the todo to the owning device.
    for (const TobbinWorker &w : {a, b})
        workers.upsertTobbinWorker({.agentProvider = w.agentProvider, .enabled = false, .id = w.id, .name = w.name});
    EXPECT_TRUE(runTask(dispatch->steerTobbinTask(get("35"), "again")));
    EXPECT_TRUE(get("35").tobbinSteerRequestedAt().has_value());
    EXPECT_EQ(get("35").tobbinSteerNote(), "again");
    EXPECT_EQ(host.syncs, 2);
}

TEST_F(DispatchControls, InterruptingWritesTheFileAndKeepsTheFirstRequestTime) {
    aimed("34", a, "queued");
    EXPECT_FALSE(runTask(dispatch->requestTobbinInterrupt(get("34"))));
    aimed("35", b, "running");
    EXPECT_TRUE(runTask(dispatch->requestTobbinInterrupt(get("35"))));
    EXPECT_TRUE(interrupts("b").contains("35"));
    const Instant first = get("35").tobbinInterruptRequestedAt().value();
    EXPECT_EQ(get("35").tobbinInterruptResult(), "requested");

    runTask(service.clearInterruptRequest(workspace("b"), "35"));
    clock->advanceSeconds(5);
    EXPECT_TRUE(runTask(dispatch->requestTobbinInterrupt(get("35"))));
    EXPECT_TRUE(interrupts("b").contains("35"));
    EXPECT_EQ(get("35").tobbinInterruptRequestedAt(), first);
}

TEST_F(DispatchControls, TheStatusCheckRefusesWhileBusyAndPassesSyncFailuresOn) {
    beat(a, "a", 1);
    aimed("1", a, "running");
    write(mailbox("a") + "/results/1.result",
          TobbinMailboxProtocol::encodeMap(
              {{"task_id", "1"}, {"worker_id", a.id}, {"status", "completed"}, {"conversation_id", "c"}})
              .toUtf8());

    // Refused: a check already runs, or the cooldown says no.
    workers.setCheckingTobbinStatus(true);
    EXPECT_FALSE(runTask(dispatch->checkTobbinStatus()));
    workers.setCheckingTobbinStatus(false);
    host.refreshAllowed = false;
    EXPECT_FALSE(runTask(dispatch->checkTobbinStatus()));
    EXPECT_FALSE(workers.checkingTobbinStatus());
    host.refreshAllowed = true;

    // A pass that will not end: the failure reaches the screen, the flag is off again.
    host.syncRunning = true;
    try {
        runTask(dispatch->checkTobbinStatus());
        // Reached only if nothing was thrown; without it, a check that swallows the failure would
        // go unnoticed.
        ADD_FAILURE() << "expected syncAlreadyRunning";
    } catch (const AppError &e) {
        EXPECT_EQ(e.code(), AppErrorCode::syncAlreadyRunning);
    }
    EXPECT_FALSE(workers.checkingTobbinStatus());
    EXPECT_EQ(get("1").tobbinExecutionStatus(), "running");
    host.syncRunning = false;

    // A worker without a workspace here: syncs, reads nothing.
    EXPECT_TRUE(runTask(dispatch->checkTobbinStatus(QString("nobody"))));
    // The first sync that got through: the refused checks and the failed one are not counted.
    EXPECT_EQ(host.raisingSyncs, 1);
    EXPECT_EQ(get("1").tobbinExecutionStatus(), "running");

    EXPECT_TRUE(runTask(dispatch->checkTobbinStatus(a.id)));
    EXPECT_EQ(get("1").tobbinExecutionStatus(), "completed");
    EXPECT_EQ(host.tips, QStringList{"【Task 1】这件事告一段落了。"});
    EXPECT_FALSE(workers.checkingTobbinStatus());
}
