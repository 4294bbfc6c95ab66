#include "tobbin_dispatch_fixture.h"

#include "platform/desktop_execution/tobbin_mailbox_files.h"
#include "support/debug_log_catcher.h"

class DispatchHandOver : public DispatchFixture {};

TEST_F(DispatchHandOver, SignedOutOrNotHandedOverIsRefusedWithTheSettingsLanguageTexts) {
    // An available worker is present, so neither refusal below can come from the lack of one.
    addWorker("Remote", std::nullopt);
    const Todo handed = addTodo("1");
    const Todo kept = addTodo("2", [](Todo &t) { t.isTobbinTask = false; });
    // Switched after SetUp built the dispatch under Chinese: the English refusals show that the
    // language is looked up at the time of the call.
    host.l10n = &AppLocalizations::forLanguageCode("en");
    host.signedIn = false;
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(handed)),
              "Sign in to your sync account first, then you can hand todos to Vidu ZI Vuzaruduze.");
    host.signedIn = true;
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(kept)), "Hand this todo to Vidu ZI Vuzaruduze first.");
    EXPECT_FALSE(get("1").tobbinExecutionStatus().has_value());
    EXPECT_FALSE(get("2").tobbinExecutionStatus().has_value());
    // Both refusals come before anything changes: no status, no sync and no outbox entry.
    EXPECT_EQ(host.syncs, 0);
    EXPECT_TRUE(outboxRecords().isEmpty());
}

TEST_F(DispatchHandOver, TheTargetIsThePickedAvailableWorkerElseTheOnlyOne) {
    const TobbinWorker a = addWorker("Alpha", std::nullopt);
    // Never given a snapshot, so it does not count as available and Alpha is the only candidate.
    const TobbinWorker offline = addWorker("Sleepy", std::nullopt, /*online=*/false);
    addTodo("1");

    // A picked worker that is not available gives way to the only available one.
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(get("1"), offline)), "已加入执行队列，等待「Alpha」领取。");
    Todo t = get("1");
    EXPECT_EQ(t.tobbinExecutionStatus(), "queued");
    EXPECT_EQ(t.tobbinExecutionSummary(), "已加入云端执行队列，等待「Alpha」领取。");
    EXPECT_EQ(t.tobbinTargetWorkerId(), a.id);
    EXPECT_EQ(t.tobbinTargetAgentProvider(), "cursorAgent");
    EXPECT_EQ(outboxRecords(), QStringList{"todo:1"});
    EXPECT_EQ(host.syncs, 1);

    // Two available and none picked: queued without a target.
    TobbinWorker b = addWorker("Blank", std::nullopt);
    b.name = "";  // an edit cannot blank a name; a synced document can
    QList<TobbinWorker> all = workers.tobbinWorkers();
    all.last() = b;
    workers.replaceTobbinWorkers(all);
    // Given again after the list was replaced, so that both Alpha and Blank are available for the
    // next call.
    workers.updateTobbinWorkerSnapshot(b.id, TobbinMailboxSnapshot{clock->nowUtc(), {}, {}});
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(get("1"))), TobbinDispatch::kNoAvailableWorker);
    t = get("1");
    EXPECT_EQ(t.tobbinExecutionStatus(), "queued");
    EXPECT_EQ(t.tobbinExecutionSummary().value_or(""), "");
    EXPECT_FALSE(t.tobbinTargetWorkerId().has_value() && !t.tobbinTargetWorkerId()->isEmpty());
    EXPECT_EQ(host.syncs, 2);

    // A picked blank-named worker: "Worker" in every text, the stored name stays blank.
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(get("1"), b)), "已加入执行队列，等待「Worker」领取。");
    t = get("1");
    EXPECT_EQ(t.tobbinExecutionSummary(), "已加入云端执行队列，等待「Worker」领取。");
    EXPECT_EQ(t.tobbinTargetWorkerId(), b.id);
    EXPECT_EQ(t.tobbinTargetWorkerName(), "");
}

TEST_F(DispatchHandOver, ALocalWorkerGetsTheTaskFileAtOnceUnlessItRunsTheTodo) {
    const TobbinWorker w = addWorker("Builder", QString("ws"), true, TobbinAgentProvider::codex);
    addTodo("7");
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(get("7"))), "已加入「Builder」的本机执行队列。");
    const auto file = taskFile(mailbox("ws") + "/inbox/7.task");
    EXPECT_EQ(file.value("worker_id"), w.id);
    EXPECT_EQ(file.value("agent_provider"), "codex");
    EXPECT_EQ(get("7").tobbinExecutionStatus(), "queued");
    EXPECT_EQ(host.syncs, 1);

    // Held in a running folder under a live heartbeat: refused, nothing changes.
    QFile::remove(mailbox("ws") + "/inbox/7.task");
    task(mailbox("ws"), "running", "7", w.id);
    beat(w, "ws", 300);
    todos.setExecutionState("7", "running", "busy");
    const Todo before = get("7");
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(before)), TobbinDispatch::kTaskAlreadyRunning);
    EXPECT_EQ(get("7"), before);
    EXPECT_FALSE(exists(mailbox("ws") + "/inbox/7.task"));
    // Still the one sync of the first hand-over; a refusal adds none.
    EXPECT_EQ(host.syncs, 1);
}

