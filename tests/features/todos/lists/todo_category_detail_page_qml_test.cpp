#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "core/app_typography.h"
#include "data/local/preference_store.h"
#include "data/remote/tobbin_mutterings_remote_store.h"
#include "features/todos/home/home_page_view_model.h"
#include "features/todos/lists/todo_appear_gate.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/drawn_fonts.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class Offline final : public HttpGetClient {
public:
    QCoro::Task<HttpGetReply> get(QUrl, std::chrono::milliseconds) override {
        throw HttpGetError(QStringLiteral("offline"));
        co_return HttpGetReply{};
    }
};

// The list page pushed over a home page in a StackView, over real controllers.
class ListDetailQml : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        PrivateListUnlocks::instance()->resetForTesting();
        TodoAppearGate::instance()->resetForTesting();
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
        runTask(settings->ready().wait());
        AppTheme::instance()->setPalette(settings->palette(), false);
        todos = std::make_unique<TodoController>();
        HomePageViewModel::setDefaultMutteringsStore(
            std::make_shared<TobbinMutteringsRemoteStore>(std::make_shared<Offline>()));
        engine.addImportPath(QStringLiteral("qrc:/"));
        EXPECT_TRUE(lists->saveCategory("work", "Work", "", {}));
        work = lists->categories().last().id;
    }
    void TearDown() override {
        window.reset();
        HomePageViewModel::setDefaultMutteringsStore(nullptr);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }
    void load(int width, int height) {
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Home
import Quillmere.Todos.Lists
import Quillmere.Todos.Editor
import Quillmere.Testing
QuillmereWindow {
    id: root
    required property SettingsController settings
    required property ListsController lists
    required property TodoController todos
    // What the list page asked of the window; its services grant a manual sync and open the
    // window's editor here.
    property var opened: []
    readonly property FakeScreenServices services: FakeScreenServices {}
    visible: true
    TodoEditorSheet {
        id: editor
        todoController: root.todos
        settingsController: root.settings
        listsController: root.lists
        cardOnWideScreen: true
        onFinished: todoId => root.services.editorClosed(todoId ? String(todoId) : "")
    }
    Connections {
        target: root.services
        function onEditRequested(todoId: string) { editor.openEdit(todoId) }
        function onNewTodoRequested(listId: string, groupId: string, tobbinTask: bool, showListSelector: bool) {
            editor.openNew(listId, groupId, tobbinTask, showListSelector)
        }
    }
    // A page the user opened, such as Settings.
    Component {
        id: otherPage
        Page { objectName: "other-page" }
    }
    function pushOtherPage() { stack.push(otherPage) }
    function popPage() { stack.pop() }
    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        focus: true
        initialItem: HomePage {
            settings: root.settings
            lists: root.lists
            todos: root.todos
            listDetailPage: Component {
                TodoCategoryDetailPage {
                    settings: root.settings
                    lists: root.lists
                    todos: root.todos
                    services: root.services
                    onOpenPageRequested: (kind, properties) => root.opened = root.opened.concat([kind])
                }
            }
        }
    }
})qml",
                          QUrl(QStringLiteral("qrc:/ListDetailTest.qml")));
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(settings.get())},
                                                   {QStringLiteral("lists"), QVariant::fromValue(lists.get())},
                                                   {QStringLiteral("todos"), QVariant::fromValue(todos.get())},
                                                   {QStringLiteral("width"), width},
                                                   {QStringLiteral("height"), height}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->resize(width, height);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        qml_screen::settle(100);
    }
    // The visible item of that name: a row the list let go waits hidden with its former todo's
    // card, and may come before that todo's own row.
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(window->contentItem(), name); }
    // The todo ids the search results hold, in order.
    QStringList resultIds() {
        QQuickItem *results = item("list-detail-list");
        QObject *model = results ? results->property("model").value<QObject *>() : nullptr;
        QStringList ids;
        if (model) QMetaObject::invokeMethod(model, "todoIds", Q_RETURN_ARG(QStringList, ids));
        return ids;
    }
    QQuickItem *wait(const QString &name) {
        waitUntil([&] { return item(name) != nullptr; });
        return item(name);
    }
    void click(QQuickItem *target) {
        ASSERT_TRUE(target);
        qml_screen::clickCentre(window.get(), target);
    }
    QPoint centreOf(QQuickItem *target) {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    Todo add(const QString &title, int level, const QString &group = {}) {
        TodoDraft draft;
        draft.title = title;
        draft.categoryId = work;
        draft.backgroundColorId = QString::number(level);
        if (!group.isEmpty()) draft.groupId = group;
        return *todos->create(draft);
    }
    void openWork() { click(wait("list-" + work)); }

    MessageCatcher messages;
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QString work;
};

}  // namespace

TEST_F(ListDetailQml, CompletesOnceDragsAcrossGroupsAndRenames) {
    const QString trip = *lists->addTodoGroup(work, "Trip");
    const Todo first = add("Book flights", 4, trip);
    const Todo second = add("Pack", 2, trip);
    const Todo lone = add("Water plants", 1);
    load(500, 800);
    openWork();
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    qml_screen::settle(500);  // the push transition

    // Two taps within 400 ms complete the todo once, 400 ms after the first.
    QQuickItem *button = wait("todo-complete-" + lone.id);
    const QPoint at = qml_screen::restingCentre(button);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(todos->todoById(lone.id)->status, TodoStatus::pending);
    ASSERT_TRUE(waitUntil([&] { return todos->todoById(lone.id)->status == TodoStatus::completed; }));
    qml_screen::settle(300);
    EXPECT_EQ(todos->todoById(lone.id)->status, TodoStatus::completed);
    ASSERT_TRUE(wait("done-" + lone.id));

    // Press and hold "Pack", drag it above "Book flights": it takes that todo's importance.
    QQuickItem *pack = wait("todo-card-" + second.id);
    QQuickItem *flights = wait("todo-card-" + first.id);
    const QPoint from = qml_screen::restingCentre(pack);  // the completed todo's row has gone
    const QPoint to = flights->mapToScene(QPointF(flights->width() / 2, 8)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, from);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("todo-drag-proxy") != nullptr; }, 10'000));
    for (int step = 1; step <= 6; ++step) {
        QTest::mouseMove(window.get(), from + (to - from) * step / 6);
        QTest::qWait(20);
    }
    // The drop line marks where it lands: the top of that todo's row.
    QQuickItem *dropLine = item("list-drop-indicator");
    ASSERT_TRUE(dropLine && dropLine->isVisible());
    EXPECT_GT(flights->mapToItem(dropLine->parentItem(), QPointF()).y(), 0);
    EXPECT_NEAR(dropLine->y() + 1, flights->mapToItem(dropLine->parentItem(), QPointF()).y(), 2);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(waitUntil([&] { return todos->todoById(second.id)->backgroundColorId == "4"; }));
    EXPECT_EQ(todos->todoById(second.id)->groupId, trip);
    EXPECT_FALSE(item("todo-drag-proxy"));

    // Rename the group through its menu and the name dialog.
    click(wait("group-menu-" + trip));
    qml_screen::settle(300);
    click(wait("group-rename"));
    QQuickItem *field = wait("group-name-field");
    ASSERT_TRUE(field);
    field->setProperty("text", QStringLiteral("   "));
    click(wait("group-name-ok"));
    EXPECT_TRUE(wait("group-name-error"));  // blank is refused inside the dialog
    field->setProperty("text", QStringLiteral("  Holiday "));
    click(item("group-name-ok"));
    ASSERT_TRUE(waitUntil([&] { return lists->categories().last().effectiveGroups().at(1).name == u"Holiday"; }));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The built-in groups are stored with their Chinese names, which peers read; an English screen
