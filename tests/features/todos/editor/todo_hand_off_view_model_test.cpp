#include "features/todos/editor/todo_hand_off_view_model.h"

#include "features/todos/editor/todo_editor_view_model.h"
#include "features/todos/todo_views_fixture.h"

#include <QtTest/QSignalSpy>
#include <stdexcept>

namespace {

using Kind = TobbinQueueAction::Kind;

// The editor with its hand-off on real controllers; the root's queue call is a script.
class TodoHandOff : public TodoViewsTest {
protected:
    // The editor gets its controllers before the hand-off is attached to it. The sheet is declared
    // open because the hand-off shows no guide and takes no note for a closed one.
    void SetUp() override {
        TodoViewsTest::SetUp();
        editor = std::make_unique<TodoEditorViewModel>();
        editor->setClock(clock);
        editor->setTodoController(todos.get());
        editor->setSettingsController(settings.get());
        editor->setListsController(lists.get());
        editor->setWorkersController(workers.get());
        // Each permission request is granted at once, so no test has to answer a prompt.
        editor->setPermissionRequest([]() -> QCoro::Task<bool> { co_return true; });
        handOff = std::make_unique<TodoHandOffViewModel>();
        handOff->setEditor(editor.get());
        handOff->setSheetOpen(true);
        // The call is recorded before the possible throw, so failed attempts count in calls too.
        // throwNext clears itself, which makes exactly one call fail and lets a retry succeed. The
        // ids are taken by value so that the coroutine holds its own copies.
        handOff->setDispatcher([this](QString todoId, QString workerId) -> QCoro::Task<QString> {
            calls.append({todoId, workerId});
            if (throwNext) {
                throwNext = false;
                throw std::runtime_error("offline");
            }
            co_return answer;
        });
    }
    // The hand-off holds a plain pointer to the editor and the editor holds pointers to the
    // controllers, so each user is destroyed before what it uses.
    void TearDown() override {
        handOff.reset();
        editor.reset();
        TodoViewsTest::TearDown();
    }
    // The returned copy was made before the worker came online; use it for its id and name, not
    // for its online state.
    TobbinWorker onlineWorker(const QString &name) {
        const TobbinWorker worker = addWorker(name);
        bringOnline(worker);
        return worker;
    }
    // The third argument opens the form with its hand-off section showing even when there is no
    // worker, as the section test at the end checks.
    void openNew(const QString &title) {
        editor->openNew({}, {}, true);
        editor->setTitle(title);
    }
    // A failing ASSERT leaves only this helper, so the test would carry on with the form in its
    // earlier state.
    void openEdit(const Todo &todo) { ASSERT_TRUE(editor->openEdit(todo.id)); }
    // Runs the action and lets the save's steps finish.
    void run(Kind kind) {
        handOff->runAction(kind);
        QCoreApplication::processEvents();
    }
    Todo stored(const Todo &todo) const { return *todos->todoById(todo.id); }

    std::unique_ptr<TodoEditorViewModel> editor;
    std::unique_ptr<TodoHandOffViewModel> handOff;
    QList<std::pair<QString, QString>> calls;
    // What the scripted queue call returns; tests replace it to play a particular outcome.
    QString answer = QStringLiteral("queued");
    bool throwNext = false;
};

Todo task(const char *status, bool paused = false, const char *target = "", bool completed = false) {
    Todo t;
    t.id = QStringLiteral("t");
    t.title = QStringLiteral("Task");
    t.isTobbinTask = true;
    if (*status) t.editTobbinFields().tobbinExecutionStatus = QString::fromLatin1(status);
    t.editTobbinFields().tobbinPaused = paused;
    if (*target) t.editTobbinFields().tobbinTargetWorkerId = QString::fromLatin1(target);
    if (completed) t.status = TodoStatus::completed;
    return t;
}

}  // namespace