// No worker runs a task file over the record cap: the hand-over leaves the refusal as its result,
// and the next pass fails the todo with the reason.
TEST_F(DispatchHandOver, ATodoTooLargeForATaskFileFailsWithTheReason) {
    addWorker("Builder", QString("ws"), true, TobbinAgentProvider::codex);
    // The note alone is as long as the cap, so the other entries of the file push it over.
    addTodo("7", [](Todo &t) { t.note = QString(TobbinMailboxFiles::kRecordCap, QLatin1Char('n')); });
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(get("7"))), "已加入「Builder」的本机执行队列。");
    EXPECT_FALSE(exists(mailbox("ws") + "/inbox/7.task"));
    runTask(dispatch->consumeMailboxResults());
    EXPECT_EQ(get("7").tobbinExecutionStatus(), "failed");
    EXPECT_EQ(get("7").tobbinExecutionSummary(), TobbinWorkerService::kTaskTooLargeSummary);
    EXPECT_FALSE(exists(mailbox("ws") + "/results/7.result"));
}

TEST_F(DispatchHandOver, AFailedLocalWriteKeepsTheTodoQueuedAndSyncs) {
    const TobbinWorker w = addWorker("Builder", QString("ws"));
    addTodo("7");
    write(mailbox("ws"), "not a folder");  // the mailbox cannot be made
    DebugLogCatcher log;
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(get("7"))), TobbinDispatch::kLocalEnqueueFailedMessage);
    EXPECT_EQ(log.countStartingWith("Tobbin 本机入队失败: "), 1);
    EXPECT_EQ(get("7").tobbinExecutionStatus(), "queued");
    EXPECT_EQ(get("7").tobbinTargetWorkerId(), w.id);
    EXPECT_EQ(outboxRecords(), QStringList{"todo:7"});
    EXPECT_EQ(host.syncs, 1);
}

TEST_F(DispatchHandOver, WithoutASyncEngineTheTaskIsStillWrittenButNothingIsQueued) {
    // Takes effect although the dispatch is already built, since it asks the host for the engine
    // when it needs it.
    host.engine = nullptr;
    addWorker("Builder", QString("ws"));
    addTodo("7");
    EXPECT_EQ(runTask(dispatch->queueTobbinTask(get("7"))), "已加入「Builder」的本机执行队列。");
    EXPECT_TRUE(exists(mailbox("ws") + "/inbox/7.task"));
    EXPECT_TRUE(outboxRecords().isEmpty());
}

