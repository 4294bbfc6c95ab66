#include "features/todos/lists/todo_row_kind.h"
#include "features/todos/supervisor/tobbin_queue_view_model.h"
#include "features/todos/supervisor/tobbin_task_actions_view_model.h"
#include "features/todos/todo_views_fixture.h"

#include <QtTest/QAbstractItemModelTester>

namespace {

// The rows as "header:count" and todo titles (dimmed ones with a trailing "~").
QStringList rowsOf(const TobbinQueueViewModel &model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        if (at.data(TodoSectionListModel::RowKind).toInt() == TodoRowKind::Header)
            out.append(at.data(TodoSectionListModel::Section).toString() + ":" +
                       at.data(TodoSectionListModel::SectionCount).toString());
        else
            out.append(at.data(TodoRoles::Title).toString() +
                       (at.data(TodoSectionListModel::Dimmed).toBool() ? "~" : ""));
    }
    return out;
}

QVariant roleOf(const TobbinQueueViewModel &model, const QString &todoId, const char *role) {
    const int key = model.roleNames().key(role);
    for (int i = 0; i < model.rowCount(); ++i)
        if (model.index(i).data(TodoSectionListModel::RowId).toString() == todoId) return model.index(i).data(key);
    return {};
}

// Wires both view models to the fixture's controllers. They hold what SetUp passes as raw
// pointers, and as members of the derived class they are destroyed before the controllers, which
// belong to the base class.
class TobbinQueueTest : public TodoViewsTest {
protected:
    void SetUp() override {
        // Has to run first, because the base SetUp creates the controllers that are passed on
        // below.
        TodoViewsTest::SetUp();
        model.setLists(lists.get());
        model.setWorkers(workers.get());
        model.setTodos(todos.get());
        actions.setSettings(settings.get());
        actions.setWorkers(workers.get());
        actions.setTodos(todos.get());
    }
    TobbinQueueViewModel model;
    // Watches the model's signals and indexes throughout a test and aborts on the first
    // inconsistency, such as a row change that was not announced. It takes the model's address, so
    // it is declared after the model and destroyed before it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    TobbinTaskActionsViewModel actions;
};

}  // namespace

TEST_F(TobbinQueueTest, StageGroupsInFixedOrderOnlyWhenHoldingTodos) {
    addTodo("not handed over");
    addTask("running", "running");
    addTask("queued", "queued");
    EXPECT_EQ(rowsOf(model), QStringList({"queued:1", "queued", "running:1", "running"}));

    // Without a status the task counts as not yet dispatched and lands in the "pending" group.
    addTask("waiting");
    addTask("failed", "failed");
    addTask("attention", "requiresAttention");
    addTask("finished", "completed");
    const Todo done = addTask("done while running", "running");
    todos->toggleCompleted(done);
    EXPECT_EQ(rowsOf(model),
              QStringList({"pending:1", "waiting", "queued:1", "queued", "running:1", "running", "needsAttention:2",
                           "failed", "attention", "review:1", "finished", "completed:1", "done while running~"}));
    EXPECT_EQ(model.todoCount(), 7);
    // The section key "pending" is a stable id for code, while the title is the text the user
    // reads.
    EXPECT_EQ(model.index(0).data(TodoSectionListModel::SectionTitle).toString(), "To dispatch");
}

TEST_F(TobbinQueueTest, FoldingAGroupKeepsItsHeaderAndCount) {
    addTask("a", "queued");
    addTask("b", "queued");
    addTask("c", "running");
    // Folding takes away the rows of "a" and "b" but leaves their header, whose count still says
    // 2.
    model.toggleSection("queued");
    EXPECT_EQ(rowsOf(model), QStringList({"queued:2", "running:1", "c"}));
    EXPECT_TRUE(model.index(0).data(TodoSectionListModel::Collapsed).toBool());
    EXPECT_EQ(model.index(0).data(TodoSectionListModel::CollapseToolTip).toString(), "Expand group");
    // A folded group still follows its todos.
    addTask("d", "queued");
    EXPECT_EQ(rowsOf(model).first(), "queued:3");
    model.toggleSection("queued");
    EXPECT_EQ(rowsOf(model), QStringList({"queued:3", "a", "b", "d", "running:1", "c"}));
    // A new view starts with every group open.
    TobbinQueueViewModel fresh;
    fresh.setLists(lists.get());
    fresh.setWorkers(workers.get());
    fresh.setTodos(todos.get());
    EXPECT_FALSE(fresh.isCollapsed("queued"));
}

