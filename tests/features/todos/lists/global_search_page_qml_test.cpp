#include "features/todos/todo_views_fixture.h"

namespace {

// The global search page on a StackView over a placeholder page, on real controllers.
class GlobalSearchQml : public TodoViewsQmlTest {
protected:
    QQuickWindow *load(int width = 900, int height = 720) {
        return loadWindow(QStringLiteral(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Lists
import Quillmere.Testing
QuillmereWindow {
    id: root
    required property TodoController todos
    required property SettingsController settings
    required property TobbinWorkersController workers
    required property ListsController lists
    readonly property var calls: services.calls
    width: %1; height: %2
    visible: true
    FakeScreenServices {
        id: services
    }
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: Item { objectName: "start" }
        Component.onCompleted: push(Qt.resolvedUrl("qrc:/Quillmere/Todos/Lists/GlobalSearchPage.qml"),
                                    { todos: root.todos, settings: root.settings, lists: root.lists, workers: root.workers,
                                      services: services }, StackView.Immediate)
    }
})qml")
                              .arg(width)
                              .arg(height));
    }
    void type(const QString &text) {
        QQuickItem *field = item("list-search-field");
        ASSERT_TRUE(field);
        field->setProperty("text", text);
    }
};

}  // namespace

TEST_F(GlobalSearchQml, FindsAcrossPublicListsAndOpensTheTodo) {
    const QString work = addList("Work");
    const QString secret = addList("Diary", QString("1234"));
    const Todo milk = addTodo("Buy milk", work);
    addTodo("Milk secrets", secret);
    const Todo done = addTodo("Milk run", work);
    todos->toggleCompleted(done);
    ASSERT_TRUE(load());

    // Open from the start, with the hint and its private-list line.
    QQuickItem *field = item("list-search-field");
    ASSERT_TRUE(field);
    EXPECT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    EXPECT_FALSE(item("list-search-back"));
    EXPECT_FALSE(item("list-search-clear"));
    EXPECT_EQ(item("todo-empty-state-text")->property("text").toString(), "Type a keyword to search all todos");
    EXPECT_EQ(item("todo-empty-state-second")->property("text").toString(), "Todos in private lists are excluded");

    type(" milk ");
    ASSERT_TRUE(waitUntil([&] { return item("result-" + milk.id) && item("done-" + done.id); }));
    EXPECT_EQ(item("todo-search-results")->property("count").toInt(), 2);
    // The number found, and each result's list on its meta line.
    EXPECT_EQ(item("global-search-count")->property("text").toString(), "2 found");
    QQuickItem *meta = qml_screen::findVisibleItem(item("todo-card-" + milk.id), "todo-meta-line");
    ASSERT_TRUE(meta);
    EXPECT_TRUE(qml_screen::findItemWhere(meta, [](QQuickItem *text) { return text->property("text") == "Work"; }));

    type("cheese");
    ASSERT_TRUE(waitUntil([&] { return item("todo-empty-state-text") != nullptr; }));
    EXPECT_EQ(item("todo-empty-state-text")->property("text").toString(), "No matching todos");

    // A result opens its todo in the window's editor, as a list's card does.
    type("milk");
    ASSERT_TRUE(waitUntil([&] { return item("todo-card-" + milk.id) != nullptr; }));
    click(item("todo-card-" + milk.id));
    EXPECT_TRUE(waitUntil([&] { return window->property("calls").toStringList() == QStringList{"edit:" + milk.id}; }))
        << window->property("calls").toStringList().join(u' ').toStdString();
    expectNoWarnings();
}

//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1400x900x24" build/tests/quillmere_tests --gtest_also_run_disabled_tests --gtest_filter='GlobalSearchQml.*Screenshots'
TEST_F(GlobalSearchQml, DISABLED_Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const QString work = addList("Work");
    const QString home = addList("Home");
    addList("Diary", QString("1234"));
    addTodo("Plan the team offsite", work);
    addTodo("Plan meals for the week", home);
    addTodo("Plan a birthday party", home, [](TodoDraft &d) { d.backgroundColorId = "4"; });
    addTodo("Plan the release", work, [](TodoDraft &d) { d.isTobbinTask = true; });
    todos->toggleCompleted(addTodo("Plan the garden", home));
    ASSERT_TRUE(load(1000, 760));
    forEachLook([&](const QString &suffix) {
        type("");
        window->resize(1000, 760);
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "search-hint-" + suffix));
        type("plan");
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "search-results-wide-" + suffix));
        window->resize(380, 760);
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "search-results-narrow-" + suffix));
    });
}

