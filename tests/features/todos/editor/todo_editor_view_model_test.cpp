#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "core/clock.h"
#include "core/todo_colors.h"
#include "data/local/preference_store.h"
#include "features/todos/editor/editable_subtask.h"
#include "features/todos/editor/todo_editor_rules.h"
#include "features/todos/editor/todo_editor_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/scoped_time_zone.h"
#include "support/test_support.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

namespace todo_editor_view_model_test {

using namespace todo_editor;

namespace {

// The editor on real controllers over an in-memory store, at a fixed local time (Asia/Shanghai).
class TodoEditor : public ::testing::Test {
protected:
    // The order matters: the language is set before anything can read a text, the settings'
    // ready() has run to its end before an editor gets them, and the editor comes last because
    // makeEditor passes on pointers to the controllers. lists is absent here because its member
    // initializer builds it; GoogleTest makes a new fixture object for each test, so it starts
    // empty each time.
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
        runTask(settings->ready().wait());
        todos = std::make_unique<TodoController>(clock);
        editor = makeEditor();
    }
    // The singleton is shared by the whole process, so a language left behind would reach the next
    // test. This also runs after a failed ASSERT, which only returns from the test body.
    void TearDown() override { LocalizationState::instance()->setLocalizations(AppLocalizations::chinese()); }

    std::unique_ptr<TodoEditorViewModel> makeEditor() {
        auto vm = std::make_unique<TodoEditorViewModel>();
        vm->setClock(clock);
        vm->setTodoController(todos.get());
        vm->setSettingsController(settings.get());
        vm->setListsController(lists.get());
        // Grants at once, so choosing a reminder gives no permission warning unless a test puts
        // another request in its place.
        vm->setPermissionRequest([]() -> QCoro::Task<bool> { co_return true; });
        return vm;
    }
    // Relies on a new list going to the end of categories(): the id returned is that of the last
    // one. The order of these calls is therefore also the order of the lists in the editor's
    // selector, so the third list added is index 2.
    QString addList(const QString &name, const QString &note = {}, std::optional<QString> colour = std::nullopt) {
        EXPECT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), name, note, {.backgroundColorId = colour}));
        return lists->categories().last().id;
    }
    Todo addTodo(TodoDraft draft) {
        auto todo = todos->create(draft);
        EXPECT_TRUE(todo) << todos->lastErrorKeyText().toStdString();
        return *todo;
    }
    // Adds rows by way of the draft field. The true argument lets a title through that a plain
    // call would not turn into a row, so tests can set up an empty row as well as one of 101
    // characters.
    void addRows(const QStringList &titles) {
        for (const QString &t : titles) {
            editor->setSubtaskDraft(t);
            editor->addSubtaskFromDraft(true);
        }
    }
    // Runs the coroutine to its end, so the stores can be read on the next line. An empty result
    // means that the save was refused or failed; a check such as ASSERT_TRUE(save()) tests just
    // that, not the contents of the outcome.
    std::optional<TodoEditorViewModel::SaveOutcome> save(bool scheduleOnly = false, bool startingFocus = false) {
        return runTask(editor->saveAsync(scheduleOnly, startingFocus));
    }
    QList<Todo> live() const {
        QList<Todo> out;
        for (const Todo &t : todos->todos()) {
            if (!t.deletedAt) out.append(t);
        }
        return out;
    }

    // Saturday 7 March 2026, 10:37:42 local.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2026, 3, 7, 10, 37, 42));
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    // Members are destroyed in reverse order, so as the last one the editor goes first, while the
    // controllers it points to still exist. Keep it below them.
    std::unique_ptr<TodoEditorViewModel> editor;
};

// Each character is one UTF-16 unit, so n is the character count and the QString size at once.
QString repeated(int n) { return QString(n, QLatin1Char('x')); }

}  // namespace

// The title is measured after trimming and needs 1 to 100 characters: 100 with three spaces around
// them pass although the string holds 103, while three spaces alone fail. The limits of a step
// (60) and of the note (280) are tested through the save, which explains its refusal in
// errorText().
TEST_F(TodoEditor, TitleStepAndNoteLimits) {
    editor->openNew();
    const std::pair<QString, bool> titles[] = {
        {QString(), false},          {QStringLiteral("   "), false},
        {repeated(101), false},      {QStringLiteral("  ") + repeated(100) + QStringLiteral(" "), true},
        {QStringLiteral("a"), true},
    };
    for (const auto &[title, valid] : titles) {
        editor->setTitle(title);
        EXPECT_EQ(editor->canSave(), valid) << title.size();
    }
    editor->setTitle(QStringLiteral("  "));
    EXPECT_FALSE(save()) << "a refused save writes nothing";

    struct Case {
        QString step;
        QString note;
        const char *error;
    } cases[] = {
        {repeated(61), {}, "Step title cannot be longer than 60 characters."},
        {QStringLiteral("ok"), repeated(281), "To-do note cannot be longer than 280 characters."},
    };
    // Each case is exactly one character over one limit, with the other field valid, so the
    // message tells which check refused. A refusal must also end the saving state and leave the
    // store empty.
    for (const Case &c : cases) {
        editor->openNew();
        editor->setTitle(QStringLiteral("Title"));
        editor->setSubtaskDraft(c.step);
        editor->setNote(c.note);
        EXPECT_FALSE(save());
        EXPECT_EQ(editor->errorText(), QString::fromUtf8(c.error));
        EXPECT_FALSE(editor->saving());
        EXPECT_TRUE(live().isEmpty());
    }
    // The next attempt clears the line and saves the draft as the last step.
    editor->setNote(QStringLiteral("fine"));
    ASSERT_TRUE(save());
    EXPECT_EQ(editor->errorText(), QString());
    ASSERT_EQ(live().size(), 1);
    // The one step is the "ok" of the last case: the refused save left it in the draft, so the
    // next attempt could still use it.
    EXPECT_EQ(live().first().subtasks.size(), 1);
}

