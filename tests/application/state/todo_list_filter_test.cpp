#include "application/state/todo_list_filter.h"

#include "application/state/todo_controller.h"
#include "core/clock.h"

#include <gtest/gtest.h>

namespace todo_list_filter_test {

namespace {

Instant kNow() { return Instant::fromLocalFields(2025, 3, 10, 9, 0, 0); }

TodoCategory list(const QString &id, const QString &name, bool locked = false) {
    TodoCategory out;
    out.id = id;
    out.name = name;
    // The hash alone hides nothing here; the separate set of locked ids does. In the "supervisor,
    // unlocked" row the list keeps its hash, the set is empty, and "secret" shows.
    if (locked) out.passwordHash = QStringLiteral("hash");
    return out;
}

// One todo for each way a page can take or leave it: `flags` are t (supervisor), d (planned
// today), i (importance 5), c (completed).
Todo todo(const QString &id, const QString &listId, const QStringList &moreLists, const QString &flags) {
    Todo t;
    t.id = id;
    t.title = id;
    t.categoryId = listId;
    t.categoryIds = moreLists;
    t.createdAt = kNow().addSeconds(-3600);
    t.updatedAt = t.createdAt;
    t.isTobbinTask = flags.contains(u't');
    if (flags.contains(u'd')) t.plannedDate = kNow();
    if (flags.contains(u'i')) t.backgroundColorId = QStringLiteral("5");
    if (flags.contains(u'c')) {
        t.status = TodoStatus::completed;
        t.firstCompletedAt = kNow();
    }
    return t;
}

QStringList idsOf(const QList<Todo> &todos) {
    QStringList out;
    for (const Todo &t : todos) out.append(t.id);
    out.sort();
    return out;
}

}  // namespace

// Every kind of target against one set of todos, as the controller's view queries answer it:
// locked private lists stay out of every target but their own list, Other is what lies outside
// the lists it is given (the pages give every list, the home figures the named ones).
TEST(TodoListFilter, EachTargetShowsWhatItsPageShows) {
    TodoController controller(std::make_shared<FakeClock>(kNow()));
    // "gone" names a list that is never passed in. "unknownPlusWork" has that same list first but
    // also "work", which is enough to keep it out of Other.
    controller.restore({
        todo("work", "work", {}, "tdi"),
        todo("workDone", "work", {}, "tdic"),
        todo("plain", "work", {}, ""),
        todo("secret", "secret", {}, "tdi"),
        todo("both", "work", {"secret"}, "d"),
        todo("gone", "gone", {}, "tdi"),
        todo("unnamed", "unnamed", {}, ""),
        todo("unknownPlusWork", "gone", {"work"}, ""),
    });
    const QList<TodoCategory> lists = {list("work", "Work"), list("secret", "Secret", true), list("unnamed", " ")};
    const QList<TodoCategory> named = {list("work", "Work"), list("secret", "Secret", true)};
    const QSet<QString> locked = {"secret"};

    struct Case {
        const char *name;
        std::optional<TodoListTarget> target;
        QList<TodoCategory> lists;
        QSet<QString> locked;
        QStringList open, done;
    };
    // Today, for example: flag d picks work, workDone, secret, both and gone; the lock drops
    // secret and both; workDone goes to the completed query, leaving gone and work open. A list
    // target is looser: "both" shows under "work" although it is also in the locked list.
    const QList<Case> cases = {
        {"a list", TodoListTarget::category("work"), lists, locked,
         {"both", "plain", "unknownPlusWork", "work"}, {"workDone"}},
        {"a locked list shows its own todos", TodoListTarget::category("secret"), lists, locked,
         {"both", "secret"}, {}},
        {"a list target without an id shows nothing", TodoListTarget::category(std::nullopt), lists, locked, {}, {}},
        {"a blank list id shows nothing", TodoListTarget::category(""), lists, locked, {}, {}},
        {"supervisor", TodoListTarget::tobbin(), lists, locked, {"gone", "work"}, {"workDone"}},
        {"supervisor, unlocked", TodoListTarget::tobbin(), lists, {}, {"gone", "secret", "work"}, {"workDone"}},
        {"today", TodoListTarget::today(), lists, locked, {"gone", "work"}, {"workDone"}},
        {"important", TodoListTarget::important(), lists, locked, {"gone", "work"}, {"workDone"}},
        {"Other of every list", TodoListTarget::orphan(), lists, locked, {"gone"}, {}},
        {"Other of the named lists", TodoListTarget::orphan(), named, locked, {"gone", "unnamed"}, {}},
        {"recently updated leaves its window to its groups", TodoListTarget::recentlyUpdated(), lists, locked,
         {"gone", "plain", "unknownPlusWork", "unnamed", "work"}, {"workDone"}},
        {"every todo", std::nullopt, lists, locked, {"gone", "plain", "unknownPlusWork", "unnamed", "work"},
         {"workDone"}},
        {"every todo, nothing locked", std::nullopt, lists, {},
         {"both", "gone", "plain", "secret", "unknownPlusWork", "unnamed", "work"}, {"workDone"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TodoViewFilter filter = todoListFilter(c.target, c.lists, c.locked);
        EXPECT_EQ(idsOf(controller.activeTodos(filter)), c.open);
        EXPECT_EQ(idsOf(controller.completedInList(filter)), c.done);
    }
}

// Views without a status (the calendar, the report) apply the lists part alone.
TEST(TodoListFilter, ListsPartAloneHidesLockedListsOnly) {
    const TodoViewFilter everything = todoListFilter(std::nullopt, {}, {"secret"});
    EXPECT_TRUE(todoListFilterHidesLists(everything, todo("a", "secret", {}, "c")));
    // Blanks around an extra list id must not keep it from matching the locked id.
    EXPECT_TRUE(todoListFilterHidesLists(everything, todo("b", "work", {" secret "}, "")));
    EXPECT_FALSE(todoListFilterHidesLists(everything, todo("c", "work", {}, "")));
    const TodoViewFilter ownList = todoListFilter(TodoListTarget::category("secret"), {}, {"secret"});
    EXPECT_FALSE(todoListFilterHidesLists(ownList, todo("d", "secret", {}, "")));
}

}  // namespace todo_list_filter_test