// A keystroke that changes the results shows them in the rows built: the rows shown take the next
// results in place, and those it drops wait to show later ones, each then showing its new todo and
// nothing of the former one. A completion under way on a card handed another todo stops, and its
// todo stays open.
TEST_F(GlobalSearchQml, AKeystrokeShowsItsResultsInTheRowsBuilt) {
    const QString work = addList("Work");
    const Todo milk = addTodo("Buy milk", work);
    const Todo bread = addTodo("Buy bread", work);
    const Todo cheese = addTodo("Sell cheese", work);
    ASSERT_TRUE(load());
    QQuickItem *list = qml_screen::findItem(window->contentItem(), "todo-search-results");
    ASSERT_TRUE(list);
    // Every row the list has built, shown or pooled (the hint's rows built ahead among them).
    const auto rows = [&] {
        QList<QQuickItem *> out;
        for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (row->property("rowKind").isValid()) out.append(row);
        return out;
    };
    type("buy");
    ASSERT_TRUE(waitUntil([&] { return item("result-" + milk.id) && item("result-" + bread.id); }));
    const QList<QQuickItem *> built = rows();
    QQuickItem *first = item("todo-card-" + milk.id);
    QMetaObject::invokeMethod(first, "handleCompleteTap");
    ASSERT_TRUE(first->property("completing").toBool());

    type("cheese");
    ASSERT_TRUE(waitUntil([&] {
        return item("result-" + cheese.id) && !item("result-" + milk.id) && !item("result-" + bread.id);
    }));
    EXPECT_EQ(item("todo-card-" + cheese.id), first);
    EXPECT_FALSE(first->property("completing").toBool());
    EXPECT_EQ(first->property("completeProgress").toDouble(), 0.0);
    qml_screen::settle(600);  // past the completion's time
    EXPECT_EQ(todos->todoById(milk.id)->status, TodoStatus::pending);
    EXPECT_EQ(todos->todoById(cheese.id)->status, TodoStatus::pending);

    type("buy");
    ASSERT_TRUE(waitUntil([&] { return item("result-" + milk.id) && item("result-" + bread.id); }));
    EXPECT_FALSE(item("result-" + cheese.id));
    for (const Todo &todo : {milk, bread}) {
        QQuickItem *row = item("result-" + todo.id);
        EXPECT_TRUE(built.contains(row)) << qPrintable(todo.title);
        EXPECT_EQ(row->property("card").value<QObject *>()->property("title").toString(), todo.title);
    }
    expectNoWarnings();
}

// While the hint shows, the rows the first results need are built ahead, unseen: the first key's
// results show in them, as a later key's do in the rows it finds.
TEST_F(GlobalSearchQml, TheFirstKeysResultsShowInRowsBuiltAhead) {
    const QString work = addList("Work");
    const QString secret = addList("Diary", QString("1234"));
    addTodo("Private task", secret);
    for (int i = 0; i < 30; ++i) addTodo(QStringLiteral("Task %1").arg(i), work);
    ASSERT_TRUE(load());
    QQuickItem *list = qml_screen::findItem(window->contentItem(), "todo-search-results");
    ASSERT_TRUE(list);
    QQuickItem *view = list->parentItem();
    // The rows built (while the list is hidden, none is pooled yet), or those shown.
    const auto rows = [&](bool shown) {
        QList<QQuickItem *> out;
        for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (row->property("rowKind").isValid() && (!shown || row->isVisible())) out.append(row);
        return out;
    };
    const int wanted = view->property("rowsWanted").toInt();
    ASSERT_GT(wanted, 5);
    ASSERT_TRUE(waitUntil([&] { return rows(false).size() == wanted; }));
    const QList<QQuickItem *> ahead = rows(false);
    for (QQuickItem *row : ahead) {
        EXPECT_TRUE(row->property("card").value<QObject *>()) << row->objectName().toStdString();
        EXPECT_FALSE(row->objectName().contains(secret));
    }
    // Unseen: the hint shows, no result does.
    EXPECT_TRUE(item("todo-empty-state-text"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(qml_screen::findVisibleItemStartingWith(window->contentItem(), "result-"));
    EXPECT_FALSE(item("global-search-count"));

    type("task 1");
    ASSERT_TRUE(waitUntil([&] { return item("global-search-count") && list->property("count").toInt() == 11; }));
    QStringList titles;
    for (QQuickItem *row : rows(true)) {
        EXPECT_TRUE(ahead.contains(row)) << row->objectName().toStdString();
        titles.append(row->property("card").value<QObject *>()->property("title").toString());
    }
    EXPECT_EQ(titles.size(), wanted);  // those in sight
    EXPECT_TRUE(std::all_of(titles.cbegin(), titles.cend(), [](const QString &t) { return t.startsWith("Task 1"); }))
        << titles.join(", ").toStdString();

    // Erased, the hint shows again over the rows built ahead.
    type("");
    ASSERT_TRUE(waitUntil([&] { return item("todo-empty-state-text") && !list->isVisible(); }));
    expectNoWarnings();
}

// Results scrolled down, the next query's show from the top.
TEST_F(GlobalSearchQml, TheNextQueryShowsItsResultsFromTheTop) {
    const QString work = addList("Work");
    for (int i = 0; i < 40; ++i) {
        addTodo(QStringLiteral("Task %1").arg(i, 2, 10, QChar('0')), work);
        addTodo(QStringLiteral("Job %1").arg(i, 2, 10, QChar('0')), work);
    }
    const auto idOf = [&](const QString &title) {
        for (const Todo &todo : todos->todos())
            if (todo.title == title) return todo.id;
        return QString();
    };
    ASSERT_TRUE(load());
    type("task");
    QQuickItem *list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = item("todo-search-results")) && item("result-" + idOf("Task 00")); }));
    list->setProperty("contentY", 1500.0);
    ASSERT_TRUE(waitUntil([&] { return item("result-" + idOf("Task 25")) != nullptr; }));
    type("job");
    ASSERT_TRUE(waitUntil([&] { return item("result-" + idOf("Job 00")) != nullptr; }));
    EXPECT_EQ(list->property("contentY").toReal(), list->property("originY").toReal());
    expectNoWarnings();
}
