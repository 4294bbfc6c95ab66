#include "application/state/recently_updated_groups.h"
#include "domain/todo/todo_category.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Built from local calendar fields because the "today" filter is tested against local dates. At
// 09:00 there is room on both sides of the moment within the same day.
Instant kStart() { return Instant::fromLocalFields(2025, 3, 10, 9, 0, 0); }
constexpr std::int64_t kSecond = 1000000;

// Builds text of an exact length, so that a limit can be tested on its last allowed length and on
// the first refused one.
QString chars(int n, QChar c = u'x') { return QString(n, c); }

class TodoControllerTest : public ::testing::Test {
protected:
    // Shared with the controller rather than copied: advancing it here is what makes time pass for
    // the controller.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kStart());
    TodoController controller{clock};
    QSignalSpy spy{&controller, &TodoController::changed};

    Todo make(const QString &title, TodoDraft d = {}) {
        d.title = title;
        auto t = controller.create(d);
        EXPECT_TRUE(t.has_value()) << title.toStdString();
        clock->advanceMicros(1);
        return t.value_or(Todo{});
    }
    Todo stored(const Todo &t) const { return controller.todoById(t.id).value(); }
    // A plain stored todo for `restore`.
    static Todo record(const QString &id, const std::function<void(Todo &)> &edit = {}) {
        Todo t;
        t.id = id;
        t.title = QStringLiteral("Todo ") + id;
        // An hour old, so the "new" badge, which lasts a minute, has long faded. A test that needs
        // the badge must set a later updatedAt.
        t.createdAt = kStart().addSeconds(-3600);
        t.updatedAt = t.createdAt;
        // Runs last, so an edit can override any of the defaults above, the times included.
        if (edit) edit(t);
        return t;
    }
    void restore(const QList<Todo> &todos) {
        controller.restore(todos);
        // The controller's restore emits `changed` itself. Clearing here lets a test count only
        // the signals of its own edits.
        spy.clear();
    }
    // Todos of the lists "w" and "h": one in both (its ids untrimmed and repeated), one completed,
    // a tombstone and an archived one.
    static QList<Todo> twoLists() {
        return {record("a", [](Todo &t) { t.categoryIds = {" w ", "w", "h"}; }),
                record("b",
                       [](Todo &t) {
                           t.categoryId = "w";
                           t.status = TodoStatus::completed;
                       }),
                record("gone",
                       [](Todo &t) {
                           t.categoryId = "w";
                           t.deletedAt = kStart();
                       }),
                record("old", [](Todo &t) {
                    t.categoryId = "h";
                    t.status = TodoStatus::archived;
                })};
    }
    static QStringList ids(const QList<Todo> &todos) {
        QStringList out;
        for (const Todo &t : todos) out << t.id;
        return out;
    }
};

}  // namespace

