/*
 * Drives the queue view in a real QML window and checks cards, worker tags, group folding, layout
 * and the messages that follow an action. The tests first add tasks through the fixture, then load
 * a window, then look items up by object names built from task or worker ids. A click travels from
 * the card through the actions item to a fake dispatcher, which records the call; the answer comes
 * back as a message that the window collects for the test to read. Apart from the screenshot run,
 * the tests finish by checking that no warnings were raised.
 */
#include "features/todos/todo_views_fixture.h"
#include "support/fake_tobbin_actions.h"

namespace tobbin_queue_qml_test {

namespace {

// The queue view and the cards' actions in a window, on real controllers, with fake supervisor
// actions that record each call and answer with `answer` (and `reassignText` for a reassignment).
const char *kWindow = R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Lists
import Quillmere.Todos.Supervisor
import Quillmere.Testing
QuillmereWindow {
    id: root
    required property TodoController todos
    required property SettingsController settings
    required property TobbinWorkersController workers
    required property ListsController lists
    readonly property var calls: fakeDispatch.calls
    property var messages: []
    property bool answer: true
    property string reassignText
    // Off: the view is built without workers, as a bare host builds the list page.
    property bool viewHasWorkers: true
    width: %1; height: %2
    visible: true
    FakeTobbinActions {
        id: fakeDispatch
        answer: root.answer
        reassignText: root.reassignText
        queueMessage: "__TOBBIN_NO_AVAILABLE_WORKER__"
    }
    TodoCardActions {
        id: cardActions
        todos: root.todos
        settings: root.settings
        lists: root.lists
        workers: root.workers
        dispatch: fakeDispatch
        onMessage: text => root.messages = root.messages.concat([text])
    }
    Rectangle {
        anchors.fill: parent
        color: AppTheme.pageBackground
    }
    TobbinQueueView {
        objectName: "queue"
        anchors.fill: parent
        anchors.margins: 16
        anchors.topMargin: 56
        todos: root.todos
        settings: root.settings
        lists: root.lists
        workers: root.viewHasWorkers ? root.workers : null
        actions: cardActions
    }
    Row {
        x: 16; y: 4
        TobbinWorkerEntry { actionsModel: cardActions.tobbin.model }
        TodoListMenu { settings: root.settings; lists: root.lists; todos: root.todos; target: "tobbin" }
    }
})qml";

class TobbinQueueQml : public TodoViewsQmlTest {
protected:
    // Chained arg() calls fill the lowest-numbered marker first, so the width lands in %1 and the
    // height in %2: load(360, 720) gives "width: 360; height: 720". Swapping the two calls would
    // swap the dimensions.
    QQuickWindow *load(int width = 900, int height = 720) {
        return loadWindow(QString::fromUtf8(kWindow).arg(width).arg(height));
    }
    // Reads the window's property afresh on each call, so a waitUntil condition sees entries added
    // since its last poll. The window must be loaded first.
    QStringList calls() const { return window->property("calls").toStringList(); }
    QStringList shown() const { return window->property("messages").toStringList(); }
};

}  // namespace

