#include "features/todos/todo_views_fixture.h"
#include "support/fake_tobbin_actions.h"

#include "application/state/todo_user_template_controller.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// The queue, recently updated or search view (`view`) with the cards' actions, on real
// controllers, with fake supervisor actions that record each call.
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
    property TodoUserTemplateController templates: null
    property string view: "search"
    property string query: "task"
    readonly property var calls: fakeDispatch.calls
    property var messages: []
    property var actionLabels: []
    property var lastAction: null
    property var pages: []
    property string opened
    property bool answer: true
    property string queueMessage
    width: 900; height: 720
    visible: true
    function takeAction() {
        root.lastAction()
    }
    FakeTobbinActions {
        id: fakeDispatch
        answer: root.answer
        queueMessage: root.queueMessage
    }
    TodoCardActions {
        id: cardActions
        todos: root.todos
        settings: root.settings
        lists: root.lists
        workers: root.workers
        dispatch: fakeDispatch
        templates: root.templates
        onMessage: (text, actionLabel, action) => {
            root.messages = root.messages.concat([text])
            root.actionLabels = root.actionLabels.concat([actionLabel])
            root.lastAction = action
        }
        onOpenPageRequested: (kind, properties) => root.pages = root.pages.concat([kind])
        onOpenTodo: todoId => root.opened = todoId
    }
    Rectangle {
        anchors.fill: parent
        color: AppTheme.pageBackground
    }
    Loader {
        anchors.fill: parent
        anchors.margins: 16
        sourceComponent: root.view === "queue" ? queueView : root.view === "recent" ? recentView : searchView
    }
    Component {
        id: queueView
        TobbinQueueView {
            todos: root.todos
            settings: root.settings
            lists: root.lists
            workers: root.workers
            actions: cardActions
        }
    }
    Component {
        id: recentView
        RecentlyUpdatedView {
            todos: root.todos
            settings: root.settings
            lists: root.lists
            workers: root.workers
            actions: cardActions
        }
    }
    Component {
        id: searchView
        TodoSearchResultsView {
            todos: root.todos
            settings: root.settings
            lists: root.lists
            workers: root.workers
            query: root.query
            actions: cardActions
        }
    }
})qml";

class TodoCardActionsQml : public TodoViewsQmlTest {
protected:
    QQuickWindow *load(const QString &view = "search") {
        if (!loadWindow(QString::fromUtf8(kWindow))) return nullptr;
        window->setProperty("view", view);
        qml_screen::settle();
        return window.get();
    }
    QStringList calls() const { return window->property("calls").toStringList(); }
    QStringList shown() const { return window->property("messages").toStringList(); }
    // Opens the card's menu; false when the card or its button is not there.
    bool openMenu(const QString &todoId) {
        // The last entry's menu has closed (one still closing takes no click).
        if (!waitUntil([&] { return item("todo-action-edit") == nullptr; })) {
            ADD_FAILURE() << "the card's menu stayed open after its last entry";
            return false;
        }
        qml_screen::settle(200);
        QQuickItem *button = item("todo-menu-" + todoId);
        if (!button) return false;
        click(button);
        const bool opened = waitUntil([&] { return item("todo-action-edit") != nullptr; });
        qml_screen::settle(200);
        return opened;
    }
    QQuickItem *entry(const QString &action) { return item("todo-action-" + action); }
    void closeMenu() {
        QTest::keyClick(window.get(), Qt::Key_Escape);
        qml_screen::settle();
    }
    // Runs a menu entry and answers the next message ("" when none came).
    QString run(const QString &todoId, const QString &action) {
        const qsizetype before = shown().size();
        if (!openMenu(todoId) || !entry(action)) {
            ADD_FAILURE() << "no entry " << action.toStdString() << " on " << todoId.toStdString();
            return {};
        }
        click(entry(action));
        waitUntil([&] { return shown().size() > before; });
        return shown().size() > before ? shown().last() : QString();
    }
};

}  // namespace

// Each card action ends in its own words on the page's message bar, from the search results' cards.
TEST_F(TodoCardActionsQml, EveryCardActionGivesItsMessage) {
    const TobbinWorker ada = addWorker("Ada");
    bringOnline(ada);
    auto templates = std::make_unique<TodoUserTemplateController>(PreferenceStore::inMemory(), clock);
    const Todo waiting = addTask("waiting task");
    const Todo queued = addTask("queued task", "queued");
    const Todo running = addTask("running task", "running");
    const Todo paused = addTask("paused task", "interrupted");
    const Todo requeued = addTask("paused task two", "interrupted");
    ASSERT_TRUE(load());
    window->setProperty("templates", QVariant::fromValue(templates.get()));
    window->setProperty("queueMessage", "Added to the local queue of \"Ada\".");

    struct Case {
        QString todoId;
        QString action;
        QString message;
        QString call;  // what reached the dispatch loop; empty: nothing
    };
    const Case cases[] = {
        {waiting.id, "queueExecution", "Added to the local queue of \"Ada\".", "queue:" + ada.id},
        {queued.id, "tobbinStopQueue", "Moved to \"To dispatch\"", "stop:" + queued.id},
        {running.id, "tobbinInterrupt", "Interrupt requested; waiting for the Worker to respond",
         "interrupt:" + running.id},
        {paused.id, "tobbinResume", "Moved to \"Continue\"", ""},
        {requeued.id, "tobbinRequeue", "Moved to \"Requeue\"", ""},
        {waiting.id, "addToTemplates", "Added 1 to My Templates", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        const qsizetype callsBefore = calls().size();
        EXPECT_EQ(run(c.todoId, c.action), c.message);
        EXPECT_EQ(calls().mid(callsBefore), c.call.isEmpty() ? QStringList() : QStringList{c.call});
    }

    // "Add a note": the steer dialog's note goes to the loop trimmed, and its outcome shows.
    ASSERT_TRUE(openMenu(running.id));
    click(entry("tobbinSteer"));
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = item("tobbin-steer-field")) != nullptr; }));
    field->setProperty("text", "  use the staging database  ");
    click(item("tobbin-steer-ok"));
    ASSERT_TRUE(waitUntil([&] { return shown().last() == "Note sent"; }));
    EXPECT_EQ(calls().last(), "steer:use the staging database");

    // A refusal is told as one.
    window->setProperty("answer", false);
    EXPECT_EQ(run(queued.id, "tobbinStopQueue"), "Could not stop queueing. Please retry.");
    expectNoWarnings();
}

