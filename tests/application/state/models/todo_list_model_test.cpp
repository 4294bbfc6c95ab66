#include "application/state/models/todo_list_model.h"
#include "application/state/models/todo_list_view_model.h"
#include "application/state/recently_updated_groups.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "model_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

Instant kNow() { return Instant::fromLocalFields(2025, 3, 10, 9, 0, 0); }

// The edit runs last, so it can override any default set here, including the two times, which
// otherwise both lie one day before kNow().
Todo record(const QString &id, const std::function<void(Todo &)> &edit = {}) {
    Todo t;
    t.id = id;
    t.title = QStringLiteral("Todo ") + id;
    t.createdAt = kNow().addSeconds(-86400);
    t.updatedAt = t.createdAt;
    if (edit) edit(t);
    return t;
}

QList<Todo> records(const QStringList &ids) {
    QList<Todo> out;
    for (const QString &id : ids) out.append(record(id));
    return out;
}

// Reads through the model's public interface and the Id role, as a view would, so it sees the rows
// the model exposes and not the controller's list.
QStringList rowIds(const QAbstractItemModel &model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row, 0), TodoRoles::Id).toString());
    return out;
}

QStringList ids(const QList<Todo> &todos) {
    QStringList out;
    for (const Todo &t : todos) out.append(t.id);
    return out;
}

class TodoModels : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the watch goes before the model it observes, the
    // model before the controller it points to. The catcher comes first, so it also outlives the
    // others.
    MessageCatcher messages;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kNow());
    TodoController controller{clock};
    TodoListModel model;
    std::unique_ptr<ModelWatch> watch;

    // The watch is created last, so filling the model is not counted. Calling this again on the
    // same fixture is fine: the old rows turn into the new ones under the old watch, and the fresh
    // watch then replaces it.
    void start(const QList<Todo> &todos) {
        controller.restore(todos);
        model.setController(&controller);
        watch = std::make_unique<ModelWatch>(&model);
    }
    void expectClean() { EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString(); }
};

}  // namespace