// shows them in English, and confirming the rename dialog unchanged keeps the stored name.
TEST_F(ListDetailQml, BuiltInGroupNamesShowInTheUiLanguage) {
    add("Water plants", 1);
    load(500, 800);
    openWork();
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    qml_screen::settle(500);
    const auto shown = [&](const QString &text) {
        return qml_screen::findItemWhere(window->contentItem(), [&](QQuickItem *it) {
                   return it->isVisible() && it->property("text").toString() == text;
               }) != nullptr;
    };
    EXPECT_TRUE(shown("Default group"));
    EXPECT_FALSE(shown(TodoListGroup::kDefaultName));

    click(wait("group-menu-" + TodoListGroup::kDefaultId));
    qml_screen::settle(300);
    click(wait("group-rename"));
    QQuickItem *field = wait("group-name-field");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), "Default group");
    click(wait("group-name-ok"));
    qml_screen::settle(300);
    EXPECT_EQ(lists->categories().last().effectiveGroups().first().name, TodoListGroup::kDefaultName);
}

// A sync that changes the rows while a todo is lifted: the drop still moves the lifted todo,
// found by its id, and nothing else; a lifted todo that goes away ends the drag without a drop.
TEST_F(ListDetailQml, DropMovesTheLiftedTodoWhenRowsChangeUnderIt) {
    const Todo top = add("Call the bank", 5);
    const Todo middle = add("Pay rent", 3);
    const Todo low = add("Sort photos", 1);
    load(500, 800);
    openWork();
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    qml_screen::settle(500);  // the push transition

    // Lift "Sort photos" and hold it over the top of "Call the bank".
    const auto liftOnto = [&](const Todo &lifted, const Todo &onto) {
        QQuickItem *from = wait("todo-card-" + lifted.id);
        QQuickItem *over = wait("todo-card-" + onto.id);
        if (!from || !over) return QPoint();
        const QPoint start = centreOf(from);
        const QPoint to = over->mapToScene(QPointF(over->width() / 2, 8)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, start);
        if (!QTest::qWaitFor([&] { return item("todo-drag-proxy") != nullptr; }, 10'000)) return QPoint();
        for (int step = 1; step <= 6; ++step) {
            QTest::mouseMove(window.get(), start + (to - start) * step / 6);
            QTest::qWait(20);
        }
        return to;
    };
    const QPoint at = liftOnto(low, top);
    ASSERT_FALSE(at.isNull());

    // A sync brings a new todo to the top of the list: every row below it moves down one place.
    QList<Todo> synced = todos->todos().toList();
    Todo arrived = top;
    arrived.id = QStringLiteral("arrived-by-sync");
    arrived.title = QStringLiteral("Water the garden");
    synced.prepend(arrived);
    todos->restore(synced);
    ASSERT_TRUE(waitUntil([&] { return item("todo-card-arrived-by-sync") != nullptr; }));
    qml_screen::settle(100);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, at);

    // The lifted todo went to the top and took the importance of the todo that now follows it.
    ASSERT_TRUE(waitUntil([&] { return todos->todoById(low.id)->backgroundColorId == "5"; }));
    EXPECT_EQ(resultIds().value(0), low.id) << resultIds().join(u' ').toStdString();
    EXPECT_EQ(todos->todoById(middle.id)->backgroundColorId, "3");
    EXPECT_EQ(todos->todoById(top.id)->backgroundColorId, "5");
    EXPECT_EQ(resultIds().indexOf(middle.id), resultIds().size() - 1);
    EXPECT_FALSE(item("todo-drag-proxy"));

    // Lifted, then deleted by a sync: the drag ends, the release moves nothing.
    const QStringList before = resultIds();
    const QPoint again = liftOnto(middle, low);
    ASSERT_FALSE(again.isNull());
    todos->deleteTodo(*todos->todoById(middle.id));
    ASSERT_TRUE(waitUntil([&] { return item("todo-drag-proxy") == nullptr; }));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, again);
    qml_screen::settle(100);
    QStringList expected = before;
    expected.removeAll(middle.id);
    EXPECT_EQ(resultIds(), expected);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A drag lasts until the drop, however far: the list scrolls at its edge and lets the lifted
// todo's row go (out of view and its cache) to reuse it, and the drag goes on without it. The first
// of 200 todos, carried to the end, lands last.
TEST_F(ListDetailQml, ALiftedTodoIsCarriedAcrossTheWholeList) {
    for (int i = 0; i < 200; ++i) add(QString("Todo %1").arg(i), 3);
    load(500, 700);
    openWork();
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    qml_screen::settle(500);  // the push transition
    QQuickItem *list = wait("list-detail-list");
    ASSERT_TRUE(list);
    const QStringList before = resultIds();
    ASSERT_EQ(before.size(), 200);
    const QString first = before.first();

    QQuickItem *card = wait("todo-card-" + first);
    ASSERT_TRUE(card);
    const QPoint start = centreOf(card);
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("todo-drag-proxy") != nullptr; }, 10'000));
    // Down to the list's bottom edge, and held there while the list scrolls to its end.
    const QPoint edge = list->mapToScene(QPointF(list->width() / 2, list->height() - 2)).toPoint();
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(window.get(), start + (edge - start) * step / 8);
        QTest::qWait(20);
    }
    ASSERT_TRUE(waitUntil([&] { return list->property("atYEnd").toBool(); }, 120'000));
    EXPECT_FALSE(item("todo-card-" + first));  // its row went
    ASSERT_TRUE(item("todo-drag-proxy"));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, edge);

    QStringList expected = before.mid(1);
    expected.append(first);
    ASSERT_TRUE(waitUntil([&] { return resultIds() == expected; })) << resultIds().join(u' ').toStdString();
    EXPECT_FALSE(item("todo-drag-proxy"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(ListDetailQml, SplitPaneFollowsTheWindow) {
    add("Book flights", 4);
    settings->setSplitSelectedListId("cat:" + work);
    load(1000, 700);
    // The first wide build restores the stored selection into the right pane.
    ASSERT_TRUE(wait("todo-list-detail-pane-cat:" + work));
    // The home page hears when the pane's search opens and closes.
    QQuickItem *home = item("homePage");
    QQuickItem *pane = item("todo-list-detail-pane-cat:" + work);
    QMetaObject::invokeMethod(pane, "startSearch");
    EXPECT_TRUE(home->property("splitPaneSearching").toBool());
    QMetaObject::invokeMethod(pane, "exitSearch");
    EXPECT_FALSE(home->property("splitPaneSearching").toBool());
    QMetaObject::invokeMethod(pane, "startSearch");

    // Narrow: the selection opens as a page at once, without the pane's search; wide again: it
    // folds back into the pane.
    window->resize(480, 700);
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    EXPECT_FALSE(home->property("splitPaneSearching").toBool());
    EXPECT_FALSE(item("todo-list-detail-page-cat:" + work)->property("inPageSearch").toBool());
    window->resize(1000, 700);
    ASSERT_TRUE(waitUntil([&] { return item("todo-list-detail-page-cat:" + work) == nullptr; }));
    ASSERT_TRUE(wait("todo-list-detail-pane-cat:" + work));
    EXPECT_EQ(settings->splitSelectedListId(), "cat:" + work);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A page the user opened over the home page, or over a list page, stays on top when the window
// crosses the split width either way.
TEST_F(ListDetailQml, APageOpenedOverTheListsStaysOnTopAcrossTheSplitWidth) {
    settings->setSplitSelectedListId("cat:" + work);
    load(1000, 700);
    ASSERT_TRUE(wait("todo-list-detail-pane-cat:" + work));
    QQuickItem *stack = item("pageStack");
    QObject *home = item("homePage");
    QObject *vm = home->property("viewModel").value<QObject *>();
    QObject *splitStep = home->findChild<QObject *>("home-split-step");
    ASSERT_TRUE(stack && vm && splitStep);
    const auto current = [&] { return stack->property("currentItem").value<QQuickItem *>(); };
    const auto settled = [&] { return !stack->property("busy").toBool() && !splitStep->property("running").toBool(); };
    const auto crossTo = [&](int width) {
        window->resize(width, 700);
        return waitUntil([&] { return vm->property("splitLayout").toBool() == (width >= 600) && settled(); });
    };

    // Wide to narrow over the home page with a list in its pane.
    QMetaObject::invokeMethod(window.get(), "pushOtherPage");
    ASSERT_TRUE(waitUntil([&] { return current()->objectName() == "other-page" && settled(); }));
    ASSERT_TRUE(crossTo(480));
    EXPECT_EQ(current()->objectName(), "other-page");
    EXPECT_EQ(stack->property("depth").toInt(), 2);

    // Narrow to wide over a list page.
    QMetaObject::invokeMethod(window.get(), "popPage");
    ASSERT_TRUE(waitUntil([&] { return current() == home && settled(); }));
    EXPECT_EQ(stack->property("depth").toInt(), 1);
    openWork();
    ASSERT_TRUE(waitUntil([&] { return wait("todo-list-detail-page-cat:" + work) && settled(); }));
    QMetaObject::invokeMethod(window.get(), "pushOtherPage");
    ASSERT_TRUE(waitUntil([&] { return current()->objectName() == "other-page" && settled(); }));
    ASSERT_TRUE(crossTo(1000));
    EXPECT_EQ(current()->objectName(), "other-page");
    EXPECT_EQ(stack->property("depth").toInt(), 3);
    EXPECT_EQ(vm->property("selection").toString(), "cat:" + work);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The page paints its background only over something else: while it slides over the home page
// and in the split pane. At rest in the stack the page below is hidden and the window's own colour
// is all that lies behind it.
TEST_F(ListDetailQml, TheBackgroundPaintsOnlyOverAnotherPage) {
    add("Book flights", 4);
    load(520, 800);
    const auto background = [](QQuickItem *page) { return page->property("background").value<QQuickItem *>(); };
    QQuickItem *stack = item("pageStack");
    ASSERT_TRUE(stack);
    openWork();
    int moving = 0;
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *page = qml_screen::findItem(window->contentItem(), "todo-list-detail-page-cat:" + work);
        if (page && stack->property("busy").toBool()) {
            ++moving;
            EXPECT_TRUE(background(page)->isVisible());
        }
        return page && !stack->property("busy").toBool();
    }));
    EXPECT_GT(moving, 0);
    qml_screen::settle(200);
    EXPECT_FALSE(background(item("todo-list-detail-page-cat:" + work))->isVisible());
    EXPECT_FALSE(item("homePage"));
    EXPECT_EQ(window->color(), QColor(AppTheme::instance()->pageBackground()));

    window->resize(1000, 800);
    QQuickItem *pane = wait("todo-list-detail-pane-cat:" + work);
    ASSERT_TRUE(pane);
    EXPECT_TRUE(background(pane)->isVisible());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The more menu in the app bar drives the page: it creates a group, opens the in-page search,
// and the back action closes the search before it leaves the page.
TEST_F(ListDetailQml, ListMenuSearchAndBackGuard) {
    const Todo milk = add("Buy milk", 3);
    const Todo run = add("MILK run", 2);
    const Todo bread = add("Bread", 1);
    Todo cow = add("milk the cow", 1);
    todos->toggleCompleted(cow);
    load(520, 800);
    openWork();
    QQuickItem *page = wait("todo-list-detail-page-cat:" + work);
    ASSERT_TRUE(page);
    qml_screen::settle(500);

    // Create Group through the menu and the name dialog.
    click(wait("list-more-button"));
    ASSERT_TRUE(wait("list-edit"));  // the window can open the list editor
    click(wait("list-create-group"));
    QQuickItem *name = wait("group-name-field");
    ASSERT_TRUE(name);
    name->setProperty("text", QStringLiteral("Later"));
    click(wait("group-name-ok"));
    ASSERT_TRUE(waitUntil([&] {
        const QList<TodoListGroup> groups = lists->categories().last().effectiveGroups();
        return groups.size() == 3 && groups.at(1).name == u"Later";
    }));

    // Refresh: the root's manual sync, granted.
    click(wait("list-more-button"));
    click(wait("list-refresh"));
    ASSERT_TRUE(waitUntil([&] {
        return window->property("services").value<QObject *>()->property("calls").toStringList().count("sync") == 1;
    }));
    EXPECT_EQ(wait("list-detail-snackbar")->property("text").toString(), "Sync complete");

    // Search: the more button and the floating button give way to the field; titles match
    // ignoring case, completed ones under the divider.
    click(wait("list-more-button"));
    click(wait("list-search"));
    QQuickItem *field = wait("list-search-field");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_FALSE(item("list-more-button"));
    EXPECT_FALSE(item("list-new-todo"));
    qml_screen::typeText(window.get(), " milk");
    ASSERT_TRUE(wait("todo-row-" + milk.id));
    EXPECT_TRUE(wait("todo-row-" + run.id));
    EXPECT_TRUE(wait("done-" + cow.id));
    EXPECT_EQ(resultIds(), QStringList({milk.id, run.id, cow.id}));
    // The matches are the list's own cards, in one flat list without the group headers (the
    // list lays its rows out on the next frame; the grouped rows' delegates go after that).
    EXPECT_TRUE(wait("todo-card-" + milk.id));
    EXPECT_TRUE(wait("list-divider"));
    EXPECT_TRUE(
        waitUntil([&] { return !qml_screen::findVisibleItemStartingWith(window->contentItem(), "group-header-"); }));
    // A query that matches nothing says so.
    qml_screen::typeText(window.get(), "zzz");
    EXPECT_TRUE(wait("list-search-empty"));
    EXPECT_TRUE(resultIds().isEmpty());
    // Clear empties the field and keeps the search open: every todo of the page shows.
    click(item("list-search-clear"));
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_EQ(resultIds(), QStringList({milk.id, run.id, bread.id, cow.id}));
    // The back arrow closes it; the groups come back.
    click(item("list-search-back"));
    ASSERT_TRUE(waitUntil([&] { return item("list-search-field") == nullptr; }));
    EXPECT_TRUE(wait("list-more-button"));
    EXPECT_TRUE(wait("todo-card-" + bread.id));

    // Esc with the search open closes the search and keeps the page; the next Esc leaves.
    click(wait("list-more-button"));
    click(wait("list-search"));
    ASSERT_TRUE(wait("list-search-field"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return item("list-search-field") == nullptr; }));
    qml_screen::settle(300);
    EXPECT_TRUE(item("todo-list-detail-page-cat:" + work));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return item("todo-list-detail-page-cat:" + work) == nullptr; }));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The editor may answer before the page's rows hold the new todo: the page looks again over the