// A synced title or note over the limit is written back whole unless the user edits it; an
// edit may shrink it but not grow it, and only the typed or pasted part is cut.
TEST_F(TodoEditor, StoredLongTextIsKeptUnlessEdited) {
    Todo stored = addTodo({.title = QStringLiteral("short")});
    stored.title = repeated(120);
    stored.note = QString(400, QLatin1Char('n'));
    stored.subtasks = {{QStringLiteral("s1"), repeated(70)}};
    todos->restore({stored});
    ASSERT_TRUE(editor->openEdit(stored.id));
    EXPECT_TRUE(editor->canSave());
    // The colour is the one edit, and its arrival in the store shows that the save really wrote.
    // The equal texts therefore mean that the long fields passed through whole, not that nothing
    // happened.
    editor->setBackgroundColorId(QStringLiteral("2"));
    ASSERT_TRUE(save()) << editor->errorText().toStdString();
    const Todo saved = *todos->todoById(stored.id);
    EXPECT_EQ(saved.title, stored.title);
    EXPECT_EQ(saved.note, stored.note);
    EXPECT_EQ(saved.subtasks, stored.subtasks);
    EXPECT_EQ(saved.backgroundColorId, QStringLiteral("2"));
    // A step added beside the long one is still held to the limit.
    ASSERT_TRUE(editor->openEdit(stored.id));
    // The exemption belongs to the stored step and not to the form: the 70 characters beside it
    // pass, while a new step of 61 is refused.
    editor->setSubtaskDraft(repeated(61));
    EXPECT_FALSE(save());
    EXPECT_EQ(editor->errorText(), QStringLiteral("Step title cannot be longer than 60 characters."));

    // An edited long title is held to the limit again.
    ASSERT_TRUE(editor->openEdit(stored.id));
    // 119 is less than the stored 120 but still over 100. As soon as the title differs from the
    // stored one, the ordinary limit decides about Save, even if the edit made it shorter.
    editor->setTitle(repeated(119));
    EXPECT_FALSE(editor->canSave());

    QSignalSpy messages(editor.get(), &TodoEditorViewModel::sheetMessage);
    editor->openNew();
    editor->setTitle(repeated(98));
    // The form holds 98 characters and the edit would make 102 with the cursor at the end, so 2
    // have to go. The call returns that number and sends the message itself; an edit within the
    // limit returns 0 and sends nothing, so the spy stays at one message below.
    EXPECT_EQ(editor->titleOverflow(repeated(98) + QStringLiteral("abcd"), 102), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().first().toString(), QStringLiteral("To-do title cannot be longer than 100 characters."));
    EXPECT_EQ(editor->noteOverflow(QStringLiteral("fine"), 4), 0);
    EXPECT_EQ(messages.size(), 1);
}

// The flag compares the form with what was opened instead of remembering that something was
// touched: typing a step's old title back clears it. View state such as the open More section
// stays out of the comparison.
TEST_F(TodoEditor, UnsavedChangesFollowTheFormNotTheView) {
    const Todo todo =
        addTodo({.title = QStringLiteral("Stored"), .subtasks = {{QStringLiteral("s1"), QStringLiteral("One")}}});
    ASSERT_TRUE(editor->openEdit(todo.id));
    EXPECT_FALSE(editor->hasUnsavedChanges());
    editor->setMoreExpanded(true);
    EXPECT_FALSE(editor->hasUnsavedChanges()) << "opening More changes nothing";
    // The edit below is made on the row object, not through the editor, so the signal arrives only
    // if the editor passes on changes of its rows.
    QSignalSpy spy(editor.get(), &TodoEditorViewModel::unsavedChangesChanged);
    editor->subtasks()->at(0)->setTitle(QStringLiteral("One more"));
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_FALSE(spy.isEmpty());
    editor->subtasks()->at(0)->setTitle(QStringLiteral("One"));
    EXPECT_FALSE(editor->hasUnsavedChanges());
    const std::function<void()> edits[] = {
        [&] { editor->setTitle(QStringLiteral("Other")); },
        [&] { editor->setNote(QStringLiteral("n")); },
        [&] { editor->setSubtaskDraft(QStringLiteral("d")); },
        [&] { editor->setBackgroundColorId(QStringLiteral("1")); },
        [&] { editor->choosePlanned(1); },
        [&] { editor->chooseReminder(1); },
    };
    for (const auto &edit : edits) {
        ASSERT_TRUE(editor->openEdit(todo.id));
        edit();
        EXPECT_TRUE(editor->hasUnsavedChanges());
    }
}

// The result is the number of UTF-16 units to cut from the inserted text, which ends at the
// cursor. The length allowed is the larger of the limit and the old length: 15 growing to 16 with
// a limit of 10 cuts 1, not 6. In "aaaaXXXXZ" 9 units exceed 6 by 3, so three X go and the tail Z
// stays. With 9 letters and two emoji 13 exceeds 10 by 3, but 4 are cut, since 3 would leave half
// a surrogate pair.
TEST(TodoEditorLimits, OverflowOfAnEditCutsOnlyTheInsertedPart) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    struct Case {
        QString before, after;
        int cursor, limit, cut;
    } cases[] = {
        {QString(8, u'a'), QString(10, u'a'), 10, 10, 0},                 // up to the limit
        {QString(8, u'a'), QString(12, u'a'), 12, 10, 2},                 // pasted at the end
        {QStringLiteral("aaaaZ"), QStringLiteral("aaaaXXXXZ"), 8, 6, 3},  // pasted before the tail
        {QString(15, u'a'), QString(14, u'a'), 14, 10, 0},                // stored long text shrinks
        {QString(15, u'a'), QString(15, u'b'), 15, 10, 0},                // same length: replaced
        {QString(15, u'a'), QString(16, u'a'), 16, 10, 1},                // but may not grow
        {QString(9, u'a'), QString(9, u'a') + emoji + emoji, 13, 10, 4},  // no half pair left
        {QString(8, u'a'), QString(8, u'a') + emoji + emoji, 12, 10, 2},  // whole pair fits
    };
    for (const Case &c : cases) {
        EXPECT_EQ(overflowOfEdit(c.before, c.after, c.cursor, c.limit), c.cut)
            << c.before.toStdString() << " -> " << c.after.toStdString();
    }
}

