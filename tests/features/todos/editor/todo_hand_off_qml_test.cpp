#include "features/todos/todo_views_fixture.h"

#include "application/supervisor/tobbin_actions.h"

namespace {

// The root's queue call as the editor reaches it: it queues the todo for the given worker in the
// controller, as the dispatch loop does for a local worker, and answers with the loop's sentence.
class FakeDispatch : public TobbinActions {
public:
    explicit FakeDispatch(TodoController *todos, TobbinWorkersController *workers)
        : m_todos(todos), m_workers(workers) {}
    QCoro::QmlTask queue(const QString &todoId, const QString &workerId) override {
        const auto worker = m_workers->tobbinWorkerById(workerId);
        TobbinExecutionUpdate update;
        if (worker) {
            update.targetWorkerId = worker->id;
            update.targetWorkerName = worker->name;
        }
        m_todos->setExecutionState(todoId, QStringLiteral("queued"), QString(), update);
        // The sentence is Chinese whatever the UI language is; the test below expects the page
        // message in English, so the translation has to happen on the way from here to the page.
        return ready(QVariantMap{
            {QStringLiteral("message"), QStringLiteral("已加入「%1」的本机执行队列。").arg(worker ? worker->name : QString())},
            {QStringLiteral("failure"), QString()}});
    }
    // An unknown id answers false: the && stops before the empty result is dereferenced.
    QCoro::QmlTask stop(const QString &todoId) override {
        const auto todo = m_todos->todoById(todoId);
        return ready(todo && m_todos->stopTobbinQueue(*todo));
    }
    QCoro::QmlTask interrupt(const QString &) override { return ready(false); }
    QCoro::QmlTask steer(const QString &, const QString &) override { return ready(false); }
    QCoro::QmlTask reassign(const QString &, const QString &) override { return ready(QVariantMap()); }
    QCoro::QmlTask deleteWorker(const QString &) override { return ready(QVariantMap{{"refusal", QString()}}); }
    QCoro::QmlTask releaseTasks(const QString &) override { return ready(QVariantMap{{"released", 0}}); }
    QCoro::QmlTask checkStatus(const QString &) override { return ready(QVariantMap()); }

private:
    TodoController *m_todos;
    TobbinWorkersController *m_workers;
};

class TodoHandOffQml : public TodoViewsQmlTest {
protected:
    // The base set-up comes first because it provides the controllers that the dispatch object
    // borrows. In the QML, the four controllers are required properties and must be supplied as
    // the window is created, while dispatch is an ordinary property that starts as null.
    void SetUp() override {
        TodoViewsQmlTest::SetUp();
        dispatch = std::make_unique<FakeDispatch>(todos.get(), workers.get());
        ASSERT_TRUE(loadWindow(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Editor
QuillmereWindow {
    id: root
    required property TodoController todos
    required property SettingsController settings
    required property TobbinWorkersController workers
    required property ListsController lists
    property TobbinActions dispatch: null
    property string lastPageMessage
    property string lastPageAction
    width: 900; height: 800
    visible: true
    TodoEditorSheet {
        objectName: "editorSheet"
        todoController: root.todos
        settingsController: root.settings
        listsController: root.lists
        workersController: root.workers
        dispatch: root.dispatch
        cardOnWideScreen: true
        onPageMessage: (text, actionLabel) => { root.lastPageMessage = text; root.lastPageAction = actionLabel }
    }
})qml"));
        // The sheet binds its dispatch to root.dispatch, so setting the root's property after
        // loading also reaches the sheet.
        window->setProperty("dispatch", QVariant::fromValue<QObject *>(dispatch.get()));
        sheet = window->findChild<QObject *>(QStringLiteral("editorSheet"));
        // A fatal failure in SetUp keeps the test body from running, so tests may use sheet
        // without a null check.
        ASSERT_TRUE(sheet);
    }
    // The window goes first, while the controllers and the dispatch object that its bindings refer
    // to still exist.
    void TearDown() override {
        window.reset();
        TodoViewsQmlTest::TearDown();
    }
    // Looks the item up again on each poll, because items may be created only after a click. The
    // result is null if the wait runs out, so assert it before reading a property from it.
    QQuickItem *shown(const QString &name) {
        QQuickItem *found = nullptr;
        waitUntil([&] { return (found = item(name)) != nullptr; });
        return found;
    }
    bool sheetOpen() { return sheet->property("opened").toBool(); }
    // An empty QVariant arrives in QML as undefined, so the form opens with no presets.
    void openNew() {
        QMetaObject::invokeMethod(sheet, "openNew", Q_ARG(QVariant, {}), Q_ARG(QVariant, {}), Q_ARG(QVariant, {}),
                                  Q_ARG(QVariant, {}));
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    }
    // ok starts as false, so a call that could not be made fails just like a refused one. A
    // failing ASSERT here returns from this helper only; the calling test goes on.
    void openEdit(const QString &id) {
        bool ok = false;
        QMetaObject::invokeMethod(sheet, "openEdit", Q_RETURN_ARG(bool, ok), Q_ARG(QString, id));
        ASSERT_TRUE(ok);
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    }

    // Members of this class are destroyed before those of the base, so without the reset in
    // TearDown the window would outlive this object while still bound to it.
    std::unique_ptr<FakeDispatch> dispatch;
    // Owned by the window and dangling once TearDown has reset it.
    QObject *sheet = nullptr;
};

}  // namespace

// Two workers are online, so ending up with the second one proves that the click on the chip
// counted and not the default choice.
TEST_F(TodoHandOffQml, ANewTodoIsHandedToTheChosenWorkerThroughTheSheet) {
    const TobbinWorker ada = addWorker("Ada");
    const TobbinWorker bo = addWorker("Bo");
    bringOnline(ada);
    bringOnline(bo);
    openNew();
    // No field is clicked first: the keys go to whatever has focus, so the title check further
    // down also proves that the title field takes focus on opening.
    qml_screen::typeText(window.get(), QStringLiteral("Port the importer"));

    // The first switch-on shows the guide once.
    click(shown(QStringLiteral("todo-editor-handoff-switch")));
    // Checked before the guide is dismissed: the answer is stored when the switch goes on, not
    // when "done" is clicked.
    EXPECT_TRUE(settings->tobbinDispatchGuideAnswered());
    QQuickItem *done = shown(QStringLiteral("tobbin-dispatch-guide-done"));
    ASSERT_TRUE(done) << "the guide shows";
    click(done);
    // The guide has to be gone before the next click, which is meant for the form beneath it.
    ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("tobbin-dispatch-guide-done")); }));

    // "Manage Workers" shows the worker settings over the sheet; its back action returns to the form.
    click(shown(QStringLiteral("tobbin-worker-manage-button")));
    QQuickItem *page = shown(QStringLiteral("tobbinSettingsPage"));
    ASSERT_TRUE(page);
    qml_screen::settle(600);  // the sheet and the page slide in
    // The search starts at the settings page, so a Back button elsewhere in the window cannot
    // match. It compares the tooltip text and therefore needs the English UI.
    click(qml_screen::findItemWhere(page, [](QQuickItem *i) { return i->property("toolTipText") == "Back"; }));
    ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("tobbinSettingsPage")); }));
    qml_screen::settle(600);  // and slide out
    EXPECT_TRUE(sheetOpen());

    // Pick the second worker; the primary only awaits, the queue action is behind the arrow.
    click(shown(QStringLiteral("tobbin-worker-chip-") + bo.id));
    QQuickItem *primary = shown(QStringLiteral("tobbin-queue-button"));
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->property("text").toString(), QStringLiteral("Awaiting Vidu ZI Vuzaruduze"));
    click(shown(QStringLiteral("tobbin-queue-more-button")));
    // The options appear only after the arrow is clicked, so their container is awaited before an
    // entry is picked.
    ASSERT_TRUE(shown(QStringLiteral("tobbin-queue-option-shell")));
    click(shown(QStringLiteral("tobbin-queue-execution")));

    ASSERT_TRUE(waitUntil([&] { return !sheetOpen(); }));
    // This list is a snapshot from before the stop; the later status check has to ask the
    // controller again.
    const QList<Todo> active = todos->activeTodos();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active.first().title, QStringLiteral("Port the importer"));
    EXPECT_TRUE(active.first().isTobbinTask);
    EXPECT_EQ(active.first().tobbinExecutionStatus(), QStringLiteral("queued"));
    EXPECT_EQ(active.first().tobbinTargetWorkerId(), bo.id);
    // The loop's fixed answer reads in the UI language.
    EXPECT_EQ(window->property("lastPageMessage").toString(), QStringLiteral("Added to \"Bo\"'s queue on this computer."));
    EXPECT_EQ(window->property("lastPageAction").toString(), QString()) << "no list opener given: no action";

    // Opened again, the queued todo offers Stop queue; stopping goes through the root.
    openEdit(active.first().id);
    QQuickItem *stop = shown(QStringLiteral("tobbin-queue-button"));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->property("text").toString(), QStringLiteral("Stop queue"));
    click(stop);
    // Stopping turns "queued" into "waiting" but keeps the target worker, which is why the button
    // then reads "Confirm" and not "Add to queue".
    ASSERT_TRUE(waitUntil([&] { return todos->activeTodos().first().tobbinExecutionStatus() == "waiting"; }));
    ASSERT_TRUE(waitUntil([&] { return stop->property("text").toString() == QStringLiteral("Confirm"); }));
    expectNoWarnings();
}