TEST(TobbinQueueActionTable, EveryStateRowGivesItsPrimaryAndAlternative) {
    // The localization is one shared instance, and this test has no fixture to set it, so it picks
    // English itself before comparing labels.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    struct Row {
        const char *what;
        TobbinQueueAction::State state;
        Kind primary;
        const char *primaryLabel;
        // The alternative depends on the primary kind alone, so rows with the same primary must
        // list the same alternative. ScheduleOnly, for example, goes with "Add to queue" in each
        // of its rows.
        const char *alternativeLabel;
        // These keys are also item names in the window: the QML test clicks
        // "tobbin-queue-execution", so renaming one means changing both tests.
        const char *alternativeKey;
    } rows[] = {
        {"switch off",
         {false, task("queued"), true},
         Kind::ScheduleOnly,
         "Awaiting Fox",
         "Add to queue",
         "tobbin-queue-execution"},
        {"todo completed",
         {true, task("running", false, "w", true), true},
         Kind::ScheduleOnly,
         "Awaiting Fox",
         "Add to queue",
         "tobbin-queue-execution"},
        {"run completed",
         {true, task("completed"), true},
         Kind::Accept,
         "Mark done",
         "Re-dispatch",
         "tobbin-queue-requeue"},
        {"failed", {true, task("failed"), true}, Kind::RequeuePaused, "Requeue", "Re-dispatch", "tobbin-queue-requeue"},
        {"needs attention",
         {true, task("requiresAttention"), true},
         Kind::RequeuePaused,
         "Requeue",
         "Re-dispatch",
         "tobbin-queue-requeue"},
        // The run still goes: Continue here would queue a second run beside it.
        {"running and paused",
         {true, task("running", true), true},
         Kind::Interrupt,
         "Interrupt",
         "Add a note",
         "tobbin-queue-steer"},
        {"running", {true, task("running"), true}, Kind::Interrupt, "Interrupt", "Add a note", "tobbin-queue-steer"},
        {"queued and paused",
         {true, task("queued", true), true},
         Kind::Resume,
         "Continue",
         "Requeue",
         "tobbin-queue-requeuePaused"},
        {"queued", {true, task("queued"), true}, Kind::StopQueue, "Stop queue", "Run now", "tobbin-queue-runNow"},
        {"waiting with a target",
         {true, task("waiting", false, " w1 "), true},
         Kind::ConfirmQueue,
         "Confirm",
         "Awaiting Fox",
         "tobbin-queue-schedule-only"},
        {"waiting, no target",
         {true, task(""), true},
         Kind::Queue,
         "Add to queue",
         "Awaiting Fox",
         "tobbin-queue-schedule-only"},
        {"switched on in the sheet",
         {true, task(""), false},
         Kind::ScheduleOnly,
         "Awaiting Fox",
         "Add to queue",
         "tobbin-queue-execution"},
        {"new todo",
         {true, std::nullopt, false},
         Kind::ScheduleOnly,
         "Awaiting Fox",
         "Add to queue",
         "tobbin-queue-execution"},
    };
    const AppLocalizations &en = LocalizationState::instance()->current();
    for (const Row &r : rows) {
        // Names the row in a failure message, since the checks below are on the same lines for
        // each row.
        SCOPED_TRACE(r.what);
        const Kind primary = TobbinQueueAction::primaryKind(r.state);
        EXPECT_EQ(primary, r.primary);
        const Kind alternative = TobbinQueueAction::alternativeKind(primary);
        // The name is passed in and shows up only where the wording uses it: "Fox" gives "Awaiting
        // Fox", but "Stop queue" stays as it is.
        EXPECT_EQ(TobbinQueueAction::label(en, primary, "Fox"), QString::fromUtf8(r.primaryLabel));
        EXPECT_EQ(TobbinQueueAction::label(en, alternative, "Fox"), QString::fromUtf8(r.alternativeLabel));
        EXPECT_EQ(TobbinQueueAction::alternativeKey(alternative), QString::fromLatin1(r.alternativeKey));
    }
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    // Chinese puts the name first, so the label has to be a whole translated pattern and not a
    // fixed word followed by the name.
    EXPECT_EQ(TobbinQueueAction::label(LocalizationState::instance()->current(), Kind::ScheduleOnly, "Fox"),
              QStringLiteral("Fox待确认"));
    EXPECT_EQ(TobbinQueueAction::label(LocalizationState::instance()->current(), Kind::Steer, "Fox"),
              QStringLiteral("补一句"));
    EXPECT_EQ(TobbinQueueAction::label(LocalizationState::instance()->current(), Kind::Interrupt, "Fox"),
              QStringLiteral("中断执行"));
}