// Follows one list of rows through adding, ticking, moving and deleting, so each index below
// depends on the steps before it. A menu offers a move only towards a neighbour that exists: a
// single row has none, the first of three can go down, the last up and the middle one both ways.
TEST_F(TodoEditor, CountLineMenusAndDraftRow) {
    editor->openNew();
    EXPECT_EQ(editor->subtaskCountText(), QString());
    editor->addSubtaskFromDraft();  // Enter in an empty draft adds nothing
    EXPECT_EQ(editor->subtasks()->count(), 0);

    QSignalSpy draftFocus(editor.get(), &TodoEditorViewModel::draftFocusRequested);
    // Adding a step trims the text, empties the draft and asks once for the focus to return to it,
    // so that the next step can be typed straight away.
    editor->setSubtaskDraft(QStringLiteral("  first  "));
    editor->addSubtaskFromDraft();
    EXPECT_EQ(draftFocus.count(), 1);
    EXPECT_EQ(editor->subtaskDraft(), QString());
    EXPECT_EQ(editor->subtasks()->at(0)->title(), QStringLiteral("first"));
    EXPECT_EQ(editor->subtaskMenuActions(0), (QStringList{"promote", "delete"}));

    // The plus button opens an empty row and moves the focus into it.
    clock->advanceSeconds(1);
    // The draft is empty here as it was in the first call, which added nothing; the first argument
    // makes the difference.
    editor->addSubtaskFromDraft(true, true);
    EditableSubtask *empty = editor->subtasks()->at(1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), QString());
    clock->advanceSeconds(1);
    editor->setSubtaskDraft(QStringLiteral("third"));
    editor->addSubtaskFromDraft();
    EXPECT_EQ(editor->subtaskMenuActions(0), (QStringList{"moveDown", "promote", "delete"}));
    EXPECT_EQ(editor->subtaskMenuActions(1), (QStringList{"moveUp", "moveDown", "promote", "delete"}));
    EXPECT_EQ(editor->subtaskMenuActions(2), (QStringList{"moveUp", "promote", "delete"}));

    editor->toggleSubtask(2);
    // The total counts rows, so the one still without a title is among the three.
    EXPECT_EQ(editor->subtaskCountText(), QStringLiteral("1 / 3 completed"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    // Nothing in the form changed; the text is built from the current localizations when it is
    // read.
    EXPECT_EQ(editor->subtaskCountText(), QStringLiteral("已完成 1 / 3"));

    // The rows go from first, empty, third to first, third, empty. The empty one is then at index
    // 2, which is the row deleted below.
    editor->runSubtaskAction(2, QStringLiteral("moveUp"));
    editor->runSubtaskAction(0, QStringLiteral("moveUp"));  // out of range: nothing
    EXPECT_EQ(editor->subtasks()->at(1)->title(), QStringLiteral("third"));
    editor->runSubtaskAction(2, QStringLiteral("delete"));
    // Reads the pointer taken before the delete, so removing a row must dispose it without freeing
    // the object at once.
    EXPECT_TRUE(empty->isDisposed());

    // Text left in the draft is saved as the last step; the empty row was dropped above.
    editor->setTitle(QStringLiteral("Trip"));
    editor->setSubtaskDraft(QStringLiteral("pack"));
    ASSERT_TRUE(save());
    QStringList saved;
    const Todo stored = live().first();
    // A plus sign marks a completed step, so one comparison covers order, titles and ticks.
    // "third" was ticked at index 2 and moved afterwards, which shows that the tick travels with
    // its row.
    for (const auto &s : stored.subtasks) saved << s.title + (s.completed ? "+" : "");
    EXPECT_EQ(saved, (QStringList{"first", "third+", "pack"}));
}

TEST_F(TodoEditor, ConvertingAStep) {
    const QString list = addList(QStringLiteral("Home"));
    editor->openNew(list);
    addRows({QString(), repeated(101), QStringLiteral(" Buy milk ")});
    QSignalSpy messages(editor.get(), &TodoEditorViewModel::sheetMessage);
    editor->promoteSubtask(0);
    editor->promoteSubtask(1);
    // For a new todo the title is not tested.
    editor->setBackgroundColorId(QStringLiteral("3"));
    editor->choosePlanned(static_cast<int>(PlannedChoice::tomorrow));
    editor->setTobbinTask(true);
    editor->toggleSubtask(2);
    editor->promoteSubtask(2);
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("Enter the step content first"));
    EXPECT_EQ(messages.at(1).at(0).toString(),
              QStringLiteral("Step content is longer than the todo title limit; shorten it first"));
    EXPECT_EQ(messages.at(2).at(0).toString(), QStringLiteral("Converted to a todo"));
    EXPECT_EQ(editor->subtasks()->count(), 2);
    ASSERT_EQ(live().size(), 1);
    const Todo made = live().first();
    EXPECT_EQ(made.title, QStringLiteral("Buy milk"));
    EXPECT_EQ(made.status, TodoStatus::completed);
    EXPECT_TRUE(made.isTobbinTask);
    EXPECT_EQ(made.categoryId, list);
    EXPECT_EQ(made.backgroundColorId, QStringLiteral("3"));
    EXPECT_EQ(made.plannedDate, Instant::fromLocalFields(2026, 3, 8));

    // An edited todo: a blank title refuses; otherwise the stored todo loses the step and keeps
    // its stored title until Save.
    const Todo parent = addTodo({.title = QStringLiteral("Parent"),
                                 .categoryId = list,
                                 .subtasks = {{QStringLiteral("s1"), QStringLiteral("Step one")},
                                              {QStringLiteral("s2"), QStringLiteral("Step two")}}});
    ASSERT_TRUE(editor->openEdit(parent.id));
    // Empties the spy so that each takeFirst() below reads the answer to the call right before it.
    messages.clear();
    editor->setTitle(QStringLiteral(" "));
    editor->promoteSubtask(0);
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Enter valid todo content first"));
    editor->setTitle(QStringLiteral("Parent renamed"));
    editor->promoteSubtask(0);
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Converted to a todo"));
    const Todo stored = *todos->todoById(parent.id);
    EXPECT_EQ(stored.title, QStringLiteral("Parent"));
    ASSERT_EQ(stored.subtasks.size(), 1);
    EXPECT_EQ(stored.subtasks.first().id, QStringLiteral("s2"));

    // A proposed list that cannot be resolved.
    TodoEditorViewModel::OpenOptions pending;
    TodoCategory proposed;
    proposed.id = TodoCategory::kPendingIdPrefix + QStringLiteral("Ideas");
    proposed.name = QStringLiteral("Ideas");
    pending.categories = {proposed};
    pending.initialCategoryId = proposed.id;
    pending.initialSubtasks = {{QStringLiteral("x"), QStringLiteral("Step")}};
    editor->open(pending);
    editor->promoteSubtask(0);
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Couldn't create the list. Please try again"));
    editor->setTitle(QStringLiteral("Idea"));
    EXPECT_FALSE(save());
    EXPECT_EQ(editor->errorText(), QStringLiteral("Couldn't create the list. Please try again."));
}