// The queue's cards carry their menu with the task's actions, as in the other lists; the worker
// tag reassigns through the loop.
TEST_F(TobbinQueueQml, CardMenusAndTheTagReassignsThroughTheDispatchLoop) {
    const TobbinWorker ada = addWorker("Ada");
    const TobbinWorker bo = addWorker("Bo");
    const Todo queued = addTask("queued task", "queued");
    const Todo running = addTask("running task", "running");
    target(running, ada);
    // An assertion rather than an expectation, since the lines below use the window and would
    // crash without one.
    ASSERT_TRUE(load());

    EXPECT_TRUE(item("todo-card-" + queued.id));
    EXPECT_TRUE(item("todo-menu-" + running.id));
    click(item("todo-menu-" + queued.id));
    QObject *menu = nullptr;
    // Waits for "opened", which a popup sets only once its enter transition has ended; "visible"
    // turns true earlier, while the menu may still be moving. The pointer is declared outside the
    // lambda so that it can be used after the wait.
    ASSERT_TRUE(waitUntil([&] {
        menu = window->findChild<QObject *>("todo-card-menu");
        return menu && menu->property("opened").toBool();
    }));
    EXPECT_TRUE(qml_screen::findVisibleItem(window->contentItem(), "todo-action-tobbinStopQueue"));
    QMetaObject::invokeMethod(menu, "close");
    // A closing popup stays visible until its exit transition ends. Waiting for that keeps the
    // menu from getting in the way of the click on the tag below.
    ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));

    // Reassign: the tag opens the sheet, the current worker is selected, the loop's message shows.
    window->setProperty("reassignText",
                        "Reassigned to \"Bo\"; the old run was told to stop and the task is queued again");
    click(item("tobbin-worker-tag-" + running.id));
    QQuickItem *boRow = nullptr;
    // The sheet's row may not exist right after the click, so each poll looks it up again and
    // stores it before testing its visibility.
    ASSERT_TRUE(waitUntil([&] {
        return (boRow = qml_screen::findItem(window->contentItem(), "tobbin-reassign-" + bo.id)) && boRow->isVisible();
    }));
    EXPECT_TRUE(
        qml_screen::findItem(window->contentItem(), "tobbin-reassign-" + ada.id)->property("highlighted").toBool());
    qml_screen::settle();
    click(boRow);
    // The isEmpty() test must come first, because last() may not be called on an empty list. The
    // recorded text holds the worker's id but not the task's, so this proves which worker was
    // chosen, not which task.
    ASSERT_TRUE(waitUntil([&] { return !calls().isEmpty() && calls().last() == "reassign:" + bo.id; }));
    EXPECT_EQ(shown().last(), "Reassigned to \"Bo\"; the old run was told to stop and the task is queued again");
    // A refusal without words is told as a failure, not as a success.
    window->setProperty("answer", false);
    // With the answer false and no text from the dispatcher, the message has to come from the
    // actions themselves.
    window->setProperty("reassignText", "");
    click(item("tobbin-worker-tag-" + running.id));
    ASSERT_TRUE(waitUntil([&] {
        return (boRow = qml_screen::findItem(window->contentItem(), "tobbin-reassign-" + bo.id)) && boRow->isVisible();
    }));
    qml_screen::settle();
    click(boRow);
    // Until the refusal is told, the last message is still the success text from the first round,
    // so this wait cannot pass early.
    ASSERT_TRUE(waitUntil([&] { return shown().last() == "Could not reassign. Please retry."; }));
    expectNoWarnings();
}

TEST_F(TobbinQueueQml, GroupsFoldAndTheEntryShowsOnlineWorkers) {
    const TobbinWorker ada = addWorker("Ada");
    bringOnline(ada);
    const Todo one = addTask("one", "queued");
    addTask("two", "queued");
    const Todo runningTask = addTask("three", "running");
    ASSERT_TRUE(load());
    EXPECT_TRUE(item("tobbin-group-title-queued"));
    EXPECT_TRUE(item("tobbin-group-title-running"));
    // The three tasks are queued, queued and running; a stage without tasks gets no title.
    EXPECT_FALSE(item("tobbin-group-title-pending"));
    EXPECT_EQ(item("tobbin-worker-entry")->property("toolTipText").toString(), "1 Worker(s) online · tap to view");

    click(item("tobbin-group-collapse-queued"));
    SCOPED_TRACE("folded");
    // Folding takes the cards away altogether, so the lookup has to return null.
    ASSERT_TRUE(waitUntil([&] { return item("todo-card-" + one.id) == nullptr; }));
    // The count is of the group's tasks, not of the cards on show: it stays at 2 with both cards
    // folded away. The running card below shows that folding one group leaves the other open.
    EXPECT_EQ(item("tobbin-group-count-queued")->property("text").toString(), "2");
    EXPECT_TRUE(item("todo-card-" + runningTask.id));
    expectNoWarnings();
}

// The tag names the target worker, or says the task has none; a view built without workers has
// no tag text to show and shows no tag, rather than an empty pill.
TEST_F(TobbinQueueQml, TheWorkerTagShowsOnlyWithItsText) {
    const TobbinWorker ada = addWorker("Ada Lovelace");
    const Todo aimed = addTask("aimed task", "queued");
    target(aimed, ada);
    // Left without a target on purpose, to get the "Unassigned" text.
    const Todo loose = addTask("loose task", "running");
    ASSERT_TRUE(load());
    const struct {
        Todo todo;
        const char *label;
    } cases[] = {{aimed, "Ada Lovelace"}, {loose, "Unassigned"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QQuickItem *tag = item("tobbin-worker-tag-" + c.todo.id);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->property("label").toString(), c.label);
        // An empty pill would still be found as an item, so the width is checked as well as the
        // label.
        EXPECT_GT(tag->width(), 30);
        // A wide card has the room for the whole name.
        QQuickItem *label = nullptr;
        // The text inside the tag is found by its type instead of an object name. If the tag held
        // several text items, the last one found would be the one checked.
        for (QQuickItem *part : tag->findChildren<QQuickItem *>())
            if (part->inherits("QQuickText")) label = part;
        ASSERT_TRUE(label);
        EXPECT_FALSE(label->property("truncated").toBool());
    }
    // Takes the workers from the view while the window is live; the card actions keep theirs. The
    // cards must stay and only their tags go.
    window->setProperty("viewHasWorkers", false);
    qml_screen::settle();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(item("todo-card-" + c.todo.id));
        EXPECT_FALSE(item("tobbin-worker-tag-" + c.todo.id));
    }
    expectNoWarnings();
}