TEST_F(TobbinQueueTest, WorkerTagNamesAndJudgesTheTarget) {
    // Enabled but without a heartbeat, so this worker is neither online nor unavailable. The tag
    // keeps those two states apart.
    const TobbinWorker alexander = addWorker("Alexander");
    const TobbinWorker ada = addWorker("Ada");
    const TobbinWorker off = addWorker("Offline box", false);
    const TobbinWorker gone = addWorker("Gone");
    bringOnline(ada);
    const Todo unassigned = addTask("none", "queued");
    const Todo toAlexander = addTask("alexander", "queued");
    const Todo toAda = addTask("ada", "running");
    const Todo toOff = addTask("off", "queued");
    const Todo toGone = addTask("gone", "queued");
    target(toAlexander, alexander);
    target(toAda, ada);
    target(toOff, off);
    target(toGone, gone);
    ASSERT_TRUE(workers->deleteTobbinWorker(gone.id));
    ASSERT_TRUE(todos->requestTobbinInterrupt(*todos->todoById(toAda.id)));

    struct Case {
        QString todoId;
        bool assigned;
        QString text;
        bool online, unavailable, pause;
        QString toolTip;
    };
    const Case cases[] = {
        {unassigned.id, false, "Unassigned", false, false, false, "Target Worker"},
        {toAlexander.id, true, "Alexander", false, false, false, "Target Worker"},  // the card elides it
        {toAda.id, true, "Ada", true, false, true, "Target Worker"},
        {toOff.id, true, "Offline box", false, true, false, "Worker unavailable — tap to reassign"},
        {toGone.id, true, "Gone", false, true, false, "Worker unavailable — tap to reassign"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(roleOf(model, c.todoId, "tagAssigned").toBool(), c.assigned);
        EXPECT_EQ(roleOf(model, c.todoId, "tagText").toString(), c.text);
        EXPECT_EQ(roleOf(model, c.todoId, "tagOnline").toBool(), c.online);
        EXPECT_EQ(roleOf(model, c.todoId, "tagUnavailable").toBool(), c.unavailable);
        EXPECT_EQ(roleOf(model, c.todoId, "tagInterruptPending").toBool(), c.pause);
        EXPECT_EQ(roleOf(model, c.todoId, "tagToolTip").toString(), c.toolTip);
    }
}

TEST_F(TobbinQueueTest, DispatchAnswersInTheUsersWords) {
    struct Case {
        QString answer, shown;
    };
    // The first two answers are marker strings that have to be turned into a sentence. The third
    // is already meant for the user and passes through unchanged. The last two are Chinese texts
    // whose variable part, the worker name or the error, must survive translation.
    const Case cases[] = {
        {"__TOBBIN_NO_AVAILABLE_WORKER__",
         "No Worker online — the task waits for Vidu ZI Vuzaruduze. Start one in Settings."},
        {"__TOBBIN_TASK_ALREADY_RUNNING__",
         "This todo is already running on a local Worker, so there is no need to queue it again. You can dispatch "
         "it once more after this run finishes."},
        {"Sign in to your sync account first.", "Sign in to your sync account first."},
        // The loop's own fixed texts read in the UI language.
        {"已加入「Ada」的本机执行队列。", "Added to \"Ada\"'s queue on this computer."},
        {"执行失败：exit 1", "Failed: exit 1"},
    };
    for (const Case &c : cases) EXPECT_EQ(actions.queueResultText(c.answer), c.shown);
    // The same marker now yields the new name, so the sentence is built from the current settings
    // at the time of the call.
    ASSERT_TRUE(settings->setTobbinName("Fox"));
    EXPECT_EQ(actions.queueResultText("__TOBBIN_NO_AVAILABLE_WORKER__"),
              "No Worker online — the task waits for Fox. Start one in Settings.");
    // No need to switch back at the end: the fixture's SetUp selects English again for the next
    // test.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(actions.queueResultText("__TOBBIN_NO_AVAILABLE_WORKER__"),
              "没有在线 Worker，任务先交给Fox等着；去设置启动一台。");
    // With Chinese as the UI language the loop's text is already right and comes back untouched.
    EXPECT_EQ(actions.queueResultText("已加入「Ada」的本机执行队列。"), "已加入「Ada」的本机执行队列。");
    EXPECT_EQ(actions.stopResultText(true), "已移到「待派发」");
}