// nextMondayOf gives the first Monday after today at local midnight. Seen from Monday 9 March it
// is the 16th and not the same day, from Sunday 15 March one minute before midnight it is still
// the 16th, and from Thursday 31 December it falls in the next year.
TEST(TodoEditorDates, NextMondayAndTomorrowByCalendarDays) {
    const struct {
        Instant now;
        Instant nextMonday;
    } mondays[] = {
        {Instant::fromLocalFields(2026, 3, 9, 8), Instant::fromLocalFields(2026, 3, 16)},        // Monday
        {Instant::fromLocalFields(2026, 3, 15, 23, 59), Instant::fromLocalFields(2026, 3, 16)},  // Sunday
        {Instant::fromLocalFields(2026, 12, 31, 12), Instant::fromLocalFields(2027, 1, 4)},      // Thursday
    };
    for (const auto &c : mondays) EXPECT_EQ(nextMondayOf(c.now), c.nextMonday) << c.now.toIsoString().toStdString();
    // From a Sunday next Monday is tomorrow, and shows as such.
    EXPECT_EQ(plannedChoiceFor(mondays[0].nextMonday, mondays[0].now), PlannedChoice::nextWeek);
    EXPECT_EQ(plannedChoiceFor(mondays[1].nextMonday, mondays[1].now), PlannedChoice::tomorrow);

    // From here on local fields are read and built as Berlin time; the instants in the table above
    // were built in the zone that applied before.
    ScopedTimeZone berlin("Europe/Berlin");
    // The clocks go back in the night to Sunday 25 October 2026: that day has 25 hours.
    const Instant sunday = Instant::fromLocalFields(2026, 10, 25, 9, 30);
    const Instant saturday = Instant::fromLocalFields(2026, 10, 24, 22);
    // Days have to be stepped by the calendar and not by 24 hours. Midnight of this 25-hour Sunday
    // plus 24 hours is 23:00 on the same Sunday, which would give day 25 and hour 23 instead of 26
    // and 0.
    EXPECT_EQ(tomorrowOf(sunday).fields().day, 26);
    EXPECT_EQ(tomorrowOf(sunday).fields().hour, 0);
    EXPECT_EQ(tomorrowOf(saturday), Instant::fromLocalFields(2026, 10, 25));
    EXPECT_EQ(nextMondayOf(saturday), Instant::fromLocalFields(2026, 10, 26));
    // Choices go by calendar day and not by elapsed time: Monday's midnight is only 14.5 hours
    // after Sunday 9:30 and counts as tomorrow, while Sunday's own midnight has already passed and
    // counts as today.
    EXPECT_EQ(plannedChoiceFor(Instant::fromLocalFields(2026, 10, 26), sunday), PlannedChoice::tomorrow);
    EXPECT_EQ(plannedChoiceFor(Instant::fromLocalFields(2026, 10, 25), sunday), PlannedChoice::today);
}

TEST(TodoEditorDates, TextsAndPickerBounds) {
    const Instant now = Instant::fromLocalFields(2026, 3, 7, 10);
    const struct {
        Instant date;
        bool chinese;
        const char *text;
    } plans[] = {
        {Instant::fromLocalFields(2026, 3, 7), false, "3/7"},
        {Instant::fromLocalFields(2026, 12, 25), true, "12月25日"},
        {Instant::fromLocalFields(2027, 3, 7), false, "3/7/2027"},
        {Instant::fromLocalFields(2027, 3, 7), true, "2027年3月7日"},
    };
    // The year appears only when it differs from that of now, in both languages: December 2026
    // goes without it, March 2027 has it.
    for (const auto &c : plans) EXPECT_EQ(formatPlannedDate(c.date, now, c.chinese), QString::fromUtf8(c.text));
    // The reminder pads month and day to two digits and the update time does not, so the two
    // formats cannot share one pattern. Both pad the hour.
    EXPECT_EQ(formatReminderAt(Instant::fromLocalFields(2026, 3, 7, 9, 5)), QStringLiteral("2026/03/07 09:05"));
    EXPECT_EQ(formatUpdatedAt(Instant::fromLocalFields(2026, 3, 7, 9, 5)), QStringLiteral("2026/3/7 09:05"));
    // The picker ends five years after today, at midnight. 29 February 2028 has no match in 2033,
    // and the date rolls over to 1 March instead of back to 28 February.
    EXPECT_EQ(lastSelectableDate(Instant::fromLocalFields(2028, 2, 29, 12)), Instant::fromLocalFields(2033, 3, 1));
    EXPECT_EQ(lastSelectableDate(now), Instant::fromLocalFields(2031, 3, 7));
}