// While the queue scrolls, its scroll bar runs beside the cards, never over a card's tag and menu.
TEST_F(TobbinQueueQml, TheScrollBarRunsBesideTheCards) {
    const TobbinWorker ada = addWorker("Ada Lovelace");
    QList<Todo> tasks;
    // Enough cards to overflow a window 500 high, so that the list has to scroll.
    for (int i = 0; i < 14; ++i) tasks.append(addTask(QStringLiteral("task %1").arg(i), "queued"));
    target(tasks.first(), ada);
    ASSERT_TRUE(load(700, 500));
    QQuickItem *list = item("tobbin-queue-list");
    ASSERT_TRUE(list);
    QQuickItem *bar = nullptr;
    // Only direct children of the list are searched, so a bar placed deeper in the item tree would
    // not be found.
    for (QQuickItem *child : list->childItems())
        if (child->inherits("QQuickScrollBar")) bar = child;
    ASSERT_TRUE(bar);
    // A scroll bar's size is the fraction of the content in view: 1 means everything fits, 0.5
    // that half does. Below 1 the list really scrolls; otherwise the positions checked next would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return bar->property("size").toReal() < 1; }));
    QQuickItem *menuButton = item("todo-menu-" + tasks.first().id);
    QQuickItem *tag = item("tobbin-worker-tag-" + tasks.first().id);
    ASSERT_TRUE(menuButton && tag);
    const qreal barLeft = bar->mapToScene(QPointF(0, 0)).x();
    // The card and the bar have different parents, so both edges are mapped to scene coordinates
    // before they are compared. Half a pixel is allowed for fractional layout: with the bar at
    // 680, a right edge at 680.4 passes and one at 681 fails.
    EXPECT_LE(menuButton->mapToScene(QPointF(menuButton->width(), 0)).x(), barLeft + 0.5);
    EXPECT_LE(tag->mapToScene(QPointF(tag->width(), 0)).x(), barLeft + 0.5);
    expectNoWarnings();
}

// On a narrow window the tag leaves the meta line less room: its end is elided within the line,
// never clipped part-way through a glyph.
TEST_F(TobbinQueueQml, TheMetaLineEndsInAnEllipsisBesideTheTag) {
    const TobbinWorker ada = addWorker("Ada Lovelace");
    const QString list = addList("Planning");
    const Todo task = addTodo("Write the migration script", list, [](TodoDraft &d) { d.isTobbinTask = true; });
    todos->setExecutionState(task.id, "requiresAttention", {});
    // The task is read again by id because the copy returned by addTodo predates the change of
    // execution state.
    target(*todos->todoById(task.id), ada);
    ASSERT_TRUE(load(360, 720));
    QQuickItem *card = item("todo-card-" + task.id);
    ASSERT_TRUE(card);
    // Searches within this card, not the whole window, so the line and its tail belong to the task
    // under test.
    QQuickItem *line = qml_screen::findVisibleItem(card, "todo-meta-line");
    QQuickItem *tail = qml_screen::findVisibleItem(card, "todo-meta-tail");
    ASSERT_TRUE(line && tail);
    EXPECT_TRUE(tail->property("truncated").toBool());
    // x() is relative to the tail's parent, so the comparison relies on the tail lying directly in
    // the line. Together with the truncated check it tells eliding from clipping: clipped text
    // would run past the edge or not report itself as truncated.
    EXPECT_LE(tail->x() + tail->width(), line->width() + 0.5);
    expectNoWarnings();
}