// Writes the split button with its overlay open, in both palettes and languages, wide and narrow:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1400x900x24"
//     build/tests/quillmere_tests --gtest_also_run_disabled_tests --gtest_filter='TodoHandOffQml.*Screenshots'
TEST_F(TodoHandOffQml, DISABLED_Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const TobbinWorker ada = addWorker("Ada");
    const TobbinWorker bo = addWorker("Bo's laptop");
    // Never brought online, so the pictures are taken with two workers online and one offline.
    addWorker("Studio");
    bringOnline(ada);
    bringOnline(bo);
    const Todo done = addTask("Refactor the sync engine's outbox", "completed");
    TobbinExecutionUpdate update;
    update.report = QStringLiteral(
        "Split the outbox into slices of 100 and added a retry for missing credentials. "
        "All 42 tests pass.");
    update.targetWorkerId = ada.id;
    update.targetWorkerName = ada.name;
    // Sets both a short summary ("Done") and a longer report, giving the brief shot below a
    // finished run with a full report.
    todos->setExecutionState(done.id, QStringLiteral("completed"), QStringLiteral("Done"), update);
    const Todo queued = addTask("Write the importer for the old backup format", "queued");
    target(queued, bo);

    forEachLook([&](const QString &look) {
        for (const int width : {900, 380}) {
            window->resize(width, 800);
            // The 600 only picks the file name suffix: 900 gives "wide" and 380 gives "narrow".
            const QString size = width > 600 ? QStringLiteral("wide") : QStringLiteral("narrow");
            openEdit(queued.id);
            click(shown(QStringLiteral("tobbin-queue-more-button")));
            ASSERT_TRUE(shown(QStringLiteral("tobbin-queue-option-shell")));
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "hand-off-split-open-" + look + "-" + size, 500));
            // Clicking the barrier dismisses the open options before the sheet itself is closed.
            click(shown(QStringLiteral("tobbin-queue-options-barrier")));
            QMetaObject::invokeMethod(sheet, "close");
            ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));

            openEdit(done.id);
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "hand-off-brief-" + look + "-" + size, 500));
            QMetaObject::invokeMethod(sheet, "close");
            ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
        }
    });
}