// Follows the text returned by the queue call to the close request, whose argument 1 is the
// message for the page and argument 2 the name of the action offered with it.
TEST_F(TodoHandOff, QueueAnswersBecomePageMessagesWithTheirActions) {
    const TobbinWorker ada = onlineWorker("Ada");
    QSignalSpy closed(editor.get(), &TodoEditorViewModel::closeRequested);
    // The answers are treated in three ways: the two codes in double underscores become fixed
    // texts, the Chinese sentence is translated with its worker name kept, and the sign-in
    // sentence passes through unchanged. An empty action means that the message comes without a
    // button.
    struct Case {
        QString answer;
        QString message;
        QString action;
    } cases[] = {
        {"__TOBBIN_NO_AVAILABLE_WORKER__",
         "No Worker online — the task waits for Vidu ZI Vuzaruduze. Start one in Settings.", "workerSettings"},
        {"__TOBBIN_TASK_ALREADY_RUNNING__",
         "This todo is already running on a local Worker, so there is no need to queue it again. You can dispatch it "
         "once more after this run finishes.",
         ""},
        {"已加入「Ada」的本机执行队列。", "Added to \"Ada\"'s queue on this computer.", "tobbinList"},
        // Nobody signed in: the way to sign in, not the progress of a queue that did not happen.
        {"Sign in to your sync account first, then you can hand todos to Vidu ZI Vuzaruduze.",
         "Sign in to your sync account first, then you can hand todos to Vidu ZI Vuzaruduze.", "signIn"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // One editor and one spy serve all the cases, so both records are emptied before each;
        // otherwise the counts of exactly one would fail from the second case on.
        closed.clear();
        calls.clear();
        answer = c.answer;
        openNew("Write the importer");
        ASSERT_EQ(handOff->primaryKind(), Kind::ScheduleOnly);
        run(Kind::Queue);  // the alternative behind the arrow
        ASSERT_EQ(closed.count(), 1);
        EXPECT_EQ(closed.first().at(1).toString(), c.message);
        EXPECT_EQ(closed.first().at(2).toString(), c.action);
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls.first().second, ada.id) << "the only online worker is chosen without asking";
    }

    // Schedule only saves without queueing and says so.
    closed.clear();
    // The last case left one call behind, which would break the check below that scheduling queues
    // nothing.
    calls.clear();
    openNew("Later");
    run(Kind::ScheduleOnly);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().at(1).toString(), QStringLiteral("Saved as “to dispatch” · not queued yet"));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(TodoHandOff, AThrowingQueueCallKeepsTheSheetAndTheRetryUpdatesTheSameTodo) {
    onlineWorker("Ada");
    QSignalSpy closed(editor.get(), &TodoEditorViewModel::closeRequested);
    throwNext = true;
    openNew("Refactor");
    run(Kind::Queue);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(editor->errorText(), QStringLiteral("Failed to add to the queue. Please try again."));
    // The failure path has to end the saving state as well; the second run below starts from this
    // same form.
    EXPECT_FALSE(editor->saving());
    ASSERT_EQ(todos->activeTodos().size(), 1) << "the todo is saved once";

    run(Kind::Queue);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(todos->activeTodos().size(), 1) << "the retry does not create a second todo";
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.first().first, calls.last().first);
}

// Covers the ways a worker gets settled when two are online: taken from the preselected chip,
// asked for and dismissed, or asked for and picked.
TEST_F(TodoHandOff, TwoOnlineWorkersAskAndADismissedChoiceSavesWithoutQueueing) {
    const TobbinWorker ada = onlineWorker("Ada");
    const TobbinWorker bo = onlineWorker("Bo");
    // Stays offline on purpose: it is the target that cannot be used, and the one counted in the
    // dialog's note.
    const TobbinWorker off = addWorker("Off");
    QSignalSpy closed(editor.get(), &TodoEditorViewModel::closeRequested);

    // Without a target, the queue action binds the todo to the chip shown selected, which the
    // choice then takes without asking.
    const Todo loose = addTask("Loose");
    openEdit(loose);
    ASSERT_EQ(handOff->primaryKind(), Kind::Queue);
    run(Kind::Queue);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().second, ada.id);

    // Aimed at an offline worker: the choice asks (here through the sheet's dialog request).
    const Todo aimed = addTask("Aimed");
    target(aimed, off);
    // With no dispatcher set, the hand-off emits queueRequested and waits for answerQueue, which
    // is the route for a caller that works through signals.
    handOff->setDispatcher({});
    QSignalSpy asked(handOff.get(), &TodoHandOffViewModel::workerChoiceRequested);
    QSignalSpy requested(handOff.get(), &TodoHandOffViewModel::queueRequested);
    for (const bool dismiss : {true, false}) {
        SCOPED_TRACE(dismiss);
        closed.clear();
        openEdit(stored(aimed));
        ASSERT_EQ(handOff->primaryKind(), Kind::ConfirmQueue);
        run(Kind::ConfirmQueue);
        ASSERT_EQ(asked.count(), 1);
        // Argument 0 lists the workers that can be picked, here Ada and Bo. The third, offline
        // worker appears only as the "1" in the note.
        EXPECT_EQ(asked.first().at(0).toList().size(), 2);
        EXPECT_EQ(asked.first().at(1).toString(), QStringLiteral("1 offline Worker(s) are not listed."));
        asked.clear();
        // An empty value means the dialog was dismissed; a worker id means that worker was chosen.
        handOff->answerWorkerChoice(dismiss ? QVariant() : QVariant(bo.id));
        QCoreApplication::processEvents();
        if (dismiss) {
            EXPECT_EQ(requested.count(), 0);
            ASSERT_EQ(closed.count(), 1) << "saved and closed";
            EXPECT_EQ(closed.first().at(1).toString(), QString()) << "without a message";
            continue;
        }
        // The spy is never cleared, so a count of one here also confirms that the dismissed pass
        // sent no request.
        ASSERT_EQ(requested.count(), 1);
        EXPECT_EQ(requested.first().at(2).toString(), bo.id);
        EXPECT_EQ(closed.count(), 0) << "waits for the root's answer";
        // The request's own number is handed back with the answer, tying the answer to the request
        // it belongs to. Only now may the sheet close.
        handOff->answerQueue(requested.first().at(0).toInt(), QStringLiteral("已加入执行队列。"), {});
        QCoreApplication::processEvents();
        ASSERT_EQ(closed.count(), 1);
        EXPECT_EQ(closed.first().at(2).toString(), QStringLiteral("tobbinList"));
    }
}

