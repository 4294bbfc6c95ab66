#include "features/todos/lists/todo_row_kind.h"
#include "features/todos/lists/recently_updated_view_model.h"
#include "features/todos/todo_views_fixture.h"

#include <QtTest/QAbstractItemModelTester>

namespace recently_updated_view_model_test {

namespace {

QStringList rowsOf(const RecentlyUpdatedViewModel &model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        if (at.data(TodoSectionListModel::RowKind).toInt() == TodoRowKind::Header)
            out.append(at.data(TodoSectionListModel::SectionTitle).toString() + ":" +
                       at.data(TodoSectionListModel::SectionCount).toString());
        else
            out.append(at.data(TodoRoles::Title).toString() +
                       (at.data(TodoSectionListModel::Dimmed).toBool() ? "~" : ""));
    }
    return out;
}

// In microseconds, the unit advanceMicros takes; 64 bits wide because two hours, 7,200,000,000,
// overflow 32.
constexpr std::int64_t kMinute = 60'000'000;

class RecentlyUpdatedTest : public TodoViewsTest {
protected:
    void SetUp() override {
        TodoViewsTest::SetUp();
        model.setSettings(settings.get());
        model.setLists(lists.get());
        model.setTodos(todos.get());
    }
    RecentlyUpdatedViewModel model;
    // Declared after the model it watches, so it is built after it and destroyed before it. It is
    // attached before SetUp fills the model, and an inconsistent row change aborts the run.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

}  // namespace

TEST_F(RecentlyUpdatedTest, WindowChoicesAndTitles) {
    EXPECT_EQ(model.title(), "Last 2 hours");
    const QVariantList choices = model.windowChoices();
    QStringList titles;
    QList<int> ticked;
    for (const QVariant &choice : choices) {
        titles.append(choice.toMap().value("title").toString());
        if (choice.toMap().value("ticked").toBool()) ticked.append(choice.toMap().value("minutes").toInt());
    }
    EXPECT_EQ(titles, QStringList({"Last 30 minutes", "Last hour", "Last 2 hours", "Last 6 hours", "Last 12 hours",
                                   "Last day", "Last 3 days", "Last 7 days"}));
    // Comparing the whole list also proves that no second choice is ticked.
    EXPECT_EQ(ticked, QList<int>({120}));

    model.chooseWindow(10080);
    EXPECT_EQ(model.title(), "Last 7 days");
    EXPECT_TRUE(model.windowChoices().last().toMap().value("ticked").toBool());
    // A window between two choices keeps the nearer one.
    model.chooseWindow(100);
    // 100 is 20 away from 120 but 40 from 60. The window stood at 10080 before, so 120 is not just
    // the default left in place.
    EXPECT_EQ(model.windowMinutes(), 120);
}

TEST_F(RecentlyUpdatedTest, GroupsByWhatHappenedWithinTheWindow) {
    const Todo old = addTodo("old, untouched");
    const Todo oldChanged = addTodo("old, changed");
    const Todo oldCompleted = addTodo("old, completed long ago");
    todos->toggleCompleted(oldCompleted);
    const Todo archived = addTodo("old, archived");
    todos->toggleCompleted(archived);
    clock->advanceMicros(3 * 60 * kMinute);  // 3 hours later: all of them lie before the 2 h window
    todos->update(*todos->todoById(oldChanged.id), TodoEdit{.title = "old, changed"});
    // A completed todo changed within the window, first completed before it.
    todos->update(*todos->todoById(oldCompleted.id), TodoEdit{.title = "old, completed long ago"});
    todos->archive(*todos->todoById(archived.id));
    const Todo fresh = addTodo("new");
    todos->update(*todos->todoById(fresh.id), TodoEdit{.title = "new, edited"});
    const Todo doneNow = addTodo("new and done");
    todos->toggleCompleted(doneNow);
    const Todo deleted = addTodo("new, deleted");
    todos->deleteTodo(deleted);
    Q_UNUSED(old);

    EXPECT_EQ(rowsOf(model), QStringList({"Recently created:1", "new, edited", "Recently updated:2", "old, changed",
                                          "old, completed long ago~", "Recently completed:1", "new and done~"}));
    model.toggleSection("created");
    // A collapsed section keeps its header and count and loses only its rows.
    EXPECT_EQ(rowsOf(model).mid(0, 2), QStringList({"Recently created:1", "Recently updated:2"}));
    RecentlyUpdatedViewModel reopened;
    reopened.setSettings(settings.get());
    reopened.setLists(lists.get());
    reopened.setTodos(todos.get());
    // The collapse belongs to the one model: a second on the same controllers starts expanded.
    EXPECT_EQ(rowsOf(reopened).mid(0, 2), QStringList({"Recently created:1", "new, edited"}));
}

TEST_F(RecentlyUpdatedTest, TheCutoffItselfCountsAndTimeMovesTheEdge) {
    const Todo todo = addTodo("edge");
    clock->advanceMicros(120 * kMinute);  // created exactly at the cutoff
    model.reload();
    EXPECT_EQ(rowsOf(model), QStringList({"Recently created:1", "edge"}));
    clock->advanceMicros(1);
    model.reload();
    EXPECT_TRUE(rowsOf(model).isEmpty());
    EXPECT_EQ(model.todoCount(), 0);
    // A wider window brings it back at once.
    model.chooseWindow(1440);
    EXPECT_EQ(rowsOf(model), QStringList({"Recently created:1", "edge"}));
    Q_UNUSED(todo);
}

TEST_F(RecentlyUpdatedTest, LockedPrivateListsStayOut) {
    const QString secret = addList("Secret", QString("1234"));
    addTodo("hidden", secret);
    addTodo("shown");
    EXPECT_EQ(rowsOf(model), QStringList({"Recently created:1", "shown"}));
    PrivateListUnlocks::instance()->unlock(secret);
    EXPECT_EQ(model.todoCount(), 2);
}

}  // namespace recently_updated_view_model_test