TEST_F(DispatchHandOver, EnqueueingPicksAgentSessionPromptAndListFromTodoAndStore) {
    const TobbinWorker cursor = addWorker("Cursor", QString("ws"), true, TobbinAgentProvider::cursorAgent);
    // Only a Cursor session is stored. A task for codex therefore has nothing to resume, while one
    // for Cursor belongs in the mailbox of cs-1.
    runTask(executionStore.saveFor("7", {.cursorSessionId = QString("cs-1"),
                                         .codexThreadId = std::nullopt,
                                         .lastAgentProvider = TobbinAgentProvider::cursorAgent}));
    // "codex " is trimmed and matches, which gives the root inbox. "Codex" matches no agent and is
    // treated like a missing one, leaving cursorAgent and the session cs-1. The worker and the
    // stored last agent are both cursorAgent, so these cases do not tell which of the two supplied
    // it.
    struct Case {
        const char *name;
        std::optional<QString> targetAgent;
        QString expectedAgent;
        bool resumes;  // only the stored Cursor session exists
    } cases[] = {
        {"codex with a blank", QString("codex "), "codex", false},
        {"capitalised name is not exact", QString("Codex"), "cursorAgent", true},
        {"no target agent", std::nullopt, "cursorAgent", true},
    };
    for (const Case &c : cases) {
        // The last two cases expect the same path; without this, the file of one would satisfy the
        // check of the next.
        QDir(mailbox("ws")).removeRecursively();
        const Todo t = addTodo("7", [&](Todo &t) {
            // No such list exists in the store, so the id itself is expected as the category.
            t.categoryId = "gone_list";
            t.editTobbinFields().tobbinTargetAgentProvider = c.targetAgent;
            t.editTobbinFields().tobbinTargetSystemPrompt = QString("");
        });
        EXPECT_EQ(runTask(dispatch->enqueueToLocalMailbox(t, cursor, QString("exec_1"))),
                  TobbinEnqueueDecision::enqueue);
        const QString path = TobbinWorkerService::pendingTaskFilePath(
            workspace("ws"), "7", c.resumes ? std::optional<QString>("cs-1") : std::nullopt);
        // Stops the test here, as a missing file would read as empty and only confuse the checks
        // below.
        ASSERT_TRUE(exists(path)) << c.name;
        const auto file = taskFile(path);
        EXPECT_EQ(file.value("agent_provider"), c.expectedAgent) << c.name;
        EXPECT_EQ(file.value("category"), "gone_list") << c.name;
        EXPECT_EQ(file.value("system_prompt"), "") << c.name;  // an empty target prompt counts as given
        EXPECT_EQ(file.value("conversation_id"), "exec_1") << c.name;
    }

    TobbinWorker noWorkspace = cursor;
    // A path of blanks counts as no workspace. The call has to throw this very error and not
    // return a decision.
    noWorkspace.workspacePath = QString("  ");
    try {
        runTask(dispatch->enqueueToLocalMailbox(get("7"), noWorkspace));
        ADD_FAILURE() << "no workspace accepted";
    } catch (const AppError &e) {
        EXPECT_EQ(e.code(), AppErrorCode::workerNoWorkspace);
    }
}

TEST_F(DispatchHandOver, EnqueueingReplacesStaleCopiesAndControls) {
    const TobbinWorker w = addWorker("Builder", QString("ws"));
    addTodo("7");
    // Built with the encoder for session segments, so the planted folder has a name the mailbox
    // code recognises.
    const QString session = mailbox("ws") + "/sessions/" + TobbinSessionMailbox::encodeSessionSegment("old");
    task(session, "inbox", "7", w.id);                   // an inbox copy elsewhere: discarded
    task(mailbox("ws"), "running", "7", "gone_worker");  // a running copy without a live owner: discarded
    // An interrupt left from an earlier run. If it survived, the new run would count as already
    // asked to stop.
    write(mailbox("ws") + "/control/7.interrupt", "x");
    EXPECT_EQ(runTask(dispatch->enqueueToLocalMailbox(get("7"), w)), TobbinEnqueueDecision::enqueue);
    EXPECT_FALSE(exists(session + "/inbox/7.task"));
    EXPECT_FALSE(exists(mailbox("ws") + "/running/7.task"));
    EXPECT_TRUE(exists(mailbox("ws") + "/inbox/7.task"));
    EXPECT_TRUE(runTask(service.readInterruptRequestedTaskIds(workspace("ws"))).isEmpty());
}

TEST_F(DispatchHandOver, AFlushPutsBackTheChangedIdsItCouldNotQueue) {
    addTodo("1");
    addTodo("2");
    addTodo("3");
    todos.setExecutionState("1", "queued", "a");
    todos.setExecutionState("2", "queued", "b");
    todos.setExecutionState("3", "queued", "c");
    syncStore->failAfterWrites = 1;
    EXPECT_THROW(runTask(dispatch->flushTodoExecutionSyncBatch({"3"})), StateError);
    EXPECT_EQ(outboxRecords().size(), 1);
    QStringList back = todos.takeDirtyIds();
    back.sort();
    EXPECT_EQ(back.size(), 2);  // the two not queued are owed to the next save
    // The error leaves the flush before it gets to the sync.
    EXPECT_EQ(host.syncs, 0);

    syncStore->failAfterWrites = -1;
    // takeDirtyIds above emptied the set, so the two ids have to be handed back before the retry.
    todos.markDirty(back);
    runTask(dispatch->flushTodoExecutionSyncBatch({"3"}));
    EXPECT_EQ(outboxRecords().size(), 3);
    EXPECT_TRUE(todos.takeDirtyIds().isEmpty());
    EXPECT_EQ(host.syncs, 1);

    host.signedIn = false;  // signed out: nothing is taken or queued
    todos.setExecutionState("1", "running", "r");
    runTask(dispatch->flushTodoExecutionSyncBatch({"1"}));
    // The id is still there to be taken, so the change waits for a flush after the next sign-in.
    EXPECT_EQ(todos.takeDirtyIds(), QStringList{"1"});
    EXPECT_EQ(host.syncs, 1);
}