TEST_F(TodoEditor, ReminderProposalsTextsAndPermission) {
    editor->openNew();
    EXPECT_EQ(editor->reminderText(), QStringLiteral("Set an alarm reminder (optional)"));
    const struct {
        ReminderChoice choice;
        Instant expected;
    } cases[] = {
        {ReminderChoice::in15m, Instant::fromLocalFields(2026, 3, 7, 10, 52, 42)},
        {ReminderChoice::in30m, Instant::fromLocalFields(2026, 3, 7, 11, 7, 42)},
        {ReminderChoice::in1h, Instant::fromLocalFields(2026, 3, 7, 11, 37, 42)},
    };
    // These choices add to the exact clock time, so the 42 seconds stay: 10:37:42 plus 15 minutes
    // is 10:52:42. Each choice replaces the reminder set by the one before.
    for (const auto &c : cases) {
        editor->chooseReminder(static_cast<int>(c.choice));
        EXPECT_EQ(editor->reminderAt(), c.expected);
        EXPECT_EQ(editor->reminderChoice(), c.choice);
    }
    // Specific keeps a reminder already set, and proposes the next whole hour from the minute without one.
    editor->chooseReminder(static_cast<int>(ReminderChoice::specific));
    // This is the time the one-hour case left behind, seconds included.
    EXPECT_EQ(editor->reminderAt(), Instant::fromLocalFields(2026, 3, 7, 11, 37, 42));
    editor->clearReminder();
    editor->chooseReminder(static_cast<int>(ReminderChoice::specific));
    // With no reminder set, the proposal drops the seconds and adds an hour: 10:37:42 becomes
    // 10:37 and then 11:37. It is not rounded to a full clock hour such as 11:00.
    EXPECT_EQ(editor->reminderAt(), Instant::fromLocalFields(2026, 3, 7, 11, 37));
    EXPECT_EQ(editor->reminderText(), QStringLiteral("Alarm at 2026/03/07 11:37"));
    EXPECT_EQ(editor->moreSummary(), QStringLiteral("Alarm 2026/03/07 11:37"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(editor->reminderText(), QStringLiteral("将在2026/03/07 11:37闹钟提醒"));
    // The permission message further down is compared in English.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());

    // A new reminder turns back at most a minute before now; one already in the past stays reachable.
    EXPECT_EQ(editor->wheelMinimum(), Instant::fromLocalFields(2026, 3, 7, 10, 36, 42).toQDateTime());
    // The wheel takes a time six days back as it is, and the minimum moves down to it. With a
    // limit fixed at a minute before now, the wheel could not show the reminder that is set.
    editor->setWheelTime(Instant::fromLocalFields(2026, 3, 1, 8, 0).toQDateTime());
    EXPECT_EQ(editor->wheelMinimum(), Instant::fromLocalFields(2026, 3, 1, 8, 0).toQDateTime());

    // The permission request: a refusal or a failure shows the same message.
    const std::pair<TodoEditorViewModel::PermissionRequest, bool> requests[] = {
        {[]() -> QCoro::Task<bool> { co_return true; }, false},
        {[]() -> QCoro::Task<bool> { co_return false; }, true},
        {[]() -> QCoro::Task<bool> {
             // The co_return after the throw is never reached, but it makes the lambda a
             // coroutine. Without it the exception would leave the plain call itself, instead of
             // being kept in the task and rethrown where the task is awaited.
             throw std::runtime_error("notification service down");
             co_return true;
         },
         true},
    };
    for (const auto &[request, warns] : requests) {
        editor->setPermissionRequest(request);
        // A new spy for each request, so that a warning from an earlier round is not counted
        // again.
        QSignalSpy messages(editor.get(), &TodoEditorViewModel::sheetMessage);
        editor->chooseReminder(static_cast<int>(ReminderChoice::in15m));
        // The answer may arrive after chooseReminder() has returned. A warning ends the wait
        // early; for the granted request none is expected, so the wait runs to its limit before
        // the count of zero is checked.
        waitUntil([&] { return !messages.isEmpty(); }, 100);
        ASSERT_EQ(messages.count(), warns ? 1 : 0);
        if (warns) {
            EXPECT_EQ(messages.first().at(0).toString(),
                      QStringLiteral("Notification or alarm permission is missing, so reminders may not fire. "
                                     "Enable it in System Settings."));
        }
    }
}

TEST_F(TodoEditor, PlannedChoicesAndSummary) {
    const Todo planned = addTodo({.title = QStringLiteral("Planned"),
                                  .note = QStringLiteral("bring the key"),
                                  .plannedDate = Instant::fromLocalFields(2026, 3, 8)});
    ASSERT_TRUE(editor->openEdit(planned.id));
    EXPECT_EQ(editor->plannedChoice(), PlannedChoice::tomorrow);
    EXPECT_EQ(editor->moreSummary(), QStringLiteral("Tomorrow · Has note"));
    EXPECT_EQ(editor->plannedText(), QStringLiteral("Plan for Tomorrow"));

    QSignalSpy picker(editor.get(), &TodoEditorViewModel::datePickerRequested);
    editor->choosePlanned(static_cast<int>(PlannedChoice::specific));
    EXPECT_EQ(picker.count(), 1);
    EXPECT_EQ(editor->plannedChoice(), PlannedChoice::tomorrow) << "nothing changes until a date is picked";
    // The date is the same as before, but a day picked by hand stays a specific date, and the text
    // shows 3/8 instead of Tomorrow. Deriving the choice again from the date would lose that.
    editor->pickPlannedDate(QDate(2026, 3, 8));
    EXPECT_EQ(editor->plannedChoice(), PlannedChoice::specific);
    EXPECT_EQ(editor->plannedText(), QStringLiteral("Plan for 3/8"));

    const Todo past = addTodo({.title = QStringLiteral("Past"), .plannedDate = Instant::fromLocalFields(2026, 2, 1)});
    ASSERT_TRUE(editor->openEdit(past.id));
    EXPECT_EQ(editor->plannedChoice(), PlannedChoice::specific);
    // The picker reaches back to a plan that lies in the past, since the stored date has to be
    // within its range. The end still counts five years from the clock's day and not from the
    // plan.
    EXPECT_EQ(editor->pickerFirstDate(), QDate(2026, 2, 1));
    EXPECT_EQ(editor->pickerLastDate(), QDate(2031, 3, 7));
    editor->clearPlannedDate();
    ASSERT_TRUE(save());
    EXPECT_FALSE(todos->todoById(past.id)->plannedDate);

    // 9 March 2026 is the first Monday after Saturday the 7th, so the day is recognised as next
    // week and named Next Monday.
    editor->openForDay(QDate(2026, 3, 9));
    EXPECT_EQ(editor->plannedChoice(), PlannedChoice::nextWeek);
    EXPECT_EQ(editor->moreSummary(), QStringLiteral("Next Monday"));
}

// Two kinds of colour id meet here: "0" to "5" are shades worked out from the list's colour, while
// a name such as "sage" stands for a colour of its own, whatever the list has.
TEST_F(TodoEditor, ColourSwatchesAndCardColour) {
    AppTheme::instance()->setPalette(settings->palette(), false);
    const QString list = addList(QStringLiteral("Garden"), {}, QStringLiteral("sky"));
    const Todo todo =
        addTodo({.title = QStringLiteral("Water"), .categoryId = list, .backgroundColorId = QStringLiteral("sage")});
    ASSERT_TRUE(editor->openEdit(todo.id));
    const auto labels = [&] {
        QStringList out;
        // Writes a swatch as key=label with a star on the selected one, so that order, texts and
        // selection are compared at once.
        for (const auto &o : editor->colorSwatches()->options()) out << o.key + "=" + o.label + (o.selected ? "*" : "");
        return out;
    };
    // Seven swatches are fixed: the default and six variants. "sage" is none of them, so it is
    // added as an eighth, or the form would show no swatch as selected.
    EXPECT_EQ(labels(), (QStringList{"none=Default", "0=Variant 1", "1=Variant 2", "2=Variant 3", "3=Variant 4",
                                     "4=Variant 5", "5=Variant 6", "sage=Current color*"}));
    const QColor sky = *TodoBackgroundColorId::colorForId(QStringLiteral("sky"));
    EXPECT_EQ(editor->colorSwatches()->options().at(3).color, TodoBackgroundColorId::variantColor(sky, 2));
    EXPECT_EQ(editor->cardColor(), *TodoBackgroundColorId::colorForId(QStringLiteral("sage")));

    editor->setBackgroundColorId(QStringLiteral("2"));
    EXPECT_EQ(editor->colorSwatches()->count(), 7) << "the foreign swatch goes once another is chosen";
    EXPECT_EQ(editor->cardColor(), TodoBackgroundColorId::variantColor(sky, 2));
    ASSERT_TRUE(save());
    EXPECT_EQ(todos->todoById(todo.id)->backgroundColorId, QStringLiteral("2"));

    // Default: the card surface at 96 %; a list without a colour shades the accent.
    editor->openNew(addList(QStringLiteral("Plain")));
    QColor card = AppTheme::instance()->cardBackground();
    card.setAlphaF(0.96f);
    EXPECT_EQ(editor->cardColor(), card);
    editor->setBackgroundColorId(QStringLiteral("5"));
    EXPECT_EQ(editor->cardColor(), TodoBackgroundColorId::variantColor(AppTheme::instance()->accent(), 5));
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(editor->colorSwatches()->options().at(6).label, QStringLiteral("变体6"));
}

// The copied text consists of title, steps, note and the list's note, with blank lines between
// them. Pasting splits it again and finds the list by that last line, which is why both lists here
// have a note of their own.
TEST_F(TodoEditor, CopyPasteRoundTripAndEmptyClipboard) {
    const QString work = addList(QStringLiteral("Work"), QStringLiteral("#work"));
    const QString home = addList(QStringLiteral("Home"), QStringLiteral("#home"));
    const Todo todo = addTodo({.title = QStringLiteral("Ship it"),
                               .note = QStringLiteral("before Friday"),
                               .categoryId = home,
                               .subtasks = {{QStringLiteral("a"), QStringLiteral("Build"), true}}});
    ASSERT_TRUE(editor->openEdit(todo.id));
    EXPECT_TRUE(editor->canCopy());
    EXPECT_FALSE(editor->canPaste());
    // The copy takes the form as it stands, so the unfinished draft appears as the last step in
    // the text.
    editor->setSubtaskDraft(QStringLiteral("Test"));
    QSignalSpy messages(editor.get(), &TodoEditorViewModel::sheetMessage);
    editor->copyToClipboard();
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Copied to clipboard"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Ship it\n\n- Build\n- Test\n\nbefore Friday\n\n#home"));

    auto fresh = makeEditor();
    // Starts in Work, so that Home after the paste can only have come from the text.
    fresh->openNew(work);
    QSignalSpy pasted(fresh.get(), &TodoEditorViewModel::sheetMessage);
    // Pasting replaces the steps and clears the draft. If this text stayed, the next save would
    // add it as a third step.
    fresh->setSubtaskDraft(QStringLiteral("left over"));
    fresh->pasteFromClipboard();
    EXPECT_EQ(pasted.takeFirst().at(0).toString(), QStringLiteral("Pasted from clipboard"));
    EXPECT_EQ(fresh->title(), QStringLiteral("Ship it"));
    EXPECT_EQ(fresh->note(), QStringLiteral("before Friday"));
    EXPECT_EQ(fresh->subtaskDraft(), QString());
    EXPECT_EQ(fresh->categoryId(), home);
    ASSERT_EQ(fresh->subtasks()->count(), 2);
    EXPECT_FALSE(fresh->subtasks()->at(0)->completed());
    EXPECT_EQ(fresh->subtasks()->at(1)->title(), QStringLiteral("Test"));
    ASSERT_TRUE(runTask(fresh->saveAsync()));
    EXPECT_EQ(live().last().categoryId, home);

    // Only subtask lines: an empty title keeps Save off. Blank and unreadable text say so.
    fresh->openNew();
    fresh->pasteText(QStringLiteral("- one\n- two"));
    EXPECT_EQ(fresh->subtasks()->count(), 2);
    EXPECT_FALSE(fresh->canSave());
    QGuiApplication::clipboard()->setText(QStringLiteral("  \n "));
    // Drops what pasteText() may have reported, so that the first message below belongs to the
    // clipboard call. Blank clipboard text must also leave the two steps in place.
    pasted.clear();
    fresh->pasteFromClipboard();
    EXPECT_EQ(pasted.takeFirst().at(0).toString(), QStringLiteral("Clipboard is empty"));
    EXPECT_EQ(fresh->subtasks()->count(), 2);

    // A blank form writes nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    // A list without a note adds no line of its own, so the form has no text of any kind and the
    // clipboard keeps what it held.
    fresh->openNew(addList(QStringLiteral("No note")));
    messages.clear();
    fresh->copyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
}