// The queue with tasks in four stages, light and dark, English and Chinese, wide and narrow:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1400x900x24" build/tests/quillmere_tests --gtest_also_run_disabled_tests --gtest_filter='TobbinQueueQml.*Screenshots'
TEST_F(TobbinQueueQml, DISABLED_Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    // Running disabled tests is not enough; without a target directory the test skips before it
    // builds anything.
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const TobbinWorker alexander = addWorker("Alexander");
    const TobbinWorker ada = addWorker("Ada");
    const TobbinWorker off = addWorker("Old laptop", false);
    bringOnline(ada);
    addTask("Draft the release notes");
    target(addTask("Refactor the sync engine", "queued"), alexander);
    addTask("Update the dependencies", "queued");
    const Todo running = addTask("Write the migration script", "running");
    target(running, ada);
    ASSERT_TRUE(todos->requestTobbinInterrupt(*todos->todoById(running.id)));
    target(addTask("Fix the flaky login test", "failed"), off);
    target(addTask("Translate the help pages", "completed"), ada);
    ASSERT_TRUE(load(1000, 760));
    // The suffix keeps the pictures of one look from overwriting those of another. The wide size
    // is set again on each pass because the pass before left the window at 380.
    forEachLook([&](const QString &suffix) {
        window->resize(1000, 760);
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "queue-wide-" + suffix));
        window->resize(380, 760);
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "queue-narrow-" + suffix));
    });
    // The list menu and the reassign sheet, light and English.
    window->resize(1000, 760);
    qml_screen::settle();
    click(item("list-more-button"));
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "queue-list-menu-light-en"));
    // Closes the list menu so that the next click reaches the tag and the menu stays out of the
    // second picture.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    qml_screen::settle();
    click(item("tobbin-worker-tag-" + running.id));
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "queue-reassign-sheet-light-en"));
}

// The answers come through the returned task into the actions item's own functions: one that
// arrives after the item has gone reaches nobody and warns about nothing.
TEST_F(TobbinQueueQml, AnAnswerArrivesThroughItsTaskAndNotAfterTheActionsAreGone) {
    const Todo queued = addTask("queued task", "queued");
    // Uses a window of its own because the actions item must be destroyed halfway: it sits in a
    // Loader that drop() switches off, while the fake lives outside and outlasts it. With
    // "holding" set, the fake keeps its answers back until release.
    ASSERT_TRUE(loadWindow(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Supervisor
import Quillmere.Testing
QuillmereWindow {
    id: root
    required property TodoController todos
    required property SettingsController settings
    property var messages: []
    width: 400; height: 300
    visible: true
    FakeTobbinActions {
        id: fake
        objectName: "fake"
        holding: true
        reassignText: "Reassigned"
    }
    Loader {
        id: loader
        sourceComponent: TobbinTaskActions {
            todos: root.todos
            settings: root.settings
            dispatch: fake
            onMessage: text => root.messages = root.messages.concat([text])
        }
    }
    function ask(todoId) {
        loader.item.stop(todoId)
        loader.item.reassignTo(todoId, "w1")
    }
    function drop() { loader.active = false }
})qml"));
    auto *fake = window->findChild<FakeTobbinActions *>(QStringLiteral("fake"));
    ASSERT_TRUE(fake);
    const auto release = [&] {
        QMetaObject::invokeMethod(fake, "release");
        qml_screen::settle();
    };

    // QML functions with untyped parameters take QVariant arguments, so the id is passed as one; a
    // plain QString argument would not match the signature.
    QMetaObject::invokeMethod(window.get(), "ask", Q_ARG(QVariant, queued.id));
    qml_screen::settle();
    EXPECT_EQ(shown(), QStringList());  // held: nothing yet
    release();
    // One message per request, in the order asked: the stop first, then the reassignment with the
    // fake's own text.
    EXPECT_EQ(shown(), (QStringList{"Moved to \"To dispatch\"", "Reassigned"}));

    QMetaObject::invokeMethod(window.get(), "ask", Q_ARG(QVariant, queued.id));
    // The item is dropped while both answers are still held, and settling before the release gives
    // its destruction time to finish.
    QMetaObject::invokeMethod(window.get(), "drop");
    qml_screen::settle();
    release();
    // The second pair of calls shows that the requests did reach the fake. The count of 2 below
    // therefore means that the late answers went unheard, not that nothing was asked.
    EXPECT_EQ(fake->calls, (QStringList{"stop:" + queued.id, "reassign:w1", "stop:" + queued.id, "reassign:w1"}));
    EXPECT_EQ(shown().size(), 2);
    expectNoWarnings();
}

}  // namespace tobbin_queue_qml_test