// next frames and brings the row into view, at the top edge, or the bottom edge when it is last.
// The supervisor's list starts empty with the list's empty state, and its New Todo button adds a
// todo handed to the supervisor, which takes the empty state's place.
TEST_F(ListDetailQml, SupervisorListOffersNewTodoAndItsEmptyState) {
    load(520, 800);
    click(wait("home-tobbin-list"));
    ASSERT_TRUE(wait("todo-list-detail-page-tobbin"));
    qml_screen::settle(500);  // the push transition
    ASSERT_TRUE(wait("tobbin-queue-empty"));
    EXPECT_FALSE(item("tobbin-queue-list"));
    EXPECT_EQ(wait("todo-empty-state-text")->property("text").toString(), "Jot down something you want to do.");
    click(wait("list-new-todo"));
    QQuickItem *title = wait("todo-title-field");
    ASSERT_TRUE(title);
    qml_screen::settle(300);
    title->forceActiveFocus();
    qml_screen::typeText(window.get(), "Write the report");
    click(wait("todo-save-button-outlined"));  // a supervisor todo's editor: save beside hand-over
    ASSERT_TRUE(waitUntil([&] { return todos->todos().size() == 1; }));
    EXPECT_EQ(todos->todos().first().title, "Write the report");
    EXPECT_TRUE(todos->todos().first().isTobbinTask);
    ASSERT_TRUE(wait("tobbin-queue-list"));
    EXPECT_FALSE(item("tobbin-queue-empty"));
    EXPECT_TRUE(item("list-new-todo"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// Each entry closes its menu, also one whose choice changes the menu's own entries: the list
// menu's expand subtasks and pin, recently updated's time windows.
TEST_F(ListDetailQml, MenusCloseAfterTheirEntry) {
    add("Bread", 1);
    load(520, 800);
    openWork();
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    qml_screen::settle(500);  // the push transition
    const auto choose = [&](const char *button, const QString &entry, const char *shownWhileOpen) {
        click(wait(button));
        ASSERT_TRUE(wait(entry));
        qml_screen::settle(300);  // the menu's opening transition moves its entries
        click(item(entry));
        EXPECT_TRUE(waitUntil([&] { return item(shownWhileOpen) == nullptr; }))
            << "the menu stayed open after " << entry.toStdString();
    };
    for (const char *entry : {"list-expand-subtasks", "list-expand-subtasks", "list-pin"}) {
        SCOPED_TRACE(entry);
        choose("list-more-button", entry, "list-search");
        // The first pin explains itself on a sheet.
        if (QQuickItem *ok = wait("pin-guide-ok"); ok && std::string(entry) == "list-pin") {
            click(ok);
            ASSERT_TRUE(waitUntil([&] { return item("pin-guide-ok") == nullptr; }));
        }
    }
    EXPECT_TRUE(lists->pinnedListId().has_value());
    EXPECT_FALSE(settings->expandTodoSubtasks());
    choose("list-more-button", "list-pin", "list-search");
    EXPECT_FALSE(lists->pinnedListId().has_value());

    QMetaObject::invokeMethod(window.get(), "popPage");
    click(wait("home-avatar"));
    click(wait("home-smart-recently-updated"));
    ASSERT_TRUE(wait("todo-list-detail-page-recentlyUpdated"));
    qml_screen::settle(400);
    for (const int minutes : {360, 1440}) {
        SCOPED_TRACE(minutes);
        choose("recently-updated-window-button", "recently-updated-window-" + QString::number(minutes),
               "recently-updated-window-60");
        EXPECT_EQ(settings->recentlyUpdatedWindowMinutes(), minutes);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// Recently updated: the time-window button is the app bar's one action, and a choice retitles
// the page and widens its rows at once.
TEST_F(ListDetailQml, RecentlyUpdatedWindowButtonChangesTheRows) {
    const Todo fresh = add("Fresh", 1);
    const Todo old = add("Three hours old", 1);
    QList<Todo> all = todos->todos().toList();
    for (Todo &todo : all) {
        if (todo.id != old.id) continue;
        todo.createdAt = todo.createdAt.addSeconds(-3 * 3600);  // outside two hours, inside six
        todo.updatedAt = todo.createdAt;
    }
    todos->restore(all);
    load(520, 800);
    click(wait("home-avatar"));
    click(wait("home-smart-recently-updated"));
    ASSERT_TRUE(wait("todo-list-detail-page-recentlyUpdated"));
    qml_screen::settle(400);

    QQuickItem *button = wait("recently-updated-window-button");
    QQuickItem *bar = wait("list-detail-app-bar");
    ASSERT_TRUE(button && bar);
    bool inBar = false;
    for (QQuickItem *at = button; at; at = at->parentItem()) inBar = inBar || at == bar;
    EXPECT_TRUE(inBar);
    const QRectF placed = button->mapRectToItem(bar, QRectF(0, 0, button->width(), button->height()));
    EXPECT_GT(placed.width(), 0);
    EXPECT_TRUE(QRectF(0, 0, bar->width(), bar->height()).contains(placed)) << placed.x() << "," << placed.y();
    EXPECT_FALSE(item("list-more-button"));  // no more menu here
    EXPECT_EQ(wait("list-detail-title")->property("text").toString(), "Last 2 hours");
    EXPECT_TRUE(wait("todo-card-" + fresh.id));
    EXPECT_FALSE(item("todo-card-" + old.id));

    click(button);
    click(wait("recently-updated-window-360"));
    EXPECT_TRUE(wait("todo-card-" + old.id));
    EXPECT_TRUE(item("todo-card-" + fresh.id));
    EXPECT_EQ(settings->recentlyUpdatedWindowMinutes(), 360);
    EXPECT_TRUE(waitUntil([&] { return item("list-detail-title")->property("text").toString() == "Last 6 hours"; }));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A page without todos says so in the middle of its body (a smart list's two lines, Recently
// updated's empty state); the first todo takes their place, and they come back once it is gone.
TEST_F(ListDetailQml, EmptyStateComesAndGoesWithTheTodos) {
    struct Case {
        const char *name;
        std::function<void()> open;
        QString page, empty, list;
    };
    const QList<Case> cases{
        {"important",
         [&] {
             click(wait("home-avatar"));
             click(wait("home-smart-important"));
         },
         "todo-list-detail-page-important", "list-detail-empty", "list-detail-list"},
        {"recently updated",
         [&] {
             click(wait("home-avatar"));
             click(wait("home-smart-recently-updated"));
         },
         "todo-list-detail-page-recentlyUpdated", "recently-updated-empty", "recently-updated-list"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(520, 800);
        c.open();
        QQuickItem *page = wait(c.page);
        ASSERT_TRUE(page);
        qml_screen::settle(400);
        QQuickItem *empty = wait(c.empty);
        ASSERT_TRUE(empty);
        const QRectF placed = empty->mapRectToItem(page, QRectF(0, 0, empty->width(), empty->height()));
        EXPECT_NEAR(placed.center().x(), page->width() / 2, 1);
        EXPECT_GT(placed.width(), 300);  // as wide as its room, not its words
        EXPECT_GT(placed.height(), 30);  // two lines at least
        EXPECT_GT(placed.top(), 0);
        EXPECT_LT(placed.bottom(), page->height());
        EXPECT_FALSE(item(c.list));

        const Todo fresh = add(QString("Fresh on the %1 page").arg(c.name), 5);
        ASSERT_TRUE(wait("todo-card-" + fresh.id));
        EXPECT_TRUE(item(c.list));
        EXPECT_FALSE(item(c.empty));

        todos->deleteTodo(fresh.id);
        ASSERT_TRUE(wait(c.empty));
        EXPECT_FALSE(item(c.list));
    }
    EXPECT_TRUE(item("todo-empty-state-text"));  // Recently updated's, last
    EXPECT_EQ(item("todo-empty-state-text")->property("text").toString(), "Jot down something you want to do.");
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(ListDetailQml, ScrollsToANewTodoOnceItsRowExists) {
    for (int i = 0; i < 30; ++i) add(QString("Todo %1").arg(i), 3);
    load(520, 600);
    openWork();
    QQuickItem *page = wait("todo-list-detail-page-cat:" + work);
    ASSERT_TRUE(page);
    qml_screen::settle(500);
    QQuickItem *list = wait("list-detail-list");
    ASSERT_TRUE(list);
    const auto shownAt = [&](const QString &id) -> std::optional<double> {
        QQuickItem *row = item("todo-row-" + id);
        if (!row) return std::nullopt;
        const double y = row->mapToItem(list, QPointF(0, 0)).y();
        if (y < -1 || y + row->height() > list->height() + 1) return std::nullopt;
        return y;
    };
    struct Case {
        int level;
        bool last;
    };
    for (const Case c : {Case{4, false}, Case{0, true}}) {
        TodoDraft draft;
        draft.title = c.last ? QStringLiteral("Last one") : QStringLiteral("Urgent one");
        draft.backgroundColorId = QString::number(c.level);
        draft.categoryId = QStringLiteral("elsewhere");
        const Todo created = *todos->create(draft);
        // The highest level lands first: start away from the top for it, at the top for the last.
        list->setProperty("contentY", c.last ? 0.0 : 1200.0);
        QMetaObject::invokeMethod(page, "scrollToTodo", Q_ARG(QString, created.id));
        QTest::qWait(40);  // two frames later the todo reaches this list
        todos->setCategoryId(created.id, work);
        ASSERT_TRUE(waitUntil([&] { return shownAt(created.id).has_value(); })) << draft.title.toStdString();
        qml_screen::settle(400);
        const double y = *shownAt(created.id);
        if (c.last)
            EXPECT_GT(y, list->height() / 2);
        else
            EXPECT_NEAR(y, 0, 2);
    }
}

// The list reuses the rows it scrolls away: a card that moves to another todo shows that todo's
// title and "new" tab and nothing of the former one's completion, which stops and leaves that todo
// open, as it does when the card is destroyed.
TEST_F(ListDetailQml, ARowScrolledAwayCarriesNothingToItsNextTodo) {
    QStringList ids;
    for (int i = 0; i < 40; ++i) {
        const Todo todo = add(QString("Todo %1").arg(i), 3);
        ids.append(todo.id);
        if (i % 2) todos->clearNewBadge(todo.id);
    }
    load(500, 800);
    openWork();
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    qml_screen::settle(500);
    QQuickItem *list = wait("list-detail-list");
    ASSERT_TRUE(list);
    const QStringList shown = resultIds();
    ASSERT_FALSE(shown.isEmpty());
    const auto expectCardsShowTheirTodos = [&](const char *when) {
        for (const QString &id : ids) {
            QQuickItem *card = item("todo-card-" + id);
            if (!card) continue;
            const Todo todo = *todos->todoById(id);
            EXPECT_EQ(card->property("title").toString(), todo.title) << when;
            EXPECT_EQ(card->property("completeProgress").toDouble(), 0.0) << when << " " << todo.title.toStdString();
            EXPECT_EQ(qml_screen::findVisibleItem(card, "todo-new-badge") != nullptr, todos->isNewBadgeVisible(todo))
                << when << " " << todo.title.toStdString();
        }
    };

    // Start completing the top todo, then scroll far enough that its row goes to be reused.
    click(wait("todo-complete-" + shown.first()));
    QTest::qWait(50);
    list->setProperty("contentY", 1500.0);
    ASSERT_TRUE(waitUntil([&] { return item("todo-card-" + shown.at(25)) != nullptr; }));
    EXPECT_FALSE(item("todo-card-" + shown.first()));
    expectCardsShowTheirTodos("scrolled away");
    qml_screen::settle(600);
    for (const QString &id : ids)
        EXPECT_EQ(todos->todoById(id)->status, TodoStatus::pending) << todos->todoById(id)->title.toStdString();
    expectCardsShowTheirTodos("after the completion's time");

    list->setProperty("contentY", 0.0);
    ASSERT_TRUE(waitUntil([&] { return item("todo-card-" + shown.first()) != nullptr; }));
    expectCardsShowTheirTodos("scrolled back");
}

// A row the list lets go waits hidden, with its former todo's card, until the list reuses it. Rows
// that leave and come back before the list lays out (no match, then every todo again, then the
// search closes, in one frame) are built anew and the old ones let go after: each todo still shows
// one card, at its row's place.
TEST_F(ListDetailQml, ARowWaitingToBeReusedHidesItsFormerCard) {
    const QList<Todo> added{add("Buy milk", 3), add("Bread", 2), add("Eggs", 1)};
    load(520, 800);
    openWork();
    QQuickItem *page = wait("todo-list-detail-page-cat:" + work);
    ASSERT_TRUE(page);
    qml_screen::settle(500);
    QMetaObject::invokeMethod(page, "startSearch");
    ASSERT_TRUE(wait("list-search-field"));
    qml_screen::settle(300);
    page->setProperty("searchText", QStringLiteral("zzz"));
    page->setProperty("searchText", QString());
    QMetaObject::invokeMethod(page, "exitSearch");
    ASSERT_TRUE(waitUntil([&] { return item("list-search-field") == nullptr; }));
    qml_screen::settle(300);

    QQuickItem *list = item("list-detail-list");
    ASSERT_TRUE(list);
    int waiting = 0;
    for (const Todo &todo : added) {
        SCOPED_TRACE(todo.title.toStdString());
        QList<QQuickItem *> shown;
        qml_screen::findItemWhere(list, [&](QQuickItem *found) {
            if (found->objectName() != "todo-card-" + todo.id) return false;
            if (found->isVisible()) shown.append(found);
            else ++waiting;
            return false;
        });
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(item("todo-card-" + todo.id), shown.first());
        QQuickItem *row = item("todo-row-" + todo.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(shown.first()->mapToItem(row, QPointF()), QPointF());
    }
    EXPECT_GT(waiting, 0);  // the old rows wait to be reused
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// Only a todo with a reminder shows the alarm, right after its title. Nothing in the list asks to
// hear of the list's moves: an item that does (as a text never given any text) makes every step of
// a scroll visit all the items of every row.
TEST_F(ListDetailQml, OnlyAReminderShowsTheAlarmAndNoRowWatchesTheScroll) {
    TodoDraft draft;
    draft.title = "Call the bank";
    draft.categoryId = work;
    draft.reminderAt = Instant::fromUtcFields(2030, 1, 7, 9);
    const Todo reminded = *todos->create(draft);
    const Todo plain = add("Bread", 2);
    load(520, 800);
    openWork();
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    qml_screen::settle(300);
    const auto alarmIn = [](QQuickItem *card) {
        return qml_screen::findItemWhere(card, [](QQuickItem *found) {
            return found->isVisible() && found->property("name").toString() == "alarm";
        });
    };

    QQuickItem *card = wait("todo-card-" + reminded.id);
    ASSERT_TRUE(card);
    QQuickItem *title = qml_screen::findVisibleItem(card, "todo-title");
    QQuickItem *alarm = alarmIn(card);
    ASSERT_TRUE(title && alarm);
    const QPointF alarmAt = alarm->mapToItem(title, QPointF(0, alarm->height() / 2));
    const double titleEnd = title->property("contentWidth").toDouble();
    EXPECT_GT(alarmAt.x(), titleEnd);
    EXPECT_LT(alarmAt.x(), titleEnd + 12);
    EXPECT_NEAR(alarmAt.y(), title->height() / 2, 1);
    EXPECT_GT(alarm->width(), 0);

    QQuickItem *plainCard = wait("todo-card-" + plain.id);
    ASSERT_TRUE(plainCard);
    EXPECT_FALSE(alarmIn(plainCard));

    QQuickItem *list = item("list-detail-list");
    ASSERT_TRUE(list);
    QStringList watching;
    qml_screen::findItemWhere(list, [&](QQuickItem *found) {
        if (found != list && found->flags().testFlag(QQuickItem::ItemObservesViewport))
            watching.append(QString::fromLatin1(found->metaObject()->className()) + " in " +
                            QString::fromLatin1(found->parentItem()->metaObject()->className()));
        return false;
    });
    EXPECT_TRUE(watching.isEmpty()) << watching.join(u'\n').toStdString();
}

// A title is drawn with every face the theme names, the Simplified Chinese one among them: named by
// its first family alone, its Han text fell back to whatever face the system prefers.
TEST_F(ListDetailQml, ATitleDrawsHanWithTheThemesChineseFace) {
    const QString han = AppTypography::simplifiedChineseFace();
    if (han.isEmpty()) GTEST_SKIP() << "no Simplified Chinese face installed";
    const Todo todo = add(QStringLiteral("周末购物清单"), 2);
    load(520, 800);
    openWork();
    QQuickItem *card = wait("todo-card-" + todo.id);
    ASSERT_TRUE(card);
    QQuickItem *title = qml_screen::findVisibleItem(card, "todo-title");
    ASSERT_TRUE(title);
    const QFont font = title->property("font").value<QFont>();
    EXPECT_EQ(font.families(), AppTheme::instance()->bodyLarge().families());
    for (const QRawFont &drawn : drawnFonts(todo.title, font)) EXPECT_EQ(drawn.familyName(), han);
}

// A card's buttons name what they do in a tooltip once the pointer rests on them; no card builds
// one before that.
TEST_F(ListDetailQml, CardButtonsNameThemselvesWhenThePointerRests) {
    const Todo todo = add("Bread", 2);
    load(520, 800);
    openWork();
    QQuickItem *menu = wait("todo-menu-" + todo.id);
    QQuickItem *complete = wait("todo-complete-" + todo.id);
    ASSERT_TRUE(menu && complete);
    const auto tipOf = [](QQuickItem *button) -> QObject * {
        for (QObject *child : button->children())
            if (child->inherits("QQuickToolTip")) return child;
        return nullptr;
    };
    EXPECT_FALSE(tipOf(menu));
    EXPECT_FALSE(tipOf(complete));
    const struct {
        QQuickItem *button;
        const char *text;
    } cases[] = {{menu, "More actions"}, {complete, "Mark Complete"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QTest::mouseMove(window.get(), qml_screen::restingCentre(c.button));
        ASSERT_TRUE(waitUntil([&] {
            QObject *tip = tipOf(c.button);
            return tip && tip->property("opened").toBool();
        }));
        EXPECT_EQ(tipOf(c.button)->property("text").toString(), c.text);
    }
    // Away from the card, the open tip closes.
    QTest::mouseMove(window.get(), QPoint(2, 2));
    EXPECT_TRUE(waitUntil([&] { return !tipOf(complete)->property("visible").toBool(); }));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A tick moves the card away from the resting pointer: no tip stays behind, wherever the pointer
// came from (resting on the button until its tip showed, or clicking before it did).
TEST_F(ListDetailQml, NoTipStaysAfterATick) {
    const QString trip = *lists->addTodoGroup(work, "Trip");
    add("Book flights", 4, trip);
    add("Pack", 2, trip);
    add("Buy a map", 2, trip);
    add("Water plants", 1);
    add("Buy bread", 1);
    load(520, 800);
    openWork();
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    qml_screen::settle(500);  // the push transition
    // The tips shown: a card's tip belongs to its button in a delegate, out of the window's
    // children; a shown one lies in the window's overlay.
    const auto openTips = [&] {
        QStringList out;
        qml_screen::findItemWhere(window->contentItem(), [&](QQuickItem *at) {
            QObject *tip = at->inherits("QQuickPopupItem") ? at->parent() : nullptr;
            if (tip && tip->inherits("QQuickToolTip") && at->isVisible()) out.append(tip->property("text").toString());
            return false;
        });
        return out;
    };
    for (const bool waitForTheTip : {true, false}) {
        SCOPED_TRACE(waitForTheTip ? "clicked once the tip showed" : "clicked at once");
        // The group's first card, under its header: the next one moves up under the pointer.
        Todo first;
        QQuickItem *button = nullptr;
        for (const Todo &todo : todos->todos()) {
            QQuickItem *complete = todo.status == TodoStatus::pending && todo.groupId == trip
                                       ? wait("todo-complete-" + todo.id) : nullptr;
            if (complete && (!button || complete->mapToScene({}).y() < button->mapToScene({}).y())) {
                first = todo;
                button = complete;
            }
        }
        ASSERT_TRUE(button);
        const QPoint at = qml_screen::restingCentre(button);
        QTest::mouseMove(window.get(), at - QPoint(0, 4));  // into the window, then onto the button
        QTest::mouseMove(window.get(), at);
        if (waitForTheTip) ASSERT_TRUE(waitUntil([&] { return !openTips().isEmpty(); }));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(waitUntil([&] { return item("done-" + first.id) != nullptr; }));
        qml_screen::settle(1500);  // past the tip's delay, the rows at rest
        EXPECT_TRUE(openTips().isEmpty()) << openTips().join(QStringLiteral(", ")).toStdString();
        QTest::mouseMove(window.get(), QPoint(2, 2));
        ASSERT_TRUE(waitUntil([&] { return openTips().isEmpty(); }));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(ListDetailQml, DISABLED_Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "QUILLMERE_SCREENSHOT_DIR is not set";
    const QString trip = *lists->addTodoGroup(work, "Trip");
    add("Book flights", 5, trip);
    add("Pack the bags", 3, trip);
    Todo withSteps = add("Renew passport", 4);
    todos->appendSubtasks(withSteps, {"Photo", "Form", "Fee"});
    Todo done = add("Call the bank", 2);
    todos->toggleCompleted(done);
    settings->setSplitSelectedListId("cat:" + work);
    settings->setExpandTodoSubtasks(true);  // the card's subtask rows, loaded on their own
    for (const bool dark : {false, true}) {
        settings->setColorSchemeId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan);
        AppTheme::instance()->setPalette(settings->palette(), dark);
        for (const bool chinese : {false, true}) {
            LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                    : AppLocalizations::english());
            const QString suffix = QString(dark ? "-dark" : "-light") + (chinese ? "-zh" : "-en");
            load(1200, 760);
            wait("todo-list-detail-pane-cat:" + work);
            qml_screen::shoot(window.get(), dir, "list-split" + suffix);
            window->resize(420, 760);
            wait("todo-list-detail-page-cat:" + work);
            qml_screen::shoot(window.get(), dir, "list-narrow" + suffix);
            window.reset();
        }
    }
    // A card in the middle of its completion animation.
    settings->setColorSchemeId(AppColorSchemeId::xilan);
    AppTheme::instance()->setPalette(settings->palette(), false);
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    load(520, 760);
    openWork();
    qml_screen::settle(500);
    QQuickItem *button = wait("todo-complete-" + withSteps.id);
    click(button);
    QTest::qWait(230);
    window->grabWindow().save(dir + "/list-completing.png");
    // And once it has moved under the completed group.
    ASSERT_TRUE(waitUntil([&] { return todos->todoById(withSteps.id)->status == TodoStatus::completed; }));
    qml_screen::settle(600);
    window->grabWindow().save(dir + "/list-completed.png");
}

// The supervisor's list empty and with its todos, and recently updated, in both schemes and
// languages, pushed on a narrow window and in the wide layout's pane.
TEST_F(ListDetailQml, DISABLED_SupervisorAndRecentlyUpdatedScreenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "QUILLMERE_SCREENSHOT_DIR is not set";
    const auto openTarget = [&](const char *drawerEntry, const QString &page) {
        click(wait("home-avatar"));
        click(wait(drawerEntry));
        wait(page);
        qml_screen::settle(500);
    };
    for (const bool filled : {false, true}) {
        if (filled) {
            const char *states[] = {nullptr, "queued", "running", "completed", "failed"};
            const char *titles[] = {"Draft the release notes", "Fix the flaky login test", "Migrate the build to Qt 6.5",
                                    "Review the search ranking", "Update the store screenshots"};
            for (int i = 0; i < 5; ++i) {
                TodoDraft draft;
                draft.title = QString::fromLatin1(titles[i]);
                draft.categoryId = work;
                draft.isTobbinTask = true;
                const Todo todo = *todos->create(draft);
                if (states[i]) todos->setExecutionState(todo.id, QString::fromLatin1(states[i]), "");
            }
            add("Buy milk", 3);
        }
        for (const bool dark : {false, true}) {
            settings->setColorSchemeId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan);
            AppTheme::instance()->setPalette(settings->palette(), dark);
            for (const bool chinese : {false, true}) {
                LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                        : AppLocalizations::english());
                const QString suffix = QString(filled ? "" : "-empty") + (dark ? "-dark" : "-light") +
                                       (chinese ? "-zh" : "-en");
                load(420, 760);
                openTarget("home-smart-tobbin", "todo-list-detail-page-tobbin");
                qml_screen::shoot(window.get(), dir, "supervisor-list-narrow" + suffix);
                window.reset();
                load(420, 760);
                openTarget("home-smart-recently-updated", "todo-list-detail-page-recentlyUpdated");
                qml_screen::shoot(window.get(), dir, "recently-updated-narrow" + suffix);
                window.reset();
                if (filled) {
                    // A list of the user's that holds supervisor todos.
                    load(420, 760);
                    openWork();
                    wait("todo-list-detail-page-cat:" + work);
                    qml_screen::shoot(window.get(), dir, "list-with-supervisor-todos-narrow" + suffix);
                    window.reset();
                    load(1200, 760);
                    openWork();
                    wait("todo-list-detail-pane-cat:" + work);
                    qml_screen::shoot(window.get(), dir, "list-with-supervisor-todos-wide" + suffix);
                    window.reset();
                }
                load(1200, 760);
                openTarget("home-smart-tobbin", "todo-list-detail-pane-tobbin");
                qml_screen::shoot(window.get(), dir, "supervisor-list-wide" + suffix);
                openTarget("home-smart-recently-updated", "todo-list-detail-pane-recentlyUpdated");
                qml_screen::shoot(window.get(), dir, "recently-updated-wide" + suffix);
                click(wait("recently-updated-window-button"));
                qml_screen::shoot(window.get(), dir, "recently-updated-window-menu" + suffix);
                window.reset();
            }
        }
    }
}

TEST_F(ListDetailQml, DISABLED_ListMenuAndSearchScreenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "QUILLMERE_SCREENSHOT_DIR is not set";
    const QString trip = *lists->addTodoGroup(work, "Trip");
    add("Book flights", 5, trip);
    add("Pack the bags", 3, trip);
    add("Pay the electricity bill", 4);
    add("Renew passport", 2);
    Todo done = add("Pay rent", 2);
    todos->toggleCompleted(done);
    EXPECT_TRUE(lists->setPinnedListId(work));
    for (const bool dark : {false, true}) {
        settings->setColorSchemeId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan);
        AppTheme::instance()->setPalette(settings->palette(), dark);
        LocalizationState::instance()->setLocalizations(dark ? AppLocalizations::chinese()
                                                             : AppLocalizations::english());
        const QString suffix = dark ? "-dark-zh" : "-light-en";
        load(520, 760);
        openWork();
        qml_screen::settle(500);
        click(wait("list-more-button"));
        qml_screen::shoot(window.get(), dir, "list-menu" + suffix);
        click(wait("list-search"));
        wait("list-search-field");
        qml_screen::typeText(window.get(), "pa");
        qml_screen::shoot(window.get(), dir, "list-search" + suffix);
        window.reset();
    }
}

TEST_F(ListDetailQml, PinnedListKeepsItsMenuButtonAndShowsThePinByItsTitle) {
    ASSERT_TRUE(lists->setPinnedListId(work));
    load(500, 800);
    openWork();
    ASSERT_TRUE(wait("todo-list-detail-page-cat:" + work));
    qml_screen::settle(500);  // the push transition
    EXPECT_TRUE(wait("list-detail-pin"));
    QQuickItem *button = wait("list-more-button");
    ASSERT_TRUE(button);
    const auto *face = button->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(face && !face->childItems().isEmpty());
    EXPECT_EQ(face->childItems().first()->property("name").toString(), "more_horiz");
    if (const QString dir = qml_screen::screenshotDir(); !dir.isEmpty())
        qml_screen::shoot(window.get(), dir, "list-pinned-title");
    // The button still opens the menu, where Unpin takes the pin away from the title.
    click(button);
    click(wait("list-pin"));
    EXPECT_TRUE(waitUntil([&] { return item("list-detail-pin") == nullptr; }));
    EXPECT_FALSE(lists->pinnedListId().has_value());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}