// Goes from the default selection over an assigned offline worker to having no workers, all with
// one editor.
TEST_F(TodoHandOff, PickerDefaultsToTheFirstOnlineWorkerAndKeepsAnOfflineAssignedOne) {
    const TobbinWorker ada = onlineWorker("Ada");
    const TobbinWorker bo = onlineWorker("Bo");
    const TobbinWorker off = addWorker("Off");

    openNew("New one");
    // Fetched once and read again after later openings, so the chip model has to update in place
    // and not be replaced.
    auto *chips = handOff->workerChips();
    ASSERT_EQ(chips->count(), 2);
    EXPECT_TRUE(chips->chips().at(0).selected) << "nothing picked: the first available shows selected";
    EXPECT_FALSE(chips->chips().at(1).selected);
    // Saves without any queue action; the binding checked next comes from the save itself, which
    // takes over the chip that was merely shown as selected.
    ASSERT_TRUE(runTask(editor->saveAsync()));
    EXPECT_EQ(todos->activeTodos().first().tobbinTargetWorkerId(), ada.id) << "a new todo is bound on save";

    // An assigned worker that went offline stays as the last chip, with the note.
    const Todo aimed = addTask("Aimed");
    target(aimed, off);
    openEdit(stored(aimed));
    // Two online workers plus the assigned offline one, which is why it sits at index 2.
    ASSERT_EQ(chips->count(), 3);
    EXPECT_EQ(chips->chips().at(2).id, off.id);
    EXPECT_FALSE(chips->chips().at(2).online);
    EXPECT_TRUE(chips->chips().at(2).selected);
    EXPECT_TRUE(handOff->showsUnavailableNote());
    EXPECT_TRUE(handOff->showsWorkerPicker());

    // Picking another worker and saving reassigns the todo.
    handOff->pickWorker(bo.id);
    EXPECT_TRUE(chips->chips().at(1).selected);
    ASSERT_TRUE(runTask(editor->saveAsync()));
    EXPECT_EQ(stored(aimed).tobbinTargetWorkerId(), bo.id);

    // No worker at all: the empty line.
    ASSERT_TRUE(workers->deleteTobbinWorker(ada.id));
    ASSERT_TRUE(workers->deleteTobbinWorker(bo.id));
    ASSERT_TRUE(workers->deleteTobbinWorker(off.id));
    openNew("Alone");
    EXPECT_EQ(handOff->pickerEmptyText(),
              QStringLiteral("No Worker is online yet — Vidu ZI Vuzaruduze will hold this task for now."));
}