TEST_F(TodoEditor, ArchiveWritesTheFormFirst) {
    const Todo done = addTodo({.title = QStringLiteral("Done thing")});
    todos->toggleCompleted(done);
    ASSERT_TRUE(editor->openEdit(done.id));
    EXPECT_TRUE(editor->canArchive());
    editor->setTitle(QStringLiteral(" "));
    editor->archive();
    EXPECT_EQ(editor->errorText(), QStringLiteral("Enter valid todo content before archiving."));
    EXPECT_TRUE(todos->todoById(done.id));

    QSignalSpy closed(editor.get(), &TodoEditorViewModel::closeRequested);
    editor->setTitle(QStringLiteral("Done, renamed"));
    editor->archive();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().at(0).toString(), QString());
    EXPECT_EQ(closed.first().at(1).toString(), QStringLiteral("Archived and copied to clipboard"));
    EXPECT_FALSE(todos->todoById(done.id));
    const QList<Todo> archived = todos->takeColdArchiveQueue();
    ASSERT_EQ(archived.size(), 1);
    EXPECT_EQ(archived.first().title, QStringLiteral("Done, renamed"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Done, renamed"));
}

TEST_F(TodoEditor, RetryAfterAFailedQueueStepUpdatesTheCreatedTodo) {
    int calls = 0;
    // Fails on the first call and succeeds on the second. The text it returns is handed on as the
    // message of closeRequested.
    editor->setQueueStep([&calls](Todo) -> QCoro::Task<std::optional<QString>> {
        if (++calls == 1) throw std::runtime_error("offline");
        co_return QStringLiteral("queued");
    });
    editor->openNew({}, {}, true);
    editor->setTitle(QStringLiteral("Refactor"));
    QSignalSpy closed(editor.get(), &TodoEditorViewModel::closeRequested);
    EXPECT_FALSE(save(false, true));
    EXPECT_EQ(editor->errorText(), QStringLiteral("Failed to add to the queue. Please try again."));
    ASSERT_EQ(live().size(), 1) << "the todo stays saved";
    const QString id = live().first().id;

    clock->advanceSeconds(5);
    // A different title shows that the retry writes the form again and does not merely repeat the
    // queue step.
    editor->setTitle(QStringLiteral("Refactor the parser"));
    const auto outcome = save(false, true);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(live().size(), 1);
    EXPECT_EQ(live().first().id, id);
    EXPECT_EQ(live().first().title, QStringLiteral("Refactor the parser"));
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().at(0).toString(), id);
    EXPECT_EQ(closed.first().at(1).toString(), QStringLiteral("queued"));

    // Without a queue step the queue action fails; the plain save asks for none.
    auto plain = makeEditor();
    plain->openNew({}, {}, true);
    plain->setTitle(QStringLiteral("Later"));
    EXPECT_FALSE(runTask(plain->saveAsync(false, true)));
    EXPECT_EQ(plain->errorText(), QStringLiteral("Failed to add to the queue. Please try again."));
    const auto later = runTask(plain->saveAsync(true, false));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->pageMessage, QStringLiteral("Saved as “to dispatch” · not queued yet"));
    EXPECT_EQ(live().size(), 2);
}