TEST_F(TodoControllerTest, CreateAppliesDefaults) {
    // Each field needs normalising: the title is trimmed, the blank note becomes no note, the
    // blank list becomes the default one, the step with a blank title is dropped, and
    // "group_default" is stored as no group at all.
    const auto t = controller.create({.title = QStringLiteral("  Write report  "),
                                      .note = QStringLiteral("   "),
                                      .categoryId = QStringLiteral(" "),
                                      .subtasks = {{QStringLiteral("a"), QStringLiteral("  step  "), true},
                                                   {QStringLiteral("b"), QStringLiteral("   "), false}},
                                      .groupId = QStringLiteral("group_default")});
    ASSERT_TRUE(t);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(t->id, QString::number(kStart().microsSinceEpoch()));
    EXPECT_EQ(t->title, QStringLiteral("Write report"));
    EXPECT_FALSE(t->note);
    EXPECT_EQ(t->categoryId, kDefaultCategoryId);
    EXPECT_TRUE(t->categoryIds.isEmpty());
    EXPECT_FALSE(t->groupId);
    EXPECT_EQ(t->sortOrder, 0);
    EXPECT_EQ(t->estimatedPomodoros, 1);
    EXPECT_EQ(t->status, TodoStatus::pending);
    EXPECT_EQ(t->createdAt, clock->now());
    EXPECT_EQ(t->updatedAt, clock->now());
    ASSERT_EQ(t->subtasks.size(), 1);
    EXPECT_EQ(t->subtasks[0], (TodoSubtask{QStringLiteral("a"), QStringLiteral("step"), true}));
    EXPECT_TRUE(controller.isNewBadgeVisible(*t));
    EXPECT_EQ(controller.dirtyIds(), QStringList{t->id});
    EXPECT_FALSE(controller.lastErrorKey());

    // Several lists: the primary first; a user group is kept.
    const auto multi =
        controller.create({.title = QStringLiteral("b"),
                           .categoryId = QStringLiteral("L1"),
                           .categoryIds = {QStringLiteral("L2"), QStringLiteral("L1"), QStringLiteral(" L3 ")},
                           .groupId = QStringLiteral(" group_9 ")});
    ASSERT_TRUE(multi);
    // The primary list L1 goes first, its repeat among the further lists is dropped, and " L3 " is
    // trimmed: {L2, L1, " L3 "} with primary L1 gives {L1, L2, L3}.
    EXPECT_EQ(multi->categoryIds, (QStringList{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")}));
    EXPECT_EQ(multi->groupId, QStringLiteral("group_9"));
    // Same microsecond: the id must still be unique.
    EXPECT_NE(multi->id, t->id);
    EXPECT_EQ(multi->sortOrder, 1);
}

// Runs the same table through `create` and `update`, because both must hold to the same limits: a
// title of 1 to 100 characters after trimming, a note of up to 280 and a step title of up to 60. A
// blank title shares its error key with one that is too long.
TEST_F(TodoControllerTest, CreateAndUpdateLimits) {
    struct Case {
        const char *name;
        QString title;
        QString note;
        QString subtaskTitle;
        // No value means that the input is accepted, and also that the error key must be empty
        // afterwards, so a successful edit has to clear the key left by the refused case before
        // it.
        std::optional<QString> key;
    };
    const QList<Case> cases = {
        {"blank title", QStringLiteral("   "), {}, {}, QStringLiteral("todoTitleTooLong")},
        {"title 100 after trim", QStringLiteral("  ") + chars(100) + QStringLiteral(" "), {}, {}, std::nullopt},
        {"title 101", chars(101), {}, {}, QStringLiteral("todoTitleTooLong")},
        {"note 280", QStringLiteral("t"), chars(280), {}, std::nullopt},
        {"note 281", QStringLiteral("t"), chars(281), {}, QStringLiteral("todoNoteTooLong")},
        {"subtask 60", QStringLiteral("t"), {}, chars(60), std::nullopt},
        {"subtask 61", QStringLiteral("t"), {}, chars(61), QStringLiteral("todoSubtaskTitleTooLong")},
        {"title beats note", chars(101), chars(281), chars(61), QStringLiteral("todoTitleTooLong")},
        {"note beats subtask", QStringLiteral("t"), chars(281), chars(61), QStringLiteral("todoNoteTooLong")},
    };
    const Todo target = make(QStringLiteral("existing"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases without a step title still pass a step with a blank one. It is dropped, not
        // refused, so it does not disturb the other limits.
        const QList<TodoSubtask> subtasks = {{QStringLiteral("s"), c.subtaskTitle, false}};

        spy.clear();
        const qsizetype before = controller.todos().size();
        const auto created = controller.create({.title = c.title, .note = c.note, .subtasks = subtasks});
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(controller.lastErrorKey(), c.key);
        EXPECT_EQ(created.has_value(), !c.key);
        EXPECT_EQ(controller.todos().size(), before + (c.key ? 0 : 1));

        spy.clear();
        // Read again for each case, because the accepted cases before it have already rewritten
        // the target.
        const Todo old = stored(target);
        const bool updated = controller.update(target, {.title = c.title, .note = c.note, .subtasks = subtasks});
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(updated, !c.key);
        EXPECT_EQ(controller.lastErrorKey(), c.key);
        if (c.key) {
            // A refused update must be all or nothing. In the "subtask 61" case, for example, the
            // title "t" is valid and still must not be written.
            EXPECT_EQ(stored(target), old);
        }
    }
}

TEST_F(TodoControllerTest, UpdatePomodorosAndMissingTodo) {
    const Todo t = make(QStringLiteral("t"));
    struct Case {
        int pomodoros;
        QString note;
        std::optional<QString> key;
    };
    // The estimate runs from 1 to 12, both included. The third case breaks two limits at once and
    // shows that the note is tested before the estimate, which decides the message the user sees.
    for (const Case &c : QList<Case>{{0, {}, QStringLiteral("estimatedPomodorosOutOfRange")},
                                     {13, {}, QStringLiteral("estimatedPomodorosOutOfRange")},
                                     {13, chars(281), QStringLiteral("todoNoteTooLong")},
                                     {1, {}, std::nullopt},
                                     {12, {}, std::nullopt}}) {
        SCOPED_TRACE(c.pomodoros);
        EXPECT_EQ(
            controller.update(t, {.title = QStringLiteral("t"), .note = c.note, .estimatedPomodoros = c.pomodoros}),
            !c.key);
        EXPECT_EQ(controller.lastErrorKey(), c.key);
    }
    // The value of the last accepted case; the refused 0 and 13 left no trace.
    EXPECT_EQ(stored(t).estimatedPomodoros, 12);

    // A todo that is gone: false, no signal, the error key stays.
    controller.update(t, {.title = QString()});
    spy.clear();
    Todo ghost = t;
    ghost.id = QStringLiteral("ghost");
    EXPECT_FALSE(controller.update(ghost, {.title = QStringLiteral("ok")}));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(controller.lastErrorKey(), QStringLiteral("todoTitleTooLong"));
}

TEST_F(TodoControllerTest, UpdateWritesFieldsAndShowsTheBadgeAgain) {
    const Todo t = make(QStringLiteral("t"), {.note = QStringLiteral("n"),
                                              .backgroundColorId = QStringLiteral("sage"),
                                              .plannedDate = kStart(),
                                              .reminderAt = kStart(),
                                              .groupId = QStringLiteral("group_x")});
    controller.clearNewBadge(t);
    EXPECT_FALSE(controller.isNewBadgeVisible(stored(t)));
    clock->advanceSeconds(5);
    // Absent and blank differ here. The blank note and the blank list are given, so they are
    // applied, as "no note" and the default list. The group and the reminder are absent and stay.
    // Taking a date away therefore needs a flag of its own, `clearPlannedDate`, because an absent
    // date means "leave it".
    ASSERT_TRUE(controller.update(t, {.title = QStringLiteral("T2"),
                                      .note = QStringLiteral(" "),
                                      .categoryId = QStringLiteral(""),
                                      .priority = TodoPriority::urgent,
                                      .backgroundColorId = QStringLiteral("bogus"),
                                      .clearPlannedDate = true}));
    const Todo u = stored(t);
    EXPECT_EQ(u.title, QStringLiteral("T2"));
    EXPECT_FALSE(u.note);
    EXPECT_EQ(u.categoryId, kDefaultCategoryId);
    EXPECT_EQ(u.priority, TodoPriority::urgent);
    EXPECT_FALSE(u.backgroundColorId);
    EXPECT_FALSE(u.plannedDate);
    EXPECT_EQ(u.reminderAt, kStart());  // neither given nor cleared
    EXPECT_EQ(u.groupId, QStringLiteral("group_x"));
    EXPECT_EQ(u.updatedAt, clock->now());
    // The update is stamped five seconds after the dismissal, so the badge counts as new again,
    // and it is still within its minute.
    EXPECT_TRUE(controller.isNewBadgeVisible(u));
}

TEST_F(TodoControllerTest, ColourNormalisation) {
    struct Case {
        std::optional<QString> given;
        std::optional<QString> stored;
    };
    // The name "sage" is stored as given, while "lemon" is stored as "peach". Importance digits
    // are kept, and "6" lies outside them. A hex colour keeps its letter case; a lone "#", or one
    // with a character that is not a hex digit, becomes no colour instead of an error.
    for (const Case &c : QList<Case>{{QStringLiteral("sage"), QStringLiteral("sage")},
                                     {QStringLiteral("lemon"), QStringLiteral("peach")},
                                     {QStringLiteral("3"), QStringLiteral("3")},
                                     {QStringLiteral("#A1b2C3"), QStringLiteral("#A1b2C3")},
                                     {QStringLiteral("#"), std::nullopt},
                                     {QStringLiteral("#12G"), std::nullopt},
                                     {QStringLiteral("6"), std::nullopt},
                                     {QStringLiteral(""), std::nullopt},
                                     {std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.given.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(make(QStringLiteral("c"), {.backgroundColorId = c.given}).backgroundColorId, c.stored);
    }
}

TEST_F(TodoControllerTest, SortOrderFollowsTheHighestIncludingTombstones) {
    restore({record(QStringLiteral("a"), [](Todo &t) { t.sortOrder = 4; }), record(QStringLiteral("b"), [](Todo &t) {
                 t.sortOrder = 9;
                 t.deletedAt = kStart();
             })});
    EXPECT_EQ(make(QStringLiteral("n")).sortOrder, 10);
}

TEST_F(TodoControllerTest, TombstonesAreSkippedByEveryView) {
    // Sets all that the views below look for: a list, a date of today, importance 5, a queued
    // supervisor task and a change made just now. With the same edit on each record, the tombstone
    // mark is what keeps "gone" out.
    auto live = [](Todo &t) {
        t.categoryId = QStringLiteral("L");
        t.plannedDate = kStart();
        t.backgroundColorId = QStringLiteral("5");
        t.isTobbinTask = true;
        t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("queued");
        t.createdAt = kStart();
        t.updatedAt = kStart();
    };
    restore({record(QStringLiteral("open"), live),
             record(QStringLiteral("gone"),
                    [&](Todo &t) {
                        // `live` goes first and the tombstone is added on top, so "gone" differs
                        // from "open" in its id, its title and that mark.
                        live(t);
                        t.deletedAt = kStart();
                    }),
             record(QStringLiteral("goneDone"), [&](Todo &t) {
                 live(t);
                 t.status = TodoStatus::completed;
                 t.firstCompletedAt = kStart();
                 t.deletedAt = kStart();
                 // Moved to a list that holds nothing else, so a list known only through a
                 // tombstone can be checked: it must not be offered as a list, and its count must
                 // be 0.
                 t.categoryId = QStringLiteral("Only");
             })});
    // The strictest filter that "open" still passes, all three conditions at once.
    const TodoViewFilter everything{.categoryId = QStringLiteral("L"), .minImportance = 5, .onlyToday = true};
    EXPECT_EQ(ids(controller.activeTodos(everything)), QStringList{QStringLiteral("open")});
    EXPECT_TRUE(controller.completedInList().isEmpty());
    EXPECT_EQ(controller.listProgress({.isTobbinTask = true}), (TodoProgress{0, 1}));
    EXPECT_EQ(ids(controller.scheduledTodos()), QStringList{QStringLiteral("open")});
    EXPECT_EQ(controller.categoryIds(), QStringList{QStringLiteral("L")});
    EXPECT_EQ(controller.countInCategory(QStringLiteral("L")), 1);
    EXPECT_EQ(controller.countInCategory(QStringLiteral("Only")), 0);
    EXPECT_EQ(ids(controller.recentlyUpdatedGroups(std::chrono::minutes(120)).allTodos()),
              QStringList{QStringLiteral("open")});
    EXPECT_EQ(controller.tobbinQueueEntries().size(), 1);
    // The records leave the target worker unset, and such a task may be claimed by a worker with
    // any id, here "w".
    EXPECT_EQ(ids(controller.tobbinClaimableFor(QStringLiteral("w"))), QStringList{QStringLiteral("open")});
    // ...but the whole list and the look-up keep them.
    EXPECT_EQ(controller.todos().size(), 3);
    EXPECT_TRUE(controller.todoById(QStringLiteral("gone")));
}

TEST_F(TodoControllerTest, ViewFilterAndOrder) {
    restore({record(QStringLiteral("low"), [](Todo &t) { t.backgroundColorId = QStringLiteral("1"); }),
             record(QStringLiteral("none2"), [](Todo &t) { t.sortOrder = 2; }),
             record(QStringLiteral("none1b"),
                    [](Todo &t) {
                        t.sortOrder = 1;
                        // Same place value as "none1a" but created an hour later, so "none1a" must
                        // come first although it stands after this one in the list.
                        t.createdAt = kStart();
                    }),
             record(QStringLiteral("none1a"), [](Todo &t) { t.sortOrder = 1; }),
             record(QStringLiteral("top"),
                    [](Todo &t) {
                        t.backgroundColorId = QStringLiteral("5");
                        t.sortOrder = 7;
                        t.categoryIds = {kDefaultCategoryId, QStringLiteral("Side")};
                        // The last minute of the fake clock's day still counts as today. "inprog"
                        // is planned for midnight of the next day, one minute later, and does not.
                        t.plannedDate = Instant::fromLocalFields(2025, 3, 10, 23, 59);
                    }),
             record(QStringLiteral("orphan"), [](Todo &t) { t.categoryId = QStringLiteral("deleted_list"); }),
             record(QStringLiteral("inprog"),
                    [](Todo &t) {
                        t.status = TodoStatus::inProgress;
                        t.plannedDate = Instant::fromLocalFields(2025, 3, 11);
                    }),
             record(QStringLiteral("done"), [](Todo &t) { t.status = TodoStatus::completed; }),
             record(QStringLiteral("archived"), [](Todo &t) { t.status = TodoStatus::archived; })});
    // "top" (5) and "low" (1) lead by importance. "orphan" and "inprog" tie on place 0 and on
    // their creation time, so they keep their list order. "none1a", "none1b" and "none2" follow
    // with places 1, 1 and 2. In progress counts as open.
    EXPECT_EQ(ids(controller.activeTodos()),
              (QStringList{"top", "low", "orphan", "inprog", "none1a", "none1b", "none2"}));
    EXPECT_EQ(ids(controller.activeTodos({.categoryId = QStringLiteral(" Side ")})), QStringList{"top"});
    // A blank list is a filter that matches nothing. It is not the same as giving no list, which
    // matches all lists.
    EXPECT_EQ(ids(controller.activeTodos({.categoryId = QStringLiteral(" ")})), QStringList{});
    EXPECT_EQ(ids(controller.activeTodos({.minImportance = 5})), QStringList{"top"});
    EXPECT_EQ(ids(controller.activeTodos({.onlyToday = true})), QStringList{"top"});
    // The orphan test replaces the list, today and importance tests.
    EXPECT_EQ(ids(controller.activeTodos(
                  {.categoryId = QStringLiteral("x"),
                   .minImportance = 5,
                   .orphanOutsideCategoryIds = QSet<QString>{kDefaultCategoryId, QStringLiteral("Side")}})),
              QStringList{"orphan"});
    EXPECT_EQ(ids(controller.completedInList()), QStringList{"done"});
    // Nine records less the archived one make 8, and only "done" is completed.
    EXPECT_EQ(controller.listProgress(), (TodoProgress{1, 8}));
    EXPECT_EQ(controller.countInCategory(QStringLiteral("  ")), 0);
    // Sorted by character code, which puts the capital "S" before the small letters. "Side"
    // appears although it is only a further list of "top", never a primary one.
    EXPECT_EQ(controller.categoryIds(), (QStringList{"Side", "deleted_list", "todo_cat_work"}));
    // Both parts in one pass are the two views, archived todos in neither.
    for (const TodoViewFilter &filter :
         {TodoViewFilter{}, TodoViewFilter{.categoryId = QStringLiteral("Side")}, TodoViewFilter{.minImportance = 5},
          TodoViewFilter{.onlyToday = true},
          TodoViewFilter{.orphanOutsideCategoryIds = QSet<QString>{kDefaultCategoryId, QStringLiteral("Side")}}}) {
        const TodoController::Views views = controller.viewsOf(filter);
        EXPECT_EQ(views.open, controller.viewOf(filter, false));
        EXPECT_EQ(views.completed, controller.viewOf(filter, true));
    }
}

TEST_F(TodoControllerTest, SupervisorProgressCountsFinishedOpenTodos) {
    // Returns an edit that sets the execution status. The inner function keeps only the pointer to
    // the text, which is fine for the string literals passed here.
    auto task = [](const char *status) {
        return [status](Todo &t) {
            t.isTobbinTask = true;
            t.editTobbinFields().tobbinExecutionStatus = QString::fromUtf8(status);
        };
    };
    restore({record(QStringLiteral("a"), task("succeeded")), record(QStringLiteral("b"), task("running")),
             record(QStringLiteral("c"),
                    [&](Todo &t) {
                        task("completed")(t);
                        t.status = TodoStatus::completed;
                    }),
             record(QStringLiteral("d"),
                    [](Todo &t) { t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("completed"); })});
    EXPECT_EQ(controller.listProgress({.isTobbinTask = true}), (TodoProgress{2, 3}));
    // "d" carries the status "completed" but is not flagged as a supervisor task, so that status
    // must not make it count as finished.
    EXPECT_EQ(controller.listProgress({.isTobbinTask = false}), (TodoProgress{0, 1}));
}

// Counted once per list (the primary list, blank meaning the default, and the further lists, trimmed)
// and kept up to date by every kind of edit: after each, it equals a fresh count of the same list.
TEST_F(TodoControllerTest, ProgressByListFollowsEveryEdit) {
    restore(twoLists());
    EXPECT_EQ(controller.progressByList(),
              (QHash<QString, TodoProgress>{{kDefaultCategoryId, {0, 1}}, {"w", {1, 2}}, {"h", {0, 1}}}));
    const auto fresh = [&] {
        TodoController other(clock);
        other.restore(controller.todos());
        return other.progressByList();
    };
    const Todo made = make("made", {.categoryId = "h", .categoryIds = {"x"}});
    // Asked for once before the edits start, so that counts are already in place and have to be
    // carried through the changes instead of being taken for the first time at the end.
    EXPECT_EQ(controller.progressByList(), fresh());
    // The edits build on each other and must keep this order: "archive" works only because "a" was
    // completed first, and the check on "x" below depends on "move" having taken `made` out of it.
    const QList<std::pair<const char *, std::function<void()>>> edits = {
        {"complete", [&] { controller.toggleCompleted(QStringLiteral("a")); }},
        {"move", [&] { controller.setCategoryId(made.id, "w"); }},
        {"delete", [&] { controller.deleteTodo(QStringLiteral("b")); }},
        {"archive", [&] { controller.archive(stored(record("a"))); }},
        {"back from the archive", [&] { controller.restoreFromColdArchive(record("old")); }},
        {"sweep", [&] { controller.coldArchiveDue(false, 0); }},
        {"reopen", [&] { controller.toggleCompleted(controller.todos().last().id); }},
    };
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        EXPECT_EQ(controller.progressByList(), fresh());
    }
    EXPECT_FALSE(controller.progressByList().contains("x"));  // its only todo left
}

// A list's view reads only that list's todos, from rows kept by list: after every kind of change
// it shows what a pass over every todo shows, in the same order.
TEST_F(TodoControllerTest, ListViewsFollowEveryEdit) {
    restore(twoLists() + QList<Todo>{record("tied", [](Todo &t) { t.categoryId = " w"; })});
    const auto views = [&](const TodoViewFilter &filter) {
        const TodoController::Views v = controller.viewsOf(filter);
        QStringList out;
        for (const Todo *t : v.open) out << t->id;
        out << "|";
        for (const Todo *t : v.completed) out << t->id;
        return out;
    };
    // Every todo tested, in view order (sortInViewOrder keeps ties in list order).
    const auto everyTodo = [&](const TodoViewFilter &filter) {
        QList<Todo> open, done;
        for (const Todo &t : controller.todos()) {
            if (controller.passesFilter(t, filter, false, clock->now())) open << t;
            if (controller.passesFilter(t, filter, true, clock->now())) done << t;
        }
        TodoController::sortInViewOrder(open);
        TodoController::sortInViewOrder(done);
        return ids(open) + QStringList{"|"} + ids(done);
    };
    const auto agree = [&] {
        for (const QString &list : {QStringLiteral("w"), QStringLiteral(" w "), QStringLiteral("h"),
                                    QStringLiteral("x"), kDefaultCategoryId, QString()}) {
            const TodoViewFilter filter{.categoryId = list};
            EXPECT_EQ(views(filter), everyTodo(filter)) << list.toStdString();
            // Cuts the reference at the separator, because `activeTodos` returns the open half
            // only.
            EXPECT_EQ(ids(controller.activeTodos(filter)), everyTodo(filter).mid(0, everyTodo(filter).indexOf("|")))
                << list.toStdString();
        }
    };
    // Compared before the first edit as well, so that the views have been read once and each later
    // change must update or discard what was kept.
    agree();
    EXPECT_EQ(views({.categoryId = "w"}), (QStringList{"a", "tied", "|", "b"}));
    const Todo made = make("made", {.categoryId = "h", .categoryIds = {"x"}});
    agree();
    const QList<std::pair<const char *, std::function<void()>>> edits = {
        {"create", [&] { make("second", {.categoryId = "x"}); }},
        {"complete", [&] { controller.toggleCompleted(QStringLiteral("a")); }},
        {"move", [&] { controller.setCategoryId(made.id, "w"); }},
        {"lists edited", [&] {
             // A fatal assertion inside a lambda returns only from that lambda. The loop goes on
             // and `agree` still runs for this edit.
             ASSERT_TRUE(controller.update(stored(made), {.title = "made", .categoryId = "x", .categoryIds = {"h"}}));
         }},
        {"importance", [&] {
             ASSERT_TRUE(controller.update(stored(made), {.title = "made", .categoryId = "x", .backgroundColorId = "4"}));
         }},
        {"reorder", [&] { controller.reorder(controller.activeTodos({.categoryId = "w"}), 0, 1); }},
        {"delete", [&] { controller.deleteTodo(QStringLiteral("b")); }},
        {"archive", [&] { controller.archive(stored(record("a"))); }},
        {"back from the archive", [&] { controller.restoreFromColdArchive(record("old")); }},
        {"stale copy back from the archive", [&] {
             // The old id is still in the list, so the row is replaced in place under a new id.
             // Its position stays the same while its id changes.
             controller.restoreFromColdArchive(stored(record("tied")));
         }},
        {"sweep", [&] { controller.coldArchiveDue(false, 0); }},
        {"reopen", [&] { controller.toggleCompleted(controller.todos().last().id); }},
        {"names become ids", [&] {
             controller.migrateCategoryReferences({TodoCategory{.id = "y", .name = "x"}});
         }},
        {"replaced by a sync", [&] {
             QList<Todo> merged = controller.todos().toList();
             merged.prepend(record("synced", [](Todo &t) { t.categoryId = "w"; }));
             merged.removeLast();
             controller.restore(merged);
         }},
        {"after the sync", [&] { make("third", {.categoryId = "w"}); }},
    };
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        agree();
    }
}

TEST_F(TodoControllerTest, ImportanceHelpers) {
    // Importance is the number held in the colour id. A named colour and no colour both read as
    // -1, and -1 is turned back into no colour, not into the text "-1".
    EXPECT_EQ(TodoController::importanceOf(QStringLiteral("4")), 4);
    EXPECT_EQ(TodoController::importanceOf(QStringLiteral("sage")), -1);
    EXPECT_EQ(TodoController::importanceOf(std::nullopt), -1);
    EXPECT_EQ(TodoController::backgroundColorIdForImportance(0), QStringLiteral("0"));
    EXPECT_EQ(TodoController::backgroundColorIdForImportance(-1), std::nullopt);
    const QList<Todo> list = {record("a", [](Todo &t) { t.backgroundColorId = QStringLiteral("2"); }), record("b")};
    // An empty list has no neighbour to take an importance from, so there is no value at all. That
    // differs from -1, which means that the neighbour has no importance.
    EXPECT_EQ(TodoController::importanceForInsertIndex({}, 0), std::nullopt);
    EXPECT_EQ(TodoController::importanceForInsertIndex(list, -3), 2);
    EXPECT_EQ(TodoController::importanceForInsertIndex(list, 1), -1);
    EXPECT_EQ(TodoController::importanceForInsertIndex(list, 2), -1);  // the length means the last
    EXPECT_EQ(TodoController::importanceForInsertIndex(list, 9), -1);
}

TEST_F(TodoControllerTest, ToggleCompletedKeepsFirstCompletion) {
    const Todo t = make(QStringLiteral("t"), {.subtasks = {{QStringLiteral("s1"), QStringLiteral("a"), false},
                                                           {QStringLiteral("s2"), QStringLiteral("b"), false}}});
    restore({stored(t).copyWith({.archivedAt = kStart()})});
    const Instant first = clock->now();
    controller.toggleCompleted(t);
    Todo done = stored(t);
    EXPECT_EQ(done.status, TodoStatus::completed);
    EXPECT_EQ(done.firstCompletedAt, first);
    EXPECT_EQ(done.completedSubtaskCount(), 2);
    EXPECT_FALSE(done.archivedAt);
    EXPECT_FALSE(controller.isNewBadgeVisible(done));

    clock->advanceSeconds(30);
    controller.toggleCompleted(t);
    const Todo reopened = stored(t);
    EXPECT_EQ(reopened.status, TodoStatus::pending);
    EXPECT_EQ(reopened.firstCompletedAt, first);
    EXPECT_EQ(reopened.completedSubtaskCount(), 2);
    clock->advanceSeconds(30);
    controller.toggleCompleted(t);
    EXPECT_EQ(stored(t).firstCompletedAt, first);
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(TodoControllerTest, CompletingAQueuedSupervisorTodoByHand) {
    QList<Todo> reported;
    QObject::connect(&controller, &TodoController::tobbinTaskCompleted, [&](const Todo &t) { reported << t; });
    restore({record(QStringLiteral("q"),
                    [](Todo &t) {
                        t.isTobbinTask = true;
                        t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("queued");
                        t.editTobbinFields().tobbinPaused = true;
                        t.editTobbinFields().tobbinResumeAvailable = true;
                        t.editTobbinFields().tobbinInterruptRequestedAt = kStart();
                        t.editTobbinFields().tobbinInterruptResult = QStringLiteral("interrupted");
                        t.editTobbinFields().tobbinSteerNote = QStringLiteral("note");
                    }),
             record(QStringLiteral("plain"))});
    controller.toggleCompleted(record(QStringLiteral("q")));
    const Todo q = controller.todoById(QStringLiteral("q")).value();
    // Completing by hand must also take the task out of the queue. Its execution is closed with a
    // fixed summary, and the pause, resume, interrupt and steering fields are cleared, since they
    // only have meaning for a run still to come or under way.
    EXPECT_EQ(q.tobbinExecutionStatus(), QStringLiteral("completed"));
    EXPECT_EQ(q.tobbinExecutionSummary(), TodoController::kQueuedCompletedByHandSummary);
    EXPECT_FALSE(q.tobbinPaused());
    EXPECT_FALSE(q.tobbinResumeAvailable());
    EXPECT_FALSE(q.tobbinInterruptRequestedAt());
    EXPECT_FALSE(q.tobbinInterruptResult());
    EXPECT_FALSE(q.tobbinSteerNote());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], q);

    // Reopening and completing a plain todo report nothing.
    controller.toggleCompleted(q);
    controller.toggleCompleted(record(QStringLiteral("plain")));
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(TodoControllerTest, SubtaskEdits) {
    const Todo t = make(QStringLiteral("t"), {.subtasks = {{QStringLiteral("s1"), QStringLiteral("a"), false}}});
    EXPECT_TRUE(controller.toggleSubtaskCompleted(t, QStringLiteral("s1")));
    EXPECT_TRUE(stored(t).subtasks[0].completed);
    EXPECT_EQ(stored(t).status, TodoStatus::pending);
    spy.clear();
    EXPECT_FALSE(controller.toggleSubtaskCompleted(t, QStringLiteral("nope")));
    EXPECT_EQ(spy.count(), 0);

    // Read before the call, because the ids of the new steps are built from this time and the
    // clock stands still meanwhile.
    const QString stamp = QString::number(clock->now().microsSinceEpoch());
    EXPECT_TRUE(controller.appendSubtasks(t, {QStringLiteral(" next "), QStringLiteral("  "), QStringLiteral("last")}));
    const Todo u = stored(t);
    ASSERT_EQ(u.subtasks.size(), 3);
    EXPECT_EQ(u.subtasks[1], (TodoSubtask{stamp + QStringLiteral("_0"), QStringLiteral("next"), false}));
    // The number is the position in the given list, not among the steps kept: the blank title at
    // position 1 is dropped, so the ids end in "_0" and "_2".
    EXPECT_EQ(u.subtasks[2].id, stamp + QStringLiteral("_2"));

    spy.clear();
    EXPECT_FALSE(controller.appendSubtasks(t, {chars(61)}));
    // One signal for the error key, while the steps stay as they were. The unknown step id above
    // changed neither and so sent none.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(controller.lastErrorKey(), QStringLiteral("todoSubtaskTitleTooLong"));
    EXPECT_EQ(stored(t), u);
}

// Text stored over its limit (synced, imported) is written back whole while an edit leaves it as
// it is; changed or added text is held to the limits.
TEST_F(TodoControllerTest, StoredTextOverTheLimitsSurvivesAnUpdate) {
    restore({record(QStringLiteral("long"), [](Todo &t) {
        t.title = chars(120);
        t.note = chars(400);
        t.subtasks = {{QStringLiteral("s"), chars(70), false}};
    })});
    const Todo t = stored(record(QStringLiteral("long")));
    const auto edit = [&](QString title, QString note, QList<TodoSubtask> steps) {
        return controller.update(
            t, {.title = title, .note = note, .subtasks = steps, .backgroundColorId = QStringLiteral("2")});
    };
    // The trailing blank is trimmed before the comparison with the stored title, so this counts as
    // unchanged text. The new colour shows that the rest of the edit is really written.
    EXPECT_TRUE(edit(chars(120) + QStringLiteral(" "), chars(400), t.subtasks.toList()));
    EXPECT_EQ(stored(t).title, chars(120));
    EXPECT_EQ(stored(t).note, chars(400));
    EXPECT_EQ(stored(t).subtasks, t.subtasks);
    EXPECT_EQ(stored(t).backgroundColorId, QStringLiteral("2"));

    // One character shorter but still over 100, so it is changed text and is refused. Shortening
    // helps only once the text is within its limit.
    EXPECT_FALSE(edit(chars(119), chars(400), t.subtasks.toList()));
    EXPECT_EQ(controller.lastErrorKey(), QStringLiteral("todoTitleTooLong"));
    EXPECT_FALSE(edit(chars(120), chars(399), t.subtasks.toList()));
    EXPECT_EQ(controller.lastErrorKey(), QStringLiteral("todoNoteTooLong"));
    // The same 70 characters as the stored step but under another id, so this is a new step and
    // the limit of 60 applies to it.
    EXPECT_FALSE(edit(chars(120), chars(400), {{QStringLiteral("other"), chars(70), false}}));
    EXPECT_EQ(controller.lastErrorKey(), QStringLiteral("todoSubtaskTitleTooLong"));
    // Appending tests only the added titles; the stored step of 70 characters does not stand in
    // the way.
    EXPECT_TRUE(controller.appendSubtasks(t, {QStringLiteral("next")}));
    EXPECT_FALSE(controller.appendSubtasks(t, {chars(61)}));
}

TEST_F(TodoControllerTest, MoveFlagAndDelete) {
    const Todo t = make(QStringLiteral("t"), {.categoryId = QStringLiteral("A"), .categoryIds = {QStringLiteral("B")}});
    controller.setCategoryId(t, QStringLiteral(" A "));
    EXPECT_EQ(stored(t).categoryId, QStringLiteral("A"));
    EXPECT_TRUE(stored(t).categoryIds.isEmpty());
    spy.clear();
    controller.setCategoryId(t, QStringLiteral("A"));  // already in that one list
    EXPECT_EQ(spy.count(), 0);
    controller.setCategoryId(t, QStringLiteral(""));
    EXPECT_EQ(stored(t).categoryId, kDefaultCategoryId);

    controller.setTobbinTask(t, false);  // even when unchanged
    EXPECT_EQ(spy.count(), 2);

    // Empties the collected ids, so that the check below sees what the deletion alone adds.
    controller.takeDirtyIds();
    clock->advanceSeconds(1);
    controller.deleteTodo(t);
    const Todo d = stored(t);
    EXPECT_EQ(d.deletedAt, clock->now());
    EXPECT_EQ(d.updatedAt, clock->now());
    EXPECT_EQ(controller.takeDirtyIds(), QStringList{t.id});
    clock->advanceSeconds(1);
    controller.deleteTodo(t);
    // Deleting a second time stamps the tombstone again with the later time.
    EXPECT_EQ(stored(t).deletedAt, clock->now());
}

// A drop lands the todo where it was let go, with the importance of the todo that will follow it;
// only the todos whose place value must change are written, each keeping its own time (a
// millisecond on, for sync), so that no todo reads as new or just edited.
TEST_F(TodoControllerTest, ReorderRules) {
    auto withColour = [](const char *id, std::optional<QString> colour, int order) {
        return record(QString::fromUtf8(id), [&](Todo &t) {
            t.backgroundColorId = colour;
            t.sortOrder = order;
            t.updatedAt = kStart();  // just edited: each shows "new"
        });
    };
    const QList<Todo> shown = {withColour("a", QStringLiteral("3"), 0), withColour("b", QStringLiteral("3"), 1),
                               withColour("c", std::nullopt, 2), withColour("d", QStringLiteral("sage"), 3)};
    struct Case {
        const char *name;
        qsizetype from, to;
        QStringList order;  // empty: nothing happens
        QString moved;
        std::optional<QString> colour;  // of the moved todo afterwards
        QStringList written;
    };
    // In the first real move "a" lands before "d", whose named colour has no importance, so "a"
    // loses its 3; it takes place 3 and "d" moves to 4. When "d" goes before "c" nothing else
    // needs writing, because "b" before it has importance 3 and is already kept apart by that.
    const QList<Case> cases = {
        {"same index", 1, 1, {}, {}, {}, {}},
        {"from outside", -1, 2, {}, {}, {}, {}},
        {"to outside", 0, 4, {}, {}, {}, {}},
        // No free value between c (2) and d (3): d moves up one.
        {"onto a slot without importance", 0, 2, {"b", "c", "a", "d"}, "a", std::nullopt, {"a", "d"}},
        {"onto importance 3", 2, 0, {"c", "a", "b", "d"}, "c", QStringLiteral("3"), {"c"}},
        {"named colour keeps its colour beside none", 3, 2, {"a", "b", "d", "c"}, "d", QStringLiteral("sage"), {"d"}},
        {"same importance keeps the colour", 1, 0, {"b", "a", "c", "d"}, "b", QStringLiteral("3"), {"b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore(shown);
        clock->advanceSeconds(1);
        controller.reorder(shown, c.from, c.to);
        if (c.order.isEmpty()) {
            EXPECT_EQ(spy.count(), 0);
            // A refused move leaves the list equal in all fields, times and place values included,
            // and leaves nothing to save.
            EXPECT_EQ(controller.todos(), shown);
            EXPECT_TRUE(controller.dirtyIds().isEmpty());
            continue;
        }
        EXPECT_EQ(spy.count(), 1);
        QStringList written = controller.dirtyIds();
        written.sort();
        EXPECT_EQ(written, c.written);
        QList<Todo> after;
        // Read back by id in the order shown before the move and sorted afterwards, so the result
        // rests on the stored values and not on where the rows happen to stand.
        for (const Todo &t : shown) after.append(controller.todoById(t.id).value());
        TodoController::sortInViewOrder(after);
        QStringList order;
        for (const Todo &t : after) order.append(t.id);
        EXPECT_EQ(order, c.order);
        for (const Todo &t : after) {
            const Todo &was = *std::find_if(shown.cbegin(), shown.cend(), [&](const Todo &s) { return s.id == t.id; });
            EXPECT_EQ(t.updatedAt, c.written.contains(t.id) ? was.updatedAt.addMicros(1000) : was.updatedAt)
                << t.id.toStdString();
            if (t.id == c.moved) EXPECT_EQ(t.backgroundColorId, c.colour);
            // Only the moved todo's badge is dismissed; the others read as they did.
            EXPECT_EQ(controller.isNewBadgeVisible(t), t.id != c.moved) << t.id.toStdString();
        }
    }
}

// The fewest todos change: the moved one takes a free value between its new neighbours; with none
// free, the shorter run of neighbours on one side moves one step. A list that does not read in
// order by itself is numbered through, as the screen shows it.
TEST_F(TodoControllerTest, ReorderWritesOnlyTheTodosWhosePlaceMustChange) {
    struct Case {
        const char *name;
        QList<int> orders;  // the shown todos' sortOrder, in the order shown ("t0", "t1", ...)
        qsizetype from, to;
        QHash<QString, int> written;
    };
    const QList<int> dense = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Moving t2 to 5 puts it between t5 and t6 with no value free. Stepping t3 to t5 down touches
    // three neighbours, stepping t6 to t9 up would touch four, so the left run moves. Among ties,
    // t0 needs 6 and t3 needs 7 to come after t1 and t2. In the last case the new order t1, t0,
    // t2, t3 is numbered 0 to 3, and t2 already has 2.
    const Case cases[] = {
        {"top to the end", dense, 0, 9, {{"t0", 10}}},
        {"end to the top", dense, 9, 0, {{"t9", -1}}},
        {"into the middle: the shorter run moves", dense, 2, 5, {{"t2", 5}, {"t5", 4}, {"t4", 3}, {"t3", 2}}},
        {"into the middle, nearer the end", dense, 1, 7, {{"t1", 8}, {"t8", 9}, {"t9", 10}}},
        {"a free value between", {0, 10, 20, 30}, 3, 1, {{"t3", 5}}},
        {"ties are parted", {0, 5, 5, 5}, 0, 2, {{"t0", 6}, {"t3", 7}}},
        {"out of order as shown: numbered through", {3, 1, 2, 0}, 0, 1, {{"t1", 0}, {"t0", 1}, {"t3", 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Todo> shown;
        for (qsizetype i = 0; i < c.orders.size(); ++i)
            shown.append(record(QStringLiteral("t%1").arg(i), [&](Todo &t) {
                t.sortOrder = c.orders[i];
                t.createdAt = t.createdAt.addMicros(i);
            }));
        restore(shown);
        controller.reorder(shown, c.from, c.to);
        QHash<QString, int> written;
        for (const QString &id : controller.dirtyIds()) written.insert(id, int(controller.todoById(id)->sortOrder));
        EXPECT_EQ(written, c.written);
        QList<Todo> after = controller.todos().toList();
        TodoController::sortInViewOrder(after);
        QStringList order, expected;
        for (const Todo &t : after) order.append(t.id);
        for (const Todo &t : shown) expected.append(t.id);
        // The same move on a plain list of ids gives the expected order: take out at `from`, put
        // in at `to`.
        expected.move(c.from, c.to);
        EXPECT_EQ(order, expected);
    }
}

TEST_F(TodoControllerTest, ReorderIntoGroup) {
    const Todo a = record("a", [](Todo &t) { t.backgroundColorId = QStringLiteral("4"); });
    const Todo b = record("b", [](Todo &t) { t.groupId = QStringLiteral("group_x"); });
    const Todo other = record("other");
    restore({a, b, other});
    controller.reorderIntoGroup(b, {}, QStringLiteral("group_y"));
    controller.reorderIntoGroup(b, {a, other}, QStringLiteral("group_y"));
    EXPECT_EQ(spy.count(), 0);

    // b dropped in front of a (importance 4) in the default group.
    controller.reorderIntoGroup(b, {b, a}, QStringLiteral(" group_default "));
    EXPECT_EQ(spy.count(), 1);
    Todo nb = controller.todoById("b").value();
    // The default group is stored as no group, as on creation, and its name is trimmed before that
    // is decided.
    EXPECT_FALSE(nb.groupId);
    EXPECT_EQ(nb.backgroundColorId, QStringLiteral("4"));
    EXPECT_TRUE(TodoController::precedesInView(nb, controller.todoById("a").value()));
    EXPECT_EQ(controller.dirtyIds(), QStringList{"b"});  // a keeps its place value
    EXPECT_EQ(nb.updatedAt, b.updatedAt.addMicros(1000));

    // a dropped last into a user group beside b: importance stays 4 (b has 4 now).
    controller.reorderIntoGroup(a, {nb, controller.todoById("a").value()}, QStringLiteral(" group_z "));
    EXPECT_EQ(controller.todoById("a")->groupId, QStringLiteral("group_z"));
    EXPECT_EQ(controller.todoById("a")->backgroundColorId, QStringLiteral("4"));
    EXPECT_EQ(controller.todoById("other")->sortOrder, 0);  // not in the group's list
}

TEST_F(TodoControllerTest, ClearGroupIdAndMigrateReferences) {
    restore({record("a", [](Todo &t) { t.groupId = QStringLiteral("g1"); }),
             record("b",
                    [](Todo &t) {
                        t.groupId = QStringLiteral("g1");
                        t.deletedAt = kStart();
                    }),
             record("c", [](Todo &t) { t.groupId = QStringLiteral("g2"); })});
    controller.clearGroupId(QStringLiteral("group_default"));
    controller.clearGroupId(QStringLiteral("  "));
    controller.clearGroupId(QStringLiteral("nothing"));
    EXPECT_EQ(spy.count(), 0);
    controller.clearGroupId(QStringLiteral(" g1 "));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(controller.todoById("a")->groupId);
    EXPECT_FALSE(controller.todoById("b")->groupId);
    EXPECT_EQ(controller.todoById("c")->groupId, QStringLiteral("g2"));
    EXPECT_EQ(controller.takeDirtyIds(), (QStringList{"a", "b"}));

    const QList<TodoCategory> lists = {TodoCategory{.id = QStringLiteral("id_work"), .name = QStringLiteral("Work")},
                                       TodoCategory{.id = QStringLiteral("id_home"), .name = QStringLiteral("Home")},
                                       TodoCategory{.id = QStringLiteral("id_home2"), .name = QStringLiteral("Home")}};
    const Todo byName = record("n", [](Todo &t) {
        t.categoryId = QStringLiteral("Work");
        // "Work" becomes "id_work", "Home" becomes the id of the later of the two lists with that
        // name, "id_home2", and "id_work" is already an id and now a repeat. Three entries end as
        // two.
        t.categoryIds = {QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("id_work")};
    });
    restore({byName, record("ok", [](Todo &t) { t.categoryId = QStringLiteral("id_home"); })});
    EXPECT_TRUE(controller.migrateCategoryReferences(lists));
    EXPECT_EQ(spy.count(), 1);
    const Todo n = controller.todoById("n").value();
    EXPECT_EQ(n.categoryId, QStringLiteral("id_work"));
    EXPECT_EQ(n.categoryIds, (QStringList{"id_work", "id_home2"}));
    EXPECT_EQ(n.updatedAt, byName.updatedAt);
    EXPECT_EQ(controller.dirtyIds(), QStringList{"n"});
    // A second run finds only ids and reports that nothing changed, so the conversion can be
    // repeated without causing new writes.
    EXPECT_FALSE(controller.migrateCategoryReferences(lists));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(TodoControllerTest, NewBadge) {
    const Todo t = make(QStringLiteral("t"));
    EXPECT_TRUE(controller.isNewBadgeVisible(t));
    controller.clearNewBadge(t);
    EXPECT_FALSE(controller.isNewBadgeVisible(t));
    controller.clearNewBadge(t);
    EXPECT_EQ(spy.count(), 2);  // create + the first dismissal
    // A sync-like change of updatedAt brings the badge back; it fades 60 s later.
    clock->advanceSeconds(1);
    restore({t.copyWith({.updatedAt = clock->now()})});
    EXPECT_TRUE(controller.isNewBadgeVisible(controller.todos()[0]));
    clock->advanceSeconds(61);
    EXPECT_FALSE(controller.isNewBadgeVisible(controller.todos()[0]));
}

TEST_F(TodoControllerTest, ArchiveQueuesTheTodoAndItsServerDelete) {
    const Todo open = make(QStringLiteral("open"));
    EXPECT_FALSE(controller.archive(open));
    const Todo done = make(QStringLiteral("done"), {.reminderAt = kStart()});
    controller.toggleCompleted(done);
    spy.clear();
    // `done` still says pending, as it was copied before the toggle. What counts is the stored
    // status.
    const auto archived = controller.archive(done);
    ASSERT_TRUE(archived);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(archived->status, TodoStatus::archived);
    EXPECT_EQ(archived->archivedAt, clock->now());
    EXPECT_FALSE(archived->reminderAt);
    EXPECT_FALSE(controller.todoById(done.id));
    EXPECT_EQ(controller.dirtyIds(), QStringList{open.id});
    EXPECT_EQ(controller.takePendingRemoteDeleteIds(), QStringList{done.id});
    EXPECT_EQ(controller.takeColdArchiveQueue(), QList<Todo>{*archived});
    // Each `take` call hands over what was collected and empties it, so the caller must deal with
    // the result: a second call returns nothing.
    EXPECT_TRUE(controller.takeColdArchiveQueue().isEmpty());
    EXPECT_EQ(controller.takeDirtyIds(), QStringList{open.id});
    EXPECT_TRUE(controller.takeDirtyIds().isEmpty());

    // Without notifying, at a given time.
    const Todo later = make(QStringLiteral("later"));
    controller.toggleCompleted(later);
    spy.clear();
    const Instant when = kStart().addSeconds(-99);
    // The given time replaces the clock's, and the last argument turns the signal off.
    EXPECT_EQ(controller.archive(later, when, false)->archivedAt, when);
    EXPECT_EQ(spy.count(), 0);
    // A deleted completed todo cannot be archived.
    restore({record("dead", [](Todo &t) {
        t.status = TodoStatus::completed;
        t.deletedAt = kStart();
    })});
    EXPECT_FALSE(controller.archive(record("dead")));
}

TEST_F(TodoControllerTest, ColdArchiveSweepRespectsTheCapacity) {
    // Completing stamps the change too.
    auto completedAt = [](Todo &t, const Instant &at) {
        t.status = TodoStatus::completed;
        t.firstCompletedAt = at;
        t.updatedAt = at;
    };
    // Exactly seven days old, which is already due. "young" is one minute short of that and stays.
    auto due = [&](Todo &t) { completedAt(t, kStart().addSeconds(-7 * 24 * 3600)); };
    QList<Todo> todos;
    for (int i = 0; i < 4; ++i) todos << record(QStringLiteral("due%1").arg(i), due);
    todos << record("young", [&](Todo &t) { completedAt(t, kStart().addSeconds(-7 * 24 * 3600 + 60)); });
    todos << record("busy", [&](Todo &t) {
        // Old enough, but its task is still running, so the sweep must leave it alone.
        due(t);
        t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("running");
    });
    todos << record("arch", [](Todo &t) { t.status = TodoStatus::archived; });

    struct Case {
        bool autoOn;
        qsizetype already;
        QStringList archived;
    };
    // The sweep fills the archive up to 20000: with 19998 there it takes the first two in list
    // order and leaves even "arch" behind. Starting from 25000 the room would be negative and must
    // count as none.
    for (const Case &c : QList<Case>{{true, 0, {"due0", "due1", "due2", "due3", "arch"}},
                                     {false, 0, {"arch"}},
                                     {true, 19998, {"due0", "due1"}},
                                     {true, 20000, {}},
                                     {true, 25000, {}}}) {
        SCOPED_TRACE(c.already);
        restore(todos);
        const QList<Todo> moved = controller.coldArchiveDue(c.autoOn, c.already);
        EXPECT_EQ(ids(moved), c.archived);
        // A sweep that takes nothing sends no signal, so running it regularly does not make the
        // screens redraw.
        EXPECT_EQ(spy.count(), c.archived.isEmpty() ? 0 : 1);
        EXPECT_EQ(controller.todos().size(), todos.size() - c.archived.size());
        EXPECT_EQ(controller.pendingRemoteDeleteIds(), c.archived);
        EXPECT_EQ(ids(controller.takeColdArchiveQueue()), c.archived);
    }
    // The limit belongs to the sweep: archiving by hand still works with a full archive.
    restore(todos);
    EXPECT_TRUE(controller.coldArchiveDue(true, 20000).isEmpty());
    EXPECT_TRUE(controller.archive(todos.first()));
}

TEST_F(TodoControllerTest, RestoredArchiveTodoGetsANewIdSoItSyncsAgain) {
    const Todo t = make(QStringLiteral("t"), {.reminderAt = kStart()});
    const Todo neverDone = make(QStringLiteral("never"));
    controller.toggleCompleted(t);
    const Todo archived = *controller.archive(t);
    controller.takeDirtyIds();
    controller.takePendingRemoteDeleteIds();  // the root queued the server delete

    // The new id comes from the clock, so time has to pass before it can differ from the old one
    // in a way the test can state.
    clock->advanceSeconds(10);
    spy.clear();
    const Todo back = controller.restoreFromColdArchive(archived);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_NE(back.id, t.id);
    EXPECT_EQ(back.id, QString::number(clock->now().microsSinceEpoch()));
    EXPECT_EQ(back.status, TodoStatus::completed);
    EXPECT_FALSE(back.archivedAt);
    EXPECT_FALSE(back.reminderAt);
    EXPECT_EQ(back.title, t.title);
    EXPECT_EQ(back.createdAt, t.createdAt);
    EXPECT_EQ(back.firstCompletedAt, archived.firstCompletedAt);
    EXPECT_EQ(controller.todos().last(), back);
    EXPECT_EQ(controller.takeDirtyIds(), QStringList{back.id});
    EXPECT_TRUE(controller.takePendingRemoteDeleteIds().isEmpty());
    // Its stamp is fresh, so the badge would show without being dismissed as part of the return.
    EXPECT_FALSE(controller.isNewBadgeVisible(back));

    // Never completed: back as pending.
    restore({});
    const Todo fromArchive =
        neverDone.copyWith({.status = TodoStatus::archived, .archivedAt = kStart(), .deletedAt = kStart()});
    const Todo pending = controller.restoreFromColdArchive(fromArchive);
    EXPECT_EQ(pending.status, TodoStatus::pending);
    EXPECT_FALSE(pending.deletedAt);

    // A stale copy under the old id is replaced in place and its record deleted on the server.
    restore({record("x"), record("old")});
    const Todo replaced =
        controller.restoreFromColdArchive(record("old", [](Todo &t) { t.status = TodoStatus::archived; }));
    EXPECT_EQ(ids(controller.todos().toList()), (QStringList{"x", replaced.id}));
    EXPECT_FALSE(controller.todoById("old"));
    EXPECT_EQ(controller.dirtyIds(), QStringList{replaced.id});
    EXPECT_EQ(controller.pendingRemoteDeleteIds(), QStringList{"old"});
}

// A todo brought back from the archive stays a week from its return, though it was completed long
// before; its first completion keeps its day.
TEST_F(TodoControllerTest, ARestoredTodoStaysAWeekBeforeTheSweepTakesItAgain) {
    const Instant completed = kStart().addSeconds(-30 * 24 * 3600);
    const Todo archived = record("old", [&](Todo &t) {
        t.status = TodoStatus::archived;
        t.firstCompletedAt = completed;
        t.updatedAt = completed;
        t.archivedAt = completed.addSeconds(7 * 24 * 3600);
    });
    const Todo back = controller.restoreFromColdArchive(archived);
    EXPECT_EQ(back.firstCompletedAt, archived.firstCompletedAt);
    EXPECT_TRUE(controller.coldArchiveDue(true, 0).isEmpty());
    clock->advanceSeconds(7 * 24 * 3600 - 1);
    EXPECT_TRUE(controller.coldArchiveDue(true, 0).isEmpty());
    clock->advanceSeconds(1);
    EXPECT_EQ(ids(controller.coldArchiveDue(true, 0)), QStringList{back.id});
    EXPECT_FALSE(controller.todoById(back.id));
}

TEST_F(TodoControllerTest, RestoreReplacesTheListAndForgetsCollectedIds) {
    const Todo t = make(QStringLiteral("t"));
    controller.toggleCompleted(t);
    controller.archive(t);
    make(QStringLiteral("u"));
    controller.setCategoryId(t, QStringLiteral("x"));  // gone: nothing
    // Fills the last of the collections the restore has to forget: a dirty id, next to the pending
    // server deletion and the archive queue filled above.
    controller.markDirty({QStringLiteral("m")});
    spy.clear();
    controller.restore({record("r")});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(controller.dirtyIds().isEmpty());
    EXPECT_TRUE(controller.pendingRemoteDeleteIds().isEmpty());
    EXPECT_TRUE(controller.takeColdArchiveQueue().isEmpty());
    controller.markDirty({QStringLiteral("r"), QStringLiteral("r")});
    // Marking ids as dirty is bookkeeping and sends no signal; a repeated id is kept once.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(controller.takeDirtyIds(), QStringList{"r"});
}

// The id index is rebuilt, grown and kept up to date across creates, restores with repeated ids,
// deletes and re-identified todos: every look-up agrees with a scan of the list.
TEST_F(TodoControllerTest, LookUpsAgreeWithTheListAcrossEveryChange) {
    // Uses a plain search from the front as the reference, so for repeated ids the first row is
    // the right answer. Ids that are not in the list must be missing from both.
    const auto agrees = [&](const QStringList &asked) {
        const QList<Todo> all = controller.todos().toList();
        for (const QString &id : asked) {
            const auto it = std::find_if(all.cbegin(), all.cend(), [&](const Todo &t) { return t.id == id; });
            const auto found = controller.todoById(id);
            EXPECT_EQ(found.has_value(), it != all.cend()) << id.toStdString();
            if (found && it != all.cend()) {
                EXPECT_EQ(*found, *it) << id.toStdString();
            }
        }
    };
    // Repeated ids: the first row answers.
    restore({record("a"), record("b", [](Todo &t) { t.title = QStringLiteral("first b"); }), record("b")});
    EXPECT_EQ(controller.todoById("b")->title, QStringLiteral("first b"));
    QStringList made;
    for (int i = 0; i < 40; ++i) made << make(QStringLiteral("n%1").arg(i)).id;  // grows past every capacity
    agrees(made + QStringList{"a", "b", "missing", ""});
    controller.deleteTodo(*controller.todoById(made[3]));
    controller.deleteTodo(*controller.todoById("a"));
    controller.toggleCompleted(*controller.todoById(made[5]));
    EXPECT_TRUE(controller.archive(*controller.todoById(made[5])));  // leaves the list
    agrees(made + QStringList{"a", "b"});
    restore({record("old")});
    const Todo replaced =
        controller.restoreFromColdArchive(record("old", [](Todo &t) { t.status = TodoStatus::archived; }));
    agrees({"old", replaced.id});
    EXPECT_TRUE(controller.todoById(replaced.id));
}

TEST_F(TodoControllerTest, OperationsOnAMissingTodoDoNothing) {
    make(QStringLiteral("t"));
    controller.update(controller.todos()[0], {.title = QString()});  // leaves an error key
    spy.clear();
    controller.takeDirtyIds();
    const Todo ghost = record("ghost", [](Todo &t) { t.status = TodoStatus::completed; });
    controller.toggleCompleted(ghost);
    EXPECT_FALSE(controller.toggleSubtaskCompleted(ghost, "s"));
    EXPECT_FALSE(controller.appendSubtasks(ghost, {"a"}));
    controller.setCategoryId(ghost, "L");
    controller.setTobbinTask(ghost, true);
    controller.deleteTodo(ghost);
    controller.clearNewBadge(ghost);
    EXPECT_FALSE(controller.archive(ghost));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(controller.dirtyIds().isEmpty());
    EXPECT_EQ(controller.lastErrorKey(), QStringLiteral("todoTitleTooLong"));
    EXPECT_EQ(controller.todos().size(), 1);
}

TEST_F(TodoControllerTest, ExposesItsStateToQml) {
    controller.create({.title = QString()});
    EXPECT_EQ(controller.property("lastErrorKey").toString(), QStringLiteral("todoTitleTooLong"));
    make(QStringLiteral("ok"));
    // No error reads as an empty string when asked for as text, so a screen can test for empty
    // text.
    EXPECT_EQ(controller.property("lastErrorKey").toString(), QString());
    EXPECT_EQ(controller.property("todoCount").toInt(), 1);
}

// Screens follow the row signals: each edit names the one todo it changed, before `changed`;
// edits of many todos ask for a re-read, and a refused edit names none.
TEST_F(TodoControllerTest, RowSignalsNameWhatChanged) {
    // Restored before the row signals are connected, so the reset it causes is not logged.
    restore({record(QStringLiteral("a")), record(QStringLiteral("b")),
             record(QStringLiteral("done"), [](Todo &t) { t.status = TodoStatus::completed; })});
    QStringList events;
    const auto log = [&](const char *kind) {
        // Notes how many `changed` signals had arrived when the row signal came. "after 0"
        // therefore proves that the row signal was sent first.
        return [&events, kind, this](const QString &id) {
            events << QStringLiteral("%1 %2 after %3").arg(QLatin1String(kind), id).arg(spy.count());
        };
    };
    QObject::connect(&controller, &TodoController::todoInserted, log("inserted"));
    QObject::connect(&controller, &TodoController::todoUpdated, log("updated"));
    QObject::connect(&controller, &TodoController::todoRemoved, log("removed"));
    QObject::connect(&controller, &TodoController::todosReset, [&] { events << QStringLiteral("reset"); });
    const auto expectOne = [&](const std::function<void()> &edit, const QString &event) {
        events.clear();
        spy.clear();
        edit();
        EXPECT_EQ(events, event.isEmpty() ? QStringList() : QStringList{event});
        // One `changed` per edit, a refused one included: no row is named then, but the error key
        // is new.
        EXPECT_EQ(spy.count(), 1) << event.toStdString();
    };
    const Todo a = record(QStringLiteral("a")), b = record(QStringLiteral("b"));
    expectOne([&] { controller.reorder(controller.activeTodos(), 0, 1); }, QStringLiteral("reset"));
    expectOne([&] { controller.toggleCompleted(a); }, QStringLiteral("updated a after 0"));
    expectOne([&] { controller.update(b, {.title = QStringLiteral("B")}); }, QStringLiteral("updated b after 0"));
    expectOne([&] { controller.update(b, {.title = QString()}); }, QString());  // refused
    expectOne([&] { controller.create({.title = QString()}); }, QString());    // refused
    expectOne([&] { controller.setTobbinTask(b, true); }, QStringLiteral("updated b after 0"));
    expectOne([&] { controller.requeueTobbinTodo(b, false); }, QStringLiteral("updated b after 0"));
    expectOne([&] { controller.deleteTodo(b); }, QStringLiteral("removed b after 0"));
    expectOne([&] { controller.archive(record(QStringLiteral("done"))); }, QStringLiteral("removed done after 0"));
    // Worked out before the call from the clock that the controller will use for the id.
    const QString created = QString::number(clock->now().microsSinceEpoch());
    expectOne([&] { controller.create({.title = QStringLiteral("c")}); }, QStringLiteral("inserted %1 after 0").arg(created));
    expectOne([&] { controller.restore({record(QStringLiteral("x"))}); }, QStringLiteral("reset"));
}

// A todo stamped later than the clock reads (the clock set back, or another device's clock ahead):
// every edit stamps it one microsecond after that time, so the edit still wins its sync, and the
// edits that hide the badge hide it at the time they wrote.
TEST_F(TodoControllerTest, EveryEditStampsAfterTheTimeTheTodoCarries) {
    const Instant ahead = kStart().addSeconds(30);  // within the badge's minute
    // Carries what the edits below need to have an effect: a step to tick, a group to clear, a
    // running task to interrupt and a worker to move it away from.
    const Todo t = record("t", [&](Todo &r) {
        r.updatedAt = ahead;
        r.subtasks = QList<TodoSubtask>{{QStringLiteral("s"), QStringLiteral("Step"), false}};
        r.groupId = QStringLiteral("g");
        r.isTobbinTask = true;
        r.editTobbinFields().tobbinExecutionStatus = QStringLiteral("running");
        r.editTobbinFields().tobbinTargetWorkerId = QStringLiteral("w");
    });
    const Todo other = record("o", [&](Todo &r) { r.updatedAt = ahead; });
    struct Case {
        const char *name;
        std::function<void()> edit;
        bool hidesBadge;
        // A move alone keeps the todo's own time a millisecond on, which is also after it.
        qint64 aheadByMicros = 1;
    };
    // Only the edits marked true have their badge checked; for the others the flag makes no
    // statement. The move into a group overrides the expected step with 1000 microseconds.
    const QList<Case> cases = {
        {"update", [&] { controller.update(t, {.title = QStringLiteral("New")}); }, false},
        {"complete", [&] { controller.toggleCompleted(t); }, true},
        {"step", [&] { controller.toggleSubtaskCompleted(t, QStringLiteral("s")); }, true},
        {"append steps", [&] { controller.appendSubtasks(t, {QStringLiteral("More")}); }, false},
        {"move to a list", [&] { controller.setCategoryId(t, QStringLiteral("L")); }, true},
        {"supervisor flag", [&] { controller.setTobbinTask(t, false); }, true},
        {"delete", [&] { controller.deleteTodo(t); }, true},
        {"into a group", [&] { controller.reorderIntoGroup(t, {other, t}, QStringLiteral("h")); }, true, 1000},
        {"group removed", [&] { controller.clearGroupId(QStringLiteral("g")); }, false},
        {"execution step", [&] { controller.setExecutionState("t", QStringLiteral("failed"), QStringLiteral("x")); },
         false},
        {"interrupt", [&] { controller.requestTobbinInterrupt(t); }, false},
        {"reassign", [&] { controller.reassignTobbinWorker(t, "codex", "d", "w2", "Other"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the same stored time, since an earlier edit would have moved
        // it on.
        restore({t, other});
        c.edit();
        const Todo after = controller.todoById("t").value();
        EXPECT_EQ(after.updatedAt, ahead.addMicros(c.aheadByMicros));
        if (c.hidesBadge) {
            // The stamp lies 30 seconds ahead of the clock. A dismissal noted at the clock's time
            // would be older than the edit, and the badge would come straight back.
            EXPECT_FALSE(controller.isNewBadgeVisible(after));
        }
    }
    // Moved away from the todos it replaced, an archived copy and a restored one are stamped alike.
    restore({record("done", [&](Todo &r) {
        r.status = TodoStatus::completed;
        r.updatedAt = ahead;
    })});
    const Todo archived = controller.archive(controller.todoById("done").value()).value();
    EXPECT_EQ(archived.updatedAt, ahead.addMicros(1));
    // The archive time is the clock's own; only updatedAt is pushed ahead to win the sync.
    EXPECT_EQ(archived.archivedAt, clock->now());
    EXPECT_EQ(controller.restoreFromColdArchive(archived).updatedAt, ahead.addMicros(2));
    // A clock past the stored time stamps its own time.
    restore({t});
    clock->set(ahead.addSeconds(5));
    controller.update(t, {.title = QStringLiteral("Later")});
    EXPECT_EQ(controller.todoById("t")->updatedAt, clock->now());
}

// Completions held while a card runs: applied once, only while their card still holds them and the
// todo is still open; a completed todo is never reopened by them.
TEST_F(TodoControllerTest, HeldCompletionsApplyOnlyWhileTheirCardHoldsThem) {
    restore({record("held"), record("released"), record("gone"),
             record("done", [](Todo &t) { t.status = TodoStatus::completed; }),
             record("deleted", [](Todo &t) { t.deletedAt = kStart(); })});
    QObject card, other;
    // Owned by a pointer so that this card can be destroyed in the middle of the test while it
    // still holds a completion.
    auto goneCard = std::make_unique<QObject>();
    for (const char *id : {"held", "released", "done", "deleted"}) controller.holdCompletion(id, &card);
    controller.holdCompletion("gone", goneCard.get());
    controller.releaseCompletion("released", &card);
    controller.releaseCompletion("held", &other);  // another card's release leaves this hold
    // Destroying the card must drop its hold, just as releasing it would.
    goneCard.reset();
    controller.applyHeldCompletions();
    EXPECT_EQ(controller.todoById("held")->status, TodoStatus::completed);
    for (const char *id : {"released", "gone"}) EXPECT_EQ(controller.todoById(id)->status, TodoStatus::pending) << id;
    EXPECT_EQ(controller.todoById("done")->status, TodoStatus::completed);
    EXPECT_EQ(controller.todoById("deleted")->status, TodoStatus::pending);
    // Only "held" was written. "done" was held as well, but it was already completed, and a plain
    // toggle would have reopened it.
    EXPECT_EQ(controller.dirtyIds(), QStringList{"held"});
    controller.toggleCompleted(controller.todoById("held").value());  // reopened by hand
    // The hold was used up by the first call, so a second one must not complete again what the
    // user has reopened.
    controller.applyHeldCompletions();
    EXPECT_EQ(controller.todoById("held")->status, TodoStatus::pending);
}