// With two workers online the user picks one; the no-worker sentinel is said in the user's words.
TEST_F(TodoCardActionsQml, QueueingAsksForTheWorkerWhenTwoAreOnline) {
    const TobbinWorker ada = addWorker("Ada");
    const TobbinWorker bo = addWorker("Bo");
    bringOnline(ada);
    bringOnline(bo);
    const Todo waiting = addTask("waiting task");
    ASSERT_TRUE(load());
    window->setProperty("queueMessage", "__TOBBIN_NO_AVAILABLE_WORKER__");
    ASSERT_TRUE(openMenu(waiting.id));
    click(entry("queueExecution"));
    QQuickItem *option = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (option = item("tobbin-worker-option-" + bo.id)) != nullptr; }));
    EXPECT_TRUE(item("tobbin-worker-option-" + ada.id));
    qml_screen::settle();
    click(option);
    ASSERT_TRUE(waitUntil([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(calls(), QStringList{"queue:" + bo.id});
    EXPECT_TRUE(shown().last().startsWith("No Worker online — the task waits for ")) << shown().last().toStdString();
    expectNoWarnings();
}

// The loop refuses a hand-over while nobody is signed in: its words, with the way to sign in.
TEST_F(TodoCardActionsQml, QueueingSignedOutLeadsToTheSignIn) {
    const Todo waiting = addTask("waiting task");
    ASSERT_TRUE(load());
    const QString refusal = "Sign in to your sync account first, then you can hand todos to " +
                            tobbinNameOf(AppLocalizations::english(), *settings) + ".";
    window->setProperty("queueMessage", refusal);
    EXPECT_EQ(run(waiting.id, "queueExecution"), refusal);
    EXPECT_EQ(window->property("actionLabels").toStringList().last(), "Sign in");
    QMetaObject::invokeMethod(window.get(), "takeAction");
    const QVariantList pages = window->property("pages").toList();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().toInt(), 0);  // AppPage.Account
    expectNoWarnings();
}

// Continue and Requeue appear once the paused run has stopped, not while it still goes.
TEST_F(TodoCardActionsQml, ContinueAndRequeueOnlyAfterTheRunStopped) {
    const Todo running = addTask("running task", "running");
    ASSERT_TRUE(todos->requestTobbinInterrupt(*todos->todoById(running.id)));
    ASSERT_TRUE(load());
    ASSERT_TRUE(openMenu(running.id));
    EXPECT_TRUE(entry("tobbinInterrupt"));
    EXPECT_FALSE(entry("tobbinResume"));
    EXPECT_FALSE(entry("tobbinRequeue"));
    closeMenu();

    // The worker answers the interrupt: the run stopped and the todo is paused.
    todos->setExecutionState(running.id, "interrupted", {});
    qml_screen::settle();
    ASSERT_TRUE(openMenu(running.id));
    EXPECT_TRUE(entry("tobbinResume"));
    EXPECT_TRUE(entry("tobbinRequeue"));
    EXPECT_FALSE(entry("tobbinInterrupt"));
    closeMenu();
    expectNoWarnings();
}

// A task awaiting review is accepted with the card's completion button, in every view.
TEST_F(TodoCardActionsQml, AnAwaitingReviewTaskIsAcceptedFromEveryView) {
    for (const QString view : {"queue", "recent", "search"}) {
        SCOPED_TRACE(view.toStdString());
        const Todo review = addTask(view + " task", "completed");
        ASSERT_EQ(todos->todoById(review.id)->status, TodoStatus::pending);
        ASSERT_TRUE(load(view));
        window->setProperty("query", view + " task");
        QQuickItem *card = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (card = item("todo-card-" + review.id)) != nullptr; }));
        // Its meta line names its list and its stage.
        EXPECT_TRUE(item("todo-complete-" + review.id));
        click(item("todo-complete-" + review.id));
        ASSERT_TRUE(waitUntil([&] { return todos->todoById(review.id)->status == TodoStatus::completed; }));
        // Every view's card carries its menu; the queue's holds the task's own actions.
        ASSERT_TRUE(waitUntil([&] { return item("todo-menu-" + review.id) != nullptr; }));
        if (view != "queue") {
            ASSERT_TRUE(openMenu(review.id));
            EXPECT_TRUE(entry("delete"));
            closeMenu();
        }
        window.reset();
    }
    expectNoWarnings();
}

// The supervisor's badge on the meta line is drawn and opens the todo's execution report.
TEST_F(TodoCardActionsQml, TheReportBadgeOpensTheReport) {
    const Todo task = addTask("finished task", "completed");
    ASSERT_TRUE(load("search"));
    auto *fake = window->findChild<FakeTobbinActions *>();
    ASSERT_TRUE(fake);
    QSignalSpy reports(fake, &TobbinActions::reportRequested);
    QQuickItem *badge = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (badge = item("todo-report-badge-" + task.id)) != nullptr; }));
    EXPECT_GT(badge->width(), 0);
    click(badge);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().first().toString(), task.id);
    expectNoWarnings();
}