TEST_F(TodoEditor, EditedTodoKeepsItsListsUnlessTheSelectorChanged) {
    const QString a = addList(QStringLiteral("A"));
    const QString b = addList(QStringLiteral("B"));
    const QString c = addList(QStringLiteral("C"));
    const Todo several = addTodo({.title = QStringLiteral("Shared"), .categoryId = b, .categoryIds = {b, a, c}});
    const Todo orphan = addTodo({.title = QStringLiteral("Orphan"), .categoryId = QStringLiteral("gone")});

    ASSERT_TRUE(editor->openEdit(several.id));
    editor->setTitle(QStringLiteral("Shared, edited"));
    ASSERT_TRUE(save());
    EXPECT_EQ(todos->todoById(several.id)->membershipCategoryIds(), (QStringList{b, a, c}));

    ASSERT_TRUE(editor->openEdit(orphan.id));
    EXPECT_EQ(editor->categoryIndex(), 0) << "the selector shows the first list";
    ASSERT_TRUE(save());
    EXPECT_EQ(todos->todoById(orphan.id)->categoryId, QStringLiteral("gone"));

    ASSERT_TRUE(editor->openEdit(several.id));
    editor->chooseCategory(2);
    ASSERT_TRUE(save());
    EXPECT_EQ(todos->todoById(several.id)->membershipCategoryIds(), (QStringList{c}));
}

TEST_F(TodoEditor, TickingAStepOfAnEditedTodoWritesOnlyThatStep) {
    const Todo todo = addTodo(
        {.title = QStringLiteral("Stored"),
         .subtasks = {{QStringLiteral("s1"), QStringLiteral("One")}, {QStringLiteral("s2"), QStringLiteral("Two")}}});
    ASSERT_TRUE(editor->openEdit(todo.id));
    editor->setTitle(QStringLiteral("Unsaved title"));
    editor->setSubtaskDraft(QStringLiteral("unsaved step"));
    editor->subtasks()->at(1)->setTitle(QStringLiteral("Two, edited"));
    editor->toggleSubtask(1);
    Todo stored = *todos->todoById(todo.id);
    EXPECT_EQ(stored.title, QStringLiteral("Stored"));
    ASSERT_EQ(stored.subtasks.size(), 2);
    // The tick has arrived while the text is still "Two": the row is matched to its stored step,
    // not written over it.
    EXPECT_EQ(stored.subtasks.at(1), (TodoSubtask{QStringLiteral("s2"), QStringLiteral("Two"), true}));
    EXPECT_EQ(editor->subtaskDraft(), QStringLiteral("unsaved step"));
    editor->toggleSubtask(1);
    EXPECT_FALSE(todos->todoById(todo.id)->subtasks.at(1).completed);

    // For a new todo only the row changes.
    editor->openNew();
    addRows({QStringLiteral("x")});
    const int before = todos->todoCount();
    editor->toggleSubtask(0);
    EXPECT_TRUE(editor->subtasks()->at(0)->completed());
    EXPECT_EQ(todos->todoCount(), before);
}

// A new user's first todo goes to the built-in list, offered under its name in the UI language,
// and saving it makes that list exist; a refused list saves no todo.
TEST_F(TodoEditor, TheFirstTodoMakesTheBuiltInList) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                : AppLocalizations::english());
        lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
        editor = makeEditor();
        const QString name = chinese ? QStringLiteral("任务") : QStringLiteral("Tasks");
        editor->openNew();
        ASSERT_EQ(editor->categoryOptions()->count(), 1);
        EXPECT_EQ(editor->categoryOptions()->options().first().label, name);
        EXPECT_TRUE(lists->categories().isEmpty()) << "made only by a save";
        editor->setTitle(QStringLiteral("First"));
        ASSERT_TRUE(save());
        // The id is the same in both languages; only the name is translated. The second save can
        // therefore find the list by its id and make no other.
        EXPECT_EQ(live().last().categoryId, QStringLiteral("todo_cat_work"));
        ASSERT_EQ(lists->categories().size(), 1);
        EXPECT_EQ(lists->categories().first().id, QStringLiteral("todo_cat_work"));
        EXPECT_EQ(lists->categories().first().name, name);
        // The next todo finds it as one of the user's lists.
        editor->openNew();
        editor->setTitle(QStringLiteral("Second"));
        ASSERT_TRUE(save());
        EXPECT_EQ(lists->categories().size(), 1);
    }

    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    lists->setIsSignedInQuery([] { return true; });
    editor = makeEditor();
    // Opened while there are no lists yet, so the form holds the built-in list as its choice
    // before the others arrive.
    editor->openNew();
    // Lists from another device arrive while the editor is open: a hundred, the most a signed-in
    // user may have, and the built-in one cannot be made.
    QList<TodoCategory> synced;
    for (int i = 0; i < 100; ++i) {
        TodoCategory list;
        list.id = QStringLiteral("l%1").arg(i);
        list.name = QStringLiteral("L%1").arg(i);
        synced.append(list);
    }
    // The hundred lists do not include the built-in one, so the save would have to make a hundred
    // and first and is refused.
    lists->applySyncedCategories(synced);
    const int before = todos->todoCount();
    editor->setTitle(QStringLiteral("Third"));
    EXPECT_FALSE(save());
    EXPECT_EQ(editor->errorText(), QStringLiteral("Couldn't create the list. Please try again."));
    EXPECT_EQ(todos->todoCount(), before);
}