// Any change of the list, through the controller's whole-list replacement, arrives as the
// smallest set of row operations, and the rows end in the controller's order.
TEST_F(TodoModels, FollowsAnyReplacementRowByRow) {
    // The counts are of operations, not rows: a run of neighbouring rows that comes or goes
    // together counts once.
    struct Case {
        const char *name;
        QStringList before, after;
        int inserts, removes, moves;
    };
    // In "mixed", b and d leave as two separate runs, c moves ahead of a, then e and f arrive at
    // opposite ends: 2 inserts, 2 removes, 1 move. In "remove runs", b and c go together and e
    // alone, which makes 2.
    const QList<Case> cases = {
        {"append", {"a", "b"}, {"a", "b", "c", "d"}, 1, 0, 0},
        {"insert in the middle", {"a", "d"}, {"a", "b", "c", "d"}, 1, 0, 0},
        {"remove runs", {"a", "b", "c", "d", "e"}, {"a", "d"}, 0, 2, 0},
        {"move one up", {"a", "b", "c", "d"}, {"d", "a", "b", "c"}, 0, 0, 1},
        {"reverse", {"a", "b", "c"}, {"c", "b", "a"}, 0, 0, 2},
        {"mixed", {"a", "b", "c", "d"}, {"e", "c", "a", "f"}, 2, 2, 1},
        {"to empty", {"a", "b"}, {}, 0, 1, 0},
        {"from empty", {}, {"a", "b"}, 1, 0, 0},
        {"repeated id keeps the first", {"a"}, {"a", "b", "a"}, 1, 0, 0},
        {"one out and one in apart", {"a", "b", "c", "d"}, {"a", "c", "d", "e"}, 1, 1, 0},
        {"ins and outs interleaved", {"a", "b", "c", "d", "e", "f"}, {"x", "a", "c", "y", "e", "f", "z"}, 3, 2, 0},
        {"one out, then a repeated id", {"a", "b", "c"}, {"a", "c", "d", "d"}, 1, 1, 0},
        {"more new rows than a few", {"a"}, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one model, so each one starts from the rows the previous case left,
        // brought to its "before" list outside the counting.
        start(records(c.before));
        controller.restore(records(c.after));
        // A repeated id counts only at its first place, so a, b, a is expected as a, b.
        QStringList expected;
        for (const QString &id : c.after)
            if (!expected.contains(id)) expected.append(id);
        EXPECT_EQ(rowIds(model), expected);
        EXPECT_EQ(watch->resets, 0);
        EXPECT_EQ(watch->inserts, c.inserts);
        EXPECT_EQ(watch->removes, c.removes);
        EXPECT_EQ(watch->moves, c.moves);
        EXPECT_EQ(model.count(), expected.size());
    }
    expectClean();
}

// The screens' operations: one row changes (an edit), leaves (a deletion, whose tombstone the
// model never shows) or arrives (a creation), and nothing else is reported.
TEST_F(TodoModels, OneEditIsOneRowOperation) {
    // Ids equal the starting row numbers, so "57" can be looked up at row 57 directly.
    QStringList all;
    for (int i = 0; i < 200; ++i) all.append(QString::number(i));
    start(records(all));

    controller.toggleCompleted(QStringLiteral("57"));
    EXPECT_EQ(watch->changedRows, 1);
    EXPECT_TRUE(model.data(model.index(57), TodoRoles::Completed).toBool());

    // The counters add up until cleared, so each operation needs a clean start to be judged alone.
    watch->clear();
    controller.deleteTodo(QStringLiteral("10"));
    EXPECT_EQ(watch->removes, 1);
    EXPECT_EQ(watch->changedRows, 0);
    EXPECT_EQ(model.rowOf(QStringLiteral("10")), -1);
    EXPECT_EQ(model.count(), 199);

    watch->clear();
    const auto created = controller.create({.title = QStringLiteral("new")});
    // Must stop the test on failure, since the result is dereferenced below.
    ASSERT_TRUE(created);
    EXPECT_EQ(watch->inserts, 1);
    EXPECT_EQ(watch->changedRows, 0);
    EXPECT_EQ(model.data(model.index(model.rowOf(created->id)), TodoRoles::Title).toString(), QStringLiteral("new"));

    watch->clear();
    controller.toggleSubtaskCompleted(QStringLiteral("unknown"), QStringLiteral("s"));
    controller.deleteTodo(QStringLiteral("unknown"));
    // Counts are summed because a call with an unknown id must cause no notification of any of
    // these kinds.
    EXPECT_EQ(watch->changedRows + watch->inserts + watch->removes + watch->moves + watch->resets, 0);
    expectClean();
}

TEST_F(TodoModels, RolesShowTheCard) {
    start({record(QStringLiteral("a"), [](Todo &t) {
        t.backgroundColorId = QStringLiteral("4");
        t.isTobbinTask = true;
        t.tobbinExecutionStatus = QStringLiteral("running");
        t.reminderAt = kNow().addSeconds(3600);
        t.subtasks = {{QStringLiteral("s1"), QStringLiteral("one"), true},
                      {QStringLiteral("s2"), QStringLiteral("two"), false}};
        t.updatedAt = kNow();
        t.showNewBadge = true;
    })});
    // Values are collected under the role names, the same names QML delegates bind to, so a
    // renamed role fails here too.
    const QHash<int, QByteArray> names = model.roleNames();
    QVariantMap row;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        row.insert(QString::fromUtf8(it.value()), model.data(model.index(0), it.key()));
    // Importance is derived from the background colour id: "4" gives 4.
    EXPECT_EQ(row["importance"].toInt(), 4);
    EXPECT_EQ(row["status"].toString(), QStringLiteral("pending"));
    EXPECT_FALSE(row["completed"].toBool());
    EXPECT_TRUE(row["isTobbinTask"].toBool());
    EXPECT_EQ(row["tobbinExecutionStatus"].toString(), QStringLiteral("running"));
    EXPECT_TRUE(row["hasReminder"].toBool());
    EXPECT_EQ(row["subtaskCount"].toInt(), 2);
    EXPECT_EQ(row["completedSubtaskCount"].toInt(), 1);
    EXPECT_EQ(row["subtasks"].toList().at(1).toMap()["title"].toString(), QStringLiteral("two"));
    EXPECT_EQ(row["categoryIds"].toStringList(), QStringList{kDefaultCategoryId});
    EXPECT_EQ(row["updatedAt"].toDateTime(), kNow().toQDateTime());
    // Compared with the controller's answer and not a constant, so the role has to follow the
    // controller's rule for the badge.
    EXPECT_EQ(row["newBadgeVisible"].toBool(), controller.isNewBadgeVisible(controller.todos().first()));
}

// Each list target shows what the controller's view query answers, in the same order, for the
// open and the completed part; and an edit moves a todo between views row by row.
TEST_F(TodoModels, ListViewsAnswerAsTheControllerQueries) {
    const Instant today = kNow();
    QList<Todo> todos;
    for (int i = 0; i < 40; ++i) {
        // Different divisors of i mix the properties. For instance 35 divides by both 5 and 7 and
        // becomes completed, because that test comes first, while 7, 14, 21 and 28 are archived.
        // Sort orders run from 0 to 10 and so repeat, as for 0 and 11, which makes the order among
        // equals matter too.
        todos.append(record(QStringLiteral("t%1").arg(i), [&](Todo &t) {
            t.categoryId = i % 3 == 0   ? QStringLiteral("work")
                           : i % 3 == 1 ? QStringLiteral("home")
                                        : QStringLiteral("gone");
            if (i % 4 == 0) t.categoryIds = {t.categoryId, QStringLiteral("home")};
            t.status = i % 5 == 0 ? TodoStatus::completed : i % 7 == 0 ? TodoStatus::archived : TodoStatus::pending;
            if (t.status == TodoStatus::completed) t.firstCompletedAt = today.addSeconds(-60 * i);
            t.isTobbinTask = i % 6 == 0;
            t.backgroundColorId = i % 2 ? std::optional<QString>(QString::number(i % 6)) : std::nullopt;
            t.sortOrder = (i * 7) % 11;
            t.plannedDate = i % 3 == 1 ? std::optional<Instant>(today) : std::nullopt;
            t.createdAt = today.addSeconds(-3600LL * i);
            t.updatedAt = today.addSeconds(-1800LL * i);
            if (i == 39) t.deletedAt = today;
        }));
    }
    start(todos);
    const QSet<QString> lists = {QStringLiteral("work"), QStringLiteral("home")};
    struct Case {
        QString target;
        TodoViewFilter filter;
    };
    const QList<Case> cases = {
        {QStringLiteral(""), {}},
        {QStringLiteral("cat:work"), {.categoryId = QStringLiteral("work")}},
        {QStringLiteral("cat:home"), {.categoryId = QStringLiteral("home")}},
        {QStringLiteral("tobbin"), {.isTobbinTask = true}},
        {QStringLiteral("today"), {.onlyToday = true}},
        {QStringLiteral("important"), {.minImportance = 5}},
    };
    // One view serves all the cases, so switching target and part on a filled view is tested along
    // the way.
    TodoListViewModel view;
    ModelWatch viewWatch(&view);
    view.setSource(&model);
    for (const Case &c : cases) {
        for (bool completed : {false, true}) {
            SCOPED_TRACE(c.target.toStdString() + (completed ? " completed" : " open"));
            view.setTarget(c.target);
            view.setCompleted(completed);
            const QList<Todo> expected =
                completed ? controller.completedInList(c.filter) : controller.activeTodos(c.filter);
            EXPECT_EQ(view.ids(), ids(expected));
            EXPECT_EQ(view.count(), expected.size());
        }
    }

    // Other: the todos none of whose lists exists. Without settings no list exists.
    view.setTarget(QStringLiteral("orphan"));
    // The loop ended on the completed part, so the view has to be put back to open first.
    view.setCompleted(false);
    EXPECT_EQ(view.ids(), ids(controller.activeTodos({.orphanOutsideCategoryIds = QSet<QString>()})));

    // Recently updated: created, then updated, then completed within the window (120 minutes).
    const RecentlyUpdatedGroups groups = controller.recentlyUpdatedGroups(std::chrono::minutes(120));
    QStringList open, done;
    // Splitting by status keeps the relative order of the groups, which is the order each part of
    // the view must show.
    for (const Todo &t : groups.allTodos()) (t.status == TodoStatus::completed ? done : open).append(t.id);
    view.setTarget(QStringLiteral("recentlyUpdated"));
    EXPECT_EQ(view.ids(), open);
    view.setCompleted(true);
    EXPECT_EQ(view.ids(), done);

    // A category prefix without an id and a target in the wrong case match nothing; they must not
    // fall back to a wider list. The view still shows the completed part here.
    view.setTarget(QStringLiteral("cat:"));
    EXPECT_EQ(view.count(), 0);
    view.setTarget(QStringLiteral("Today"));
    EXPECT_EQ(view.count(), 0);

    // Completing an open todo of the work list takes it out of the open view and into the
    // completed one, each by one row.
    TodoListViewModel open2, done2;
    for (TodoListViewModel *v : {&open2, &done2}) {
        v->setSource(&model);
        v->setTarget(QStringLiteral("cat:work"));
    }
    done2.setCompleted(true);
    // Attached after both views are set up, so only the completion below is counted.
    ModelWatch openWatch(&open2), doneWatch(&done2);
    const QString moved = open2.idAt(1);
    controller.toggleCompleted(moved);
    EXPECT_FALSE(open2.ids().contains(moved));
    EXPECT_TRUE(done2.ids().contains(moved));
    EXPECT_EQ(open2.ids(), ids(controller.activeTodos({.categoryId = QStringLiteral("work")})));
    EXPECT_EQ(done2.ids(), ids(controller.completedInList({.categoryId = QStringLiteral("work")})));
    EXPECT_EQ(openWatch.removes, 1);
    EXPECT_EQ(doneWatch.inserts, 1);
    EXPECT_EQ(openWatch.resets + doneWatch.resets, 0);

    // A drag in the shown list, handed back by ids.
    const QStringList before = open2.ids();
    // The ids shown on screen go along with the two positions, so the controller can relate them
    // to this filtered list and not to its full one.
    controller.reorder(before, 0, 2);
    EXPECT_EQ(open2.ids(), ids(controller.activeTodos({.categoryId = QStringLiteral("work")})));
    expectClean();
}