TEST_F(TodoHandOff, APlainSaveLeavesAQueuedTodoWithoutTargetInTheQueue) {
    onlineWorker("Ada");
    const Todo queued = addTask("Queued anywhere", "queued");
    openEdit(queued);
    editor->setTitle(QStringLiteral("Queued anywhere, renamed"));
    ASSERT_TRUE(runTask(editor->saveAsync()));
    EXPECT_EQ(stored(queued).tobbinExecutionStatus(), QStringLiteral("queued"));
    EXPECT_FALSE(stored(queued).tobbinTargetWorkerId().has_value());

    // The same for a failed one; switching the hand-over on here does bind.
    const Todo failed = addTask("Failed", "failed");
    openEdit(failed);
    ASSERT_TRUE(runTask(editor->saveAsync()));
    EXPECT_EQ(stored(failed).tobbinExecutionStatus(), QStringLiteral("failed"));
    const Todo plain = addTodo("Plain");
    openEdit(plain);
    handOff->setHandOver(true);
    ASSERT_TRUE(runTask(editor->saveAsync()));
    EXPECT_TRUE(stored(plain).tobbinTargetWorkerId().has_value());
}

TEST_F(TodoHandOff, StopRunNowContinueAndAccept) {
    const Todo queued = addTask("Queued", "queued");
    QSignalSpy stop(handOff.get(), &TodoHandOffViewModel::stopRequested);
    QSignalSpy messages(handOff.get(), &TodoHandOffViewModel::sheetMessage);
    openEdit(queued);
    run(Kind::StopQueue);
    ASSERT_EQ(stop.count(), 1);
    EXPECT_EQ(stop.first().at(0).toString(), queued.id);

    // Run now reports the move only when it moved the todo.
    run(Kind::RunNow);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("Moved to \"Run now\""));
    EXPECT_EQ(stored(queued).tobbinQueueOrder(), 1);
    run(Kind::RunNow);
    EXPECT_EQ(messages.count(), 1) << "already at the front: nothing changed, nothing said";

    // Interrupted: queued and paused offers Continue, which requeues in the session.
    todos->setExecutionState(queued.id, QStringLiteral("interrupted"), {});
    ASSERT_EQ(handOff->primaryKind(), Kind::Resume);
    run(Kind::Resume);
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("Moved to \"Continue\""));
    EXPECT_EQ(handOff->primaryKind(), Kind::StopQueue);

    // A running todo: Continue is refused even when asked for directly.
    todos->setExecutionState(queued.id, QStringLiteral("running"), {});
    // Messages have piled up from the earlier steps, so the check compares with the count just
    // before the action, not with zero.
    const int before = static_cast<int>(messages.count());
    // This calls the action directly although the button would offer Interrupt, so the refusal has
    // to sit in the action itself and not just in the choice of button.
    run(Kind::Resume);
    EXPECT_EQ(messages.count(), before);
    EXPECT_EQ(stored(queued).tobbinExecutionStatus(), QStringLiteral("running"));

    // A finished run: Mark done completes the todo and closes the sheet.
    todos->setExecutionState(queued.id, QStringLiteral("completed"), QStringLiteral("All green"));
    ASSERT_EQ(handOff->primaryKind(), Kind::Accept);
    EXPECT_TRUE(handOff->showsReviewActions());
    QSignalSpy closed(editor.get(), &TodoEditorViewModel::closeRequested);
    run(Kind::Accept);
    EXPECT_EQ(stored(queued).status, TodoStatus::completed);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().at(1).toString(), QStringLiteral("Accepted · this one is done."));
}

TEST_F(TodoHandOff, KeepWorkingIgnoresBlankNotesAndQueuesWithTheNoteAsASubtask) {
    onlineWorker("Ada");
    const Todo done = addTask("Done run", "completed");
    openEdit(done);
    QSignalSpy closed(editor.get(), &TodoEditorViewModel::closeRequested);
    // Three spaces trim to nothing, so no subtask is added and no queue call is made.
    handOff->keepWorking(QStringLiteral("   "));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->subtasks()->count(), 0);
    EXPECT_TRUE(calls.isEmpty());

    // The note is stored without its outer spaces. Ada is the only worker online, so the queueing
    // needs no question and the sheet closes.
    handOff->keepWorking(QStringLiteral("  Also cover the edge case "));
    QCoreApplication::processEvents();
    ASSERT_EQ(stored(done).subtasks.size(), 1);
    EXPECT_EQ(stored(done).subtasks.first().title, QStringLiteral("Also cover the edge case"));
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(closed.count(), 1);

    // The steer action only asks the list pages' handler; a closed sheet takes no note.
    QSignalSpy steer(handOff.get(), &TodoHandOffViewModel::steerRequested);
    todos->setExecutionState(done.id, QStringLiteral("running"), {});
    openEdit(stored(done));
    run(Kind::Steer);
    EXPECT_EQ(steer.count(), 1);
    // From here the late note must be dropped: the subtask count stays at the one added above.
    handOff->setSheetOpen(false);
    handOff->keepWorking(QStringLiteral("late"));
    EXPECT_EQ(stored(done).subtasks.size(), 1);
}