TEST_F(TobbinQueueTest, WorkerChoiceForQueueing) {
    const TobbinWorker a = addWorker("A");
    const TobbinWorker b = addWorker("B");
    const TobbinWorker c = addWorker("C");
    using Kind = TobbinQueueWorkerChoice::Kind;
    struct Case {
        const char *name;
        QList<TobbinWorker> available;
        QString preferred;
        Kind kind;
        QString chosen;
        int offline;
    };
    // The offline count is the known workers minus the available ones, but it is filled in only
    // when the user is asked: {a, b} out of three gives 1, while {a} alone is selected with 0. The
    // preferred id is trimmed before it is compared, and a preferred worker that is offline leads
    // to the question instead of a silent switch to another.
    const Case cases[] = {
        {"one available: no dialog", {a}, "", Kind::selected, a.id, 0},
        {"none available: queued without a target", {}, "", Kind::noneAvailable, "", 0},
        {"two of three: ask, one offline", {a, b}, "", Kind::ask, "", 1},
        {"preferred and available", {a, b}, " " + b.id + " ", Kind::selected, b.id, 0},
        {"preferred but offline", {a, b}, c.id, Kind::ask, "", 1},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        const auto choice = TobbinQueueWorkerChoice::decide(t.available, {a, b, c}, t.preferred);
        EXPECT_EQ(choice.kind, t.kind);
        // The worker is set only for a selected result, so the other kinds compare as an empty id.
        EXPECT_EQ(choice.worker ? choice.worker->id : QString(), t.chosen);
        EXPECT_EQ(choice.offlineCount, t.offline);
    }
    // The same "ask" case in the form the dialog receives: one option per available worker and a
    // note made from the offline count of 1.
    const QVariantMap ask = actions.choiceToQml(TobbinQueueWorkerChoice::decide({a, b}, {a, b, c}, ""));
    EXPECT_EQ(ask.value("kind").toString(), "ask");
    EXPECT_EQ(ask.value("options").toList().size(), 2);
    EXPECT_EQ(ask.value("offlineNote").toString(), "1 offline Worker(s) are not listed.");
}

TEST_F(TobbinQueueTest, ReassignOffersEnabledWorkersAndReportsWhatHappened) {
    // A disabled worker is no candidate, so the list stays empty although a worker exists.
    addWorker("Off", false);
    const Todo task = addTask("task", "queued");
    EXPECT_TRUE(actions.reassignCandidates(task.id).isEmpty());
    EXPECT_EQ(actions.noReassignCandidatesText(), "No Worker available yet — add one first");

    const TobbinWorker ada = addWorker("Ada");
    const TobbinWorker bo = addWorker("Bo");
    bringOnline(bo);
    target(task, ada);
    const QVariantList rows = actions.reassignCandidates(task.id);
    // Ada has no heartbeat and is still offered: being enabled is enough here, and the status text
    // tells the user that she cannot start right away.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("name").toString(), "Ada");
    EXPECT_TRUE(rows[0].toMap().value("selected").toBool());
    EXPECT_EQ(rows[0].toMap().value("statusText").toString(), "Currently unavailable.");
    EXPECT_EQ(rows[1].toMap().value("statusText").toString(), "Online, waiting for tasks.");

    // The dispatch loop's own account wins; without one the outcome is told, never a fixed success.
    EXPECT_EQ(actions.reassignResultText(true, "\"Bo\" is already running this task", bo.id),
              "\"Bo\" is already running this task");
    EXPECT_EQ(actions.reassignResultText(false, "", bo.id), "Could not reassign. Please retry.");
    EXPECT_EQ(actions.reassignResultText(true, "", bo.id), "Reassigned to \"Bo\"; it is queued again");

    // Without the loop the controller retargets the todo and waits for a new hand-over.
    ASSERT_TRUE(actions.reassignLocally(task.id, bo.id));
    EXPECT_EQ(todos->todoById(task.id)->tobbinTargetWorkerId(), bo.id);
    // An unknown worker id is refused.
    EXPECT_FALSE(actions.reassignLocally(task.id, "worker_unknown"));
}