TEST_F(TodoEditor, OpenersFillTheForm) {
    // No lists: the built-in work list.
    editor->openNew();
    EXPECT_EQ(editor->heading(), QStringLiteral("New Todo"));
    EXPECT_TRUE(editor->canPaste());
    editor->setTitle(QStringLiteral("Anything"));
    ASSERT_TRUE(save());
    EXPECT_EQ(live().last().categoryId, QStringLiteral("todo_cat_work"));
    ASSERT_TRUE(lists->deleteCategory(QStringLiteral("todo_cat_work")));  // the list that save made
    // With no lists left, a template is refused, while openNew() in the same state falls back to
    // the built-in list.
    EXPECT_FALSE(editor->openFromTemplate(QStringLiteral("T"), {}));

    const QString first = addList(QStringLiteral("Reading"));
    ASSERT_TRUE(
        editor->openFromTemplate(QStringLiteral("Read a book"), {QStringLiteral("Pick"), QStringLiteral("Read")}));
    EXPECT_EQ(editor->heading(), QStringLiteral("Add to My Todos"));
    EXPECT_EQ(editor->categoryId(), first);
    // The id joins the time in microseconds with the row's index, so steps filled in at the same
    // instant stay distinct. The fake clock stands still between the call and this line, which
    // makes the value exact.
    EXPECT_EQ(editor->subtasks()->at(1)->id(), QStringLiteral("sub_%1_1").arg(clock->now().microsSinceEpoch()));

    // A library item: its missing list is created only on save.
    ASSERT_TRUE(editor->openFromLibrary(QStringLiteral("Stretch"), {QStringLiteral("Warm up")},
                                        {QStringLiteral("Fitness"), QStringLiteral("Reading")},
                                        QStringLiteral("school")));
    // The names are taken in order of preference: "Fitness" comes first and is proposed as a new
    // list, although "Reading" already exists.
    EXPECT_EQ(editor->categoryId(), TodoCategory::kPendingIdPrefix + QStringLiteral("Fitness"));
    EXPECT_EQ(lists->categories().size(), 1);
    ASSERT_TRUE(save());
    ASSERT_EQ(lists->categories().size(), 2);
    EXPECT_EQ(lists->categories().last().name, QStringLiteral("Fitness"));
    EXPECT_EQ(lists->categories().last().iconId, QStringLiteral("school"));
    EXPECT_EQ(live().last().categoryId, lists->categories().last().id);
    // A blank name is no list to propose, so the editor does not open.
    EXPECT_FALSE(editor->openFromLibrary(QStringLiteral("x"), {}, {QStringLiteral(" ")}, QString()));
}

// Each part of the form notifies its own properties, and only the edited todo's stored copy is
// followed: a change of any other todo reaches no property.
TEST_F(TodoEditor, PartsAndTheEditedTodoNotifyOnTheirOwn) {
    const QString work = addList(QStringLiteral("Work"));
    const Todo edited = addTodo({.title = QStringLiteral("Edited"), .categoryId = work});
    const Todo other = addTodo({.title = QStringLiteral("Other"), .categoryId = work});
    ASSERT_TRUE(editor->openEdit(edited.id));
    // Taken from the meta-object instead of a written list, so a signal added later is watched as
    // well, and an unexpected one makes a step fail. Signals with arguments, such as sheetMessage,
    // are left out.
    QMap<QString, std::shared_ptr<QSignalSpy>> spies;  // every signal without arguments, by name
    const QMetaObject &meta = TodoEditorViewModel::staticMetaObject;
    // methodOffset() skips the methods inherited from the base classes, QObject's own signals
    // among them.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // The "2" before the signature is the code that Qt's SIGNAL() macro puts there; the string
        // form of QSignalSpy does not accept a signature without it.
        if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
            spies.insert(QString::fromLatin1(method.name()),
                         std::make_shared<QSignalSpy>(editor.get(), ("2" + method.methodSignature()).constData()));
    }
    // Returns the names of the signals sent since the last call and empties the spies for the
    // next. QMap iterates in key order, so the expected lists below have to be in alphabetical
    // order.
    const auto emitted = [&] {
        QStringList out;
        for (auto it = spies.cbegin(); it != spies.cend(); ++it) {
            if (!it.value()->isEmpty()) out << it.key();
            it.value()->clear();
        }
        return out;
    };
    struct Step {
        const char *name;
        std::function<void()> act;
        QStringList signalsSorted;
    };
    const QList<Step> steps = {
        {"title", [&] { editor->setTitle(QStringLiteral("Renamed")); }, {"canSaveChanged", "titleChanged", "unsavedChangesChanged"}},
        {"note", [&] { editor->setNote(QStringLiteral("n")); }, {"moreSummaryChanged", "noteChanged", "unsavedChangesChanged"}},
        {"draft", [&] { editor->setSubtaskDraft(QStringLiteral("step")); }, {"subtaskDraftChanged", "unsavedChangesChanged"}},
        {"more", [&] { editor->setMoreExpanded(true); }, {"moreExpandedChanged"}},
        {"colour", [&] { editor->setBackgroundColorId(QStringLiteral("3")); }, {"colorChanged", "unsavedChangesChanged"}},
        {"planned", [&] { editor->choosePlanned(1); }, {"moreSummaryChanged", "plannedChanged", "unsavedChangesChanged"}},
        {"another todo changed", [&] { todos->toggleCompleted(other.id); }, {}},
        {"another todo deleted", [&] { todos->deleteTodo(other.id); }, {}},
        {"the edited todo changed", [&] { todos->toggleCompleted(edited.id); }, {"storedTodoChanged"}},
        {"the edited todo deleted", [&] { todos->deleteTodo(edited.id); }, {"storedTodoChanged"}},
    };
    // Empties the spies, so that nothing sent before the loop is counted for the first step.
    emitted();
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(emitted(), step.signalsSorted) << step.name;
    }
}

}  // namespace todo_editor_view_model_test