// The guide is tied to turning the switch on while the sheet is open, and the stored answer keeps
// it from appearing again.
TEST_F(TodoHandOff, DispatchGuideShowsOnceAndIsStoredFirst) {
    addWorker("Ada");
    const Todo plain = addTodo("Plain");
    QSignalSpy guide(handOff.get(), &TodoHandOffViewModel::dispatchGuideRequested);
    // The order can only be seen while the signal is being emitted; the spy merely counts and
    // would not notice the setting being stored afterwards.
    QObject::connect(handOff.get(), &TodoHandOffViewModel::dispatchGuideRequested, handOff.get(),
                     [&] { EXPECT_TRUE(settings->tobbinDispatchGuideAnswered()) << "stored before it shows"; });

    handOff->setSheetOpen(false);
    openEdit(plain);
    handOff->setHandOver(true);
    EXPECT_EQ(guide.count(), 0) << "not for a closed sheet";
    // The closed sheet must not use up the one showing, or the user would never see the guide.
    EXPECT_FALSE(settings->tobbinDispatchGuideAnswered());

    handOff->setSheetOpen(true);
    // The switch is still on from the closed sheet. It has to go off first, because only the
    // change to on asks for the guide.
    handOff->setHandOver(false);
    handOff->setHandOver(true);
    EXPECT_EQ(guide.count(), 1);
    handOff->setHandOver(false);
    handOff->setHandOver(true);
    EXPECT_EQ(guide.count(), 1) << "once per installation";
    // value() gives an empty string when the list is too short, so a missing text fails the
    // comparison instead of stopping the run.
    EXPECT_EQ(handOff->dispatchGuideTexts().value(7), QStringLiteral("Progress lives in “Vidu ZI Vuzaruduze's todos”"));
}

TEST_F(TodoHandOff, SectionWorkerLineAndBriefCard) {
    // No worker, no supervisor todo, no flag: no section.
    const Todo plain = addTodo("Plain");
    openEdit(plain);
    EXPECT_FALSE(editor->showTobbinHandoff());
    editor->openNew({}, {}, true);
    EXPECT_TRUE(editor->showTobbinHandoff());

    // A running todo shows the read-only line instead of the picker; without a target, neither.
    const TobbinWorker ada = addWorker("Ada");
    const Todo running = addTask("Running", "running");
    openEdit(running);
    EXPECT_FALSE(handOff->showsWorkerPicker());
    EXPECT_FALSE(handOff->showsWorkerInfo());
    // Setting a target is enough to bring up the read-only line, whose worker is offline because
    // it was never brought online.
    target(running, ada);
    EXPECT_TRUE(handOff->showsWorkerInfo());
    EXPECT_EQ(handOff->assignedWorkerLabel(), QStringLiteral("Ada"));
    EXPECT_EQ(handOff->assignedWorkerState(), QStringLiteral("offline"));
    ASSERT_TRUE(workers->deleteTobbinWorker(ada.id));
    EXPECT_EQ(handOff->assignedWorkerState(), QStringLiteral("missing"));

    // The card: a summary alone has no full report; a report shows its final result.
    EXPECT_FALSE(handOff->showsBrief());
    // The third argument is the short summary. On its own it fills the card, but there is no
    // longer text to open, and a run that is still going offers no review actions.
    todos->setExecutionState(running.id, QStringLiteral("running"), QStringLiteral("Halfway"));
    EXPECT_EQ(handOff->briefText(), QStringLiteral("Halfway"));
    EXPECT_FALSE(handOff->canViewFullReport());
    EXPECT_FALSE(handOff->showsReviewActions());
    TobbinExecutionUpdate update;
    update.report = QStringLiteral("  The parser is done.  ");
    todos->setExecutionState(running.id, QStringLiteral("completed"), QStringLiteral("Done"), update);
    // The report wins over the summary "Done" and is shown trimmed.
    EXPECT_EQ(handOff->briefText(), QStringLiteral("The parser is done."));
    EXPECT_TRUE(handOff->canViewFullReport());
    EXPECT_TRUE(handOff->showsReviewActions());
    EXPECT_EQ(handOff->briefTitle(), QStringLiteral("Vidu ZI Vuzaruduze Brief"));
}