TEST_F(TobbinQueueTest, ContinueOnlyOnceThePausedRunStopped) {
    const Todo paused = addTask("paused", "interrupted");
    ASSERT_TRUE(todos->todoById(paused.id)->tobbinPaused());
    // A paused todo that a device still reports as running (its run has not stopped yet).
    const Todo stillRunning = addTask("still running", "interrupted");
    todos->restore([&] {
        QList<Todo> all = todos->todos().toList();
        for (Todo &t : all)
            if (t.id == stillRunning.id) t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("running");
        return all;
    }());
    // The button's role in the model and the action's own check must agree, or the card would
    // offer a step that the action refuses.
    EXPECT_TRUE(actions.canResume(paused.id));
    EXPECT_TRUE(roleOf(model, paused.id, "canResume").toBool());
    EXPECT_FALSE(actions.canResume(stillRunning.id));
    EXPECT_FALSE(roleOf(model, stillRunning.id, "canResume").toBool());

    // An empty answer means that nothing was done, and the stored status confirms it.
    EXPECT_EQ(actions.resume(stillRunning.id, true), "");
    EXPECT_EQ(todos->todoById(stillRunning.id)->tobbinExecutionStatus(), "running");

    EXPECT_EQ(actions.resume(paused.id, true), "Moved to \"Continue\"");
    EXPECT_EQ(todos->todoById(paused.id)->tobbinExecutionStatus(), "queued");
    EXPECT_FALSE(todos->todoById(paused.id)->tobbinPaused());
    // Done once: the todo is no longer paused.
    EXPECT_EQ(actions.resume(paused.id, false), "");
}

TEST_F(TobbinQueueTest, WorkerEntryToolTip) {
    // The text climbs through three states: no worker set up, a worker without a heartbeat, and at
    // least one online.
    EXPECT_EQ(actions.workerEntryToolTip(), "No Worker yet · tap to connect");
    const TobbinWorker ada = addWorker("Ada");
    EXPECT_EQ(actions.workerEntryToolTip(), "Worker not running · tap to start");
    bringOnline(ada);
    EXPECT_EQ(actions.availableWorkerCount(), 1);
    EXPECT_EQ(actions.workerEntryToolTip(), "1 Worker(s) online · tap to view");
}

namespace tobbin_queue_view_model_test {

// Each worker offered for a hand-over says how it is doing, busy or waiting, not one line for all.
TEST(TobbinWorkerChoiceOptions, EachShowsItsWorkersOwnStatusLine) {
    // This test has no fixture behind it, so it sets the language itself.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    const auto clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 7, 9, 0, 0));
    TobbinWorkersController workers(PreferenceStore::inMemory(), clock);
    for (const QString name : {"Busy", "Idle"})
        ASSERT_TRUE(workers.upsertTobbinWorker({.name = name, .workspacePath = QString("/tmp/ws-" + name)}));
    // Relies on the controller listing workers in the order they were added.
    const TobbinWorker busy = workers.tobbinWorkers()[0];
    const TobbinWorker idle = workers.tobbinWorkers()[1];
    // Both heartbeats carry the current time, so both workers are online. They differ only in the
    // two task ids listed for the first, which become "Running 2 tasks".
    workers.updateTobbinWorkerSnapshot(busy.id, TobbinMailboxSnapshot{clock->nowUtc(), {"t1", "t2"}, {}});
    workers.updateTobbinWorkerSnapshot(idle.id, TobbinMailboxSnapshot{clock->nowUtc(), {}, {}});
    TobbinTaskActionsViewModel actions;
    actions.setWorkers(&workers);
    const QVariantList options =
        actions.choiceToQml(TobbinQueueWorkerChoice::decide({busy, idle}, {busy, idle}, "")).value("options").toList();
    // The language is put back before the checks, because a failing ASSERT leaves the test at
    // once. The option texts were built above and stay English.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    ASSERT_EQ(options.size(), 2);
    EXPECT_TRUE(options[0].toMap().value("detail").toString().endsWith(" · Running 2 tasks"))
        << options[0].toMap().value("detail").toString().toStdString();
    EXPECT_TRUE(options[1].toMap().value("detail").toString().endsWith(" · Online, waiting for tasks."))
        << options[1].toMap().value("detail").toString().toStdString();
}

}  // namespace tobbin_queue_view_model_test
