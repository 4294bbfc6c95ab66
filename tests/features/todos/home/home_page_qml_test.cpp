#include "application/state/mailbox_controller.h"
#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/account_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_page.h"
#include "core/app_theme.h"
#include "core/app_typography.h"
#include "data/local/preference_store.h"
#include "data/remote/tobbin_mutterings_remote_store.h"
#include "features/todos/home/home_page_view_model.h"
#include "platform/print/method_channel.h"
#include "platform/print/system_print.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlIncubator>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace home_page_qml_test {

// What a screen reader is told of each node from `node` on, depth first: its name and the text its
// item draws (an icon's glyph).
struct SpokenNode {
    QString name, drawn;
};
void spokenNodes(QAccessibleInterface *node, QList<SpokenNode> &nodes, int depth = 0) {
    if (!node || depth > 64) return;
    const QObject *object = node->object();
    nodes.append({node->text(QAccessible::Name), object ? object->property("text").toString() : QString()});
    for (int i = 0; i < node->childCount(); ++i) spokenNodes(node->child(i), nodes, depth + 1);
}

// The icon font's glyphs sit in the Private Use Area.
bool hasIconGlyph(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
}

}  // namespace home_page_qml_test

namespace {

class NoNetwork final : public HttpGetClient {
public:
    QCoro::Task<HttpGetReply> get(QUrl, std::chrono::milliseconds) override {
        throw HttpGetError(QStringLiteral("offline"));
        co_return HttpGetReply{};
    }
};

// Takes print jobs in place of the system's print dialog.
class PrintRecorder final : public MethodChannelHandler {
public:
    QCoro::Task<QVariant> handle(QString method, QVariantMap arguments) override {
        calls.append(method + u':' + arguments.value(QStringLiteral("jobName")).toString());
        co_return QVariant();
    }
    QStringList calls;
};

// The home page in a window with a StackView, over real controllers on an in-memory store.
class HomePageQml : public ::testing::Test {
protected:
    void SetUp() override {
        PrivateListUnlocks::instance()->resetForTesting();
        settings = qml_screen::englishScreenSettings(true);
        account = std::make_unique<AccountController>(PreferenceStore::inMemory());
        account->setBackendConfigProvider([](AccountRegion) {
            SyncBackendConfig config;
            config.serverAddress = QStringLiteral("http://127.0.0.1:9");
            return config;
        });
        todos = std::make_unique<TodoController>();
        HomePageViewModel::setDefaultMutteringsStore(
            std::make_shared<TobbinMutteringsRemoteStore>(std::make_shared<NoNetwork>()));
        MethodChannel::setHandler(SystemPrint::kChannelName, printer);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    // Without `listPageReady` the page has no list page until the window's `listPageReady` turns
    // true, as the app's comes after its first frame.
    void load(int width = 900, int height = 760, bool listPageReady = true) {
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Home
import Quillmere.Todos.Lists
import Quillmere.Settings
import Quillmere.Testing
QuillmereWindow {
    id: root
    required property SettingsController settings
    required property AccountController account
    required property ListsController lists
    required property TodoController todos
    property MailboxController mailbox: null
    visible: true
    property int lastOpened: -1
    property bool listPageReady: true
    Component {
        id: listPage
        TodoCategoryDetailPage {
            settings: root.settings
            lists: root.lists
            todos: root.todos
            services: FakeScreenServices {}
        }
    }
    StackView {
        objectName: "pageStack"
        anchors.fill: parent
        focus: true
        initialItem: HomePage {
            settings: root.settings
            account: root.account
            lists: root.lists
            todos: root.todos
            mailbox: root.mailbox
            listDetailPage: root.listPageReady ? listPage : null
            onOpenPageRequested: (kind, properties) => {
                root.lastOpened = kind
                if (kind === AppPage.Appearance)
                    StackView.view.push("qrc:/Quillmere/Settings/AppearanceSettingsPage.qml", { settings: root.settings })
            }
        }
    }
    TodoCategoryEditorDialog {
        lists: root.lists
        todos: root.todos
    }
})qml",
                          QUrl(QStringLiteral("qrc:/HomePageTest.qml")));
        QVariantMap properties{{QStringLiteral("settings"), QVariant::fromValue(settings.get())},
                               {QStringLiteral("account"), QVariant::fromValue(account.get())},
                               {QStringLiteral("lists"), QVariant::fromValue(lists.get())},
                               {QStringLiteral("todos"), QVariant::fromValue(todos.get())},
                               {QStringLiteral("listPageReady"), listPageReady}};
        // A start before the list page is there starts at its size, as the app's window does: a
        // wide one restores the selection.
        if (!listPageReady) properties.insert({{QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->resize(width, height);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        settle(50);
    }
    void TearDown() override {
        window.reset();
        MethodChannel::resetHandler(SystemPrint::kChannelName);
        HomePageViewModel::setDefaultMutteringsStore(nullptr);
        PrivateListUnlocks::instance()->resetForTesting();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(window->contentItem(), name); }
    void click(QQuickItem *target) { qml_screen::click(window.get(), target); }
    void type(const QString &text) { qml_screen::typeText(window.get(), text); }
    static void settle(int ms = 400) { qml_screen::settle(ms); }
    double drawerValue() { return item("homePage")->property("drawerValue").toDouble(); }
    QString addList(const QString &name, std::optional<QString> passcode = std::nullopt) {
        CategorySaveOptions options;
        if (passcode) options.passwordHash = hashCategoryPassword(*passcode);
        EXPECT_TRUE(lists->saveCategory("list_alt", name, "", options));
        return lists->categories().last().id;
    }
    void addTodo(const QString &title, const QString &listId, bool today = false) {
        TodoDraft draft;
        draft.title = title;
        draft.categoryId = listId;
        if (today) draft.plannedDate = todos->now();
        ASSERT_TRUE(todos->create(draft));
    }
    QString listNames() {
        QStringList names;
        for (const TodoCategory &list : lists->categories()) names.append(list.name);
        return names.join(u' ');
    }
    static QPoint centreOf(QQuickItem *target) {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    // Presses `from` until it lifts (a loaded machine may take well past the hold time; one that
    // should not lift gets the hold time and a margin) and answers whether it lifted; then moves the
    // pointer to `to` in steps. The caller releases.
    bool holdAndMove(QQuickItem *from, QPoint to, bool expectLift = true) {
        if (!from) return false;
        // The header lays out after the view placed its rows: press where the item has come to rest.
        const QPoint start = qml_screen::restingCentre(from);
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, start);
        const auto isLifted = [&] { return item("home-drag-proxy") != nullptr; };
        const bool lifted = expectLift ? QTest::qWaitFor(isLifted, 10'000) : (QTest::qWait(700), isLifted());
        for (int step = 1; step <= 6; ++step) {
            QTest::mouseMove(window.get(), start + (to - start) * step / 6);
            QTest::qWait(20);
        }
        return lifted;
    }
    void expectNoWarnings() {
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    }

    MessageCatcher messages;
    std::shared_ptr<PrintRecorder> printer = std::make_shared<PrintRecorder>();
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<AccountController> account;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(HomePageQml, StableKeysAndTheDrawer) {
    const QString work = addList("Work");
    addTodo("Plan the week", work, true);
    load(500, 760);
    const QStringList keys = {"home-tobbin-list",
                              "home-calendar-button",
                              "home-lists-layout-list",
                              "home-lists-layout-grid",
                              "home-local-only-hint",
                              "home-local-only-hint-login",
                              "home-local-only-hint-dismiss",
                              "home-tobbin-worker-hint",
                              "home-tobbin-worker-hint-try",
                              "home-tobbin-worker-hint-dismiss",
                              "list-" + work};
    for (const QString &key : keys) EXPECT_TRUE(item(key)) << key.toStdString();

    // The avatar opens the drawer; Esc closes it and leaves the window open.
    click(item("home-avatar"));
    ASSERT_TRUE(waitUntil([&] { return drawerValue() == 1; }));
    for (const char *key :
         {"home-account-entry", "home-mailbox-entry", "home-smart-tobbin", "home-smart-today", "home-smart-important",
          "home-smart-recently-updated", "home-smart-search-all", "home-appearance-entry", "home-about-entry"})
        EXPECT_TRUE(item(key)) << key;
    EXPECT_NEAR(item("home-drawer")->width(), 320, 0.01);
    // The mailbox button is the mail page's own, with its badge and its spoken count.
    MailboxController mailbox(PreferenceStore::inMemory());
    runTask(mailbox.load());
    QList<SystemMailDraft> drafts;
    for (int i = 0; i < 3; ++i) drafts.append({SystemMailTemplate::accountSignedIn, {}, QStringLiteral("m%1").arg(i)});
    runTask(mailbox.receiveAll(drafts));
    window->setProperty("mailbox", QVariant::fromValue(&mailbox));
    QQuickItem *mailEntry = item("home-mailbox-entry");
    ASSERT_TRUE(mailEntry);
    EXPECT_TRUE(item("home-mailbox-badge"));
    QString spoken;
    for (QObject *child : mailEntry->children())
        if (child->inherits("QQuickAccessibleAttached")) spoken = child->property("name").toString();
    EXPECT_EQ(spoken, "System mail, 3 unread");
    window->setProperty("mailbox", QVariant::fromValue<MailboxController *>(nullptr));
    EXPECT_EQ(item("home-smart-today-count")->property("text").toString(), "1");
    EXPECT_FALSE(item("home-smart-important-count"));     // nothing open: no number
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return drawerValue() == 0 && !item("home-drawer"); }));
    EXPECT_TRUE(window->isVisible());

    // An entry with a page closes the drawer and pushes it.
    click(item("home-avatar"));
    ASSERT_TRUE(waitUntil([&] { return drawerValue() == 1; }));
    click(item("home-appearance-entry"));
    ASSERT_TRUE(waitUntil([&] { return item("appearance-scheme-night") != nullptr; }));
    EXPECT_EQ(window->property("lastOpened").toInt(), AppPage::Appearance);
    expectNoWarnings();
}

// One passcode dialog sets a code in the list editor and unlocks the list on the home page: the
// longest code the editor takes is one the home page takes back.
TEST_F(HomePageQml, APasscodeSetInTheEditorUnlocksTheList) {
    const QString diary = addList("Diary");
    addTodo("Entry", diary);
    load(500, 760);
    QObject *editor = window->findChild<QObject *>("list-editor");
    ASSERT_TRUE(editor);
    const auto retype = [&](const QString &digits) {
        item("passcode-field")->setProperty("text", QString());
        item("passcode-field")->forceActiveFocus();
        type(digits);
    };
    const auto errorText = [&] { return item("passcode-error") ? item("passcode-error")->property("text").toString() : ""; };

    QMetaObject::invokeMethod(editor, "openFor", Q_ARG(QVariant, diary));
    ASSERT_TRUE(waitUntil([&] { return item("list-editor-private") != nullptr; }));
    settle(300);
    click(item("list-editor-private"));
    ASSERT_TRUE(waitUntil([&] { return item("passcode-field") != nullptr; }));
    settle(300);
    EXPECT_FALSE(item("passcode-remember"));  // setting a code remembers nothing
    retype("123");
    click(item("passcode-confirm"));
    EXPECT_TRUE(waitUntil([&] { return errorText() == "Passcode must be at least 4 digits"; }));
    retype("12345678901");
    EXPECT_EQ(item("passcode-field")->property("text").toString(), "1234567890");  // the 11th is refused
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !item("passcode-field"); }));
    EXPECT_TRUE(item("list-editor-private")->property("checked").toBool());
    click(item("list-editor-save"));
    ASSERT_TRUE(waitUntil([&] { return !item("list-editor-save"); }));
    EXPECT_EQ(TodoCategoryListX::categoryById(lists->categories(), diary)->passwordHash,
              hashCategoryPassword("1234567890"));
    settle(300);

    // The home page asks for it: 3 digits are compared and refused, an 11th cannot be typed.
    click(item("list-" + diary));
    ASSERT_TRUE(waitUntil([&] { return item("passcode-field") != nullptr; }));
    settle(300);
    retype("123");
    click(item("passcode-confirm"));
    EXPECT_TRUE(waitUntil([&] { return errorText() == "Incorrect passcode"; }));
    // A wrong passcode leaves the field empty for the next try, with the keys.
    EXPECT_EQ(item("passcode-field")->property("text").toString(), "");
    EXPECT_TRUE(waitUntil([&] { return item("passcode-field")->hasActiveFocus(); }));
    type("12345678901");
    EXPECT_EQ(item("passcode-field")->property("text").toString(), "1234567890");
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !item("passcode-field"); }));
    ASSERT_TRUE(waitUntil([&] { return item("pageStack")->property("depth").toInt() == 2; }));
    EXPECT_FALSE(PrivateListUnlocks::instance()->contains(diary));  // the box was not ticked
    settle(400);
    click(item("list-detail-back"));
    ASSERT_TRUE(waitUntil([&] { return item("pageStack")->property("depth").toInt() == 1; }));

    // In the editor the proven code unlocks the list for the run only with the box ticked.
    for (const bool tick : {false, true}) {
        SCOPED_TRACE(tick);
        QMetaObject::invokeMethod(editor, "openFor", Q_ARG(QVariant, diary));
        ASSERT_TRUE(waitUntil([&] { return item("list-editor-private") != nullptr; }));
        settle(300);
        click(item("list-editor-private"));  // switching privacy off asks first
        ASSERT_TRUE(waitUntil([&] { return item("passcode-remember") != nullptr; }));
        settle(300);
        if (tick) click(item("passcode-remember"));
        retype("1234567890");
        QTest::keyClick(window.get(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !item("passcode-field"); }));
        EXPECT_FALSE(item("list-editor-private")->property("checked").toBool());
        click(item("list-editor-cancel"));  // the stored list keeps its code
        ASSERT_TRUE(waitUntil([&] { return !item("list-editor-save"); }));
        settle(300);
        EXPECT_EQ(PrivateListUnlocks::instance()->contains(diary), tick);
    }
    EXPECT_TRUE(TodoCategoryListX::categoryById(lists->categories(), diary)->isPrivate());
    expectNoWarnings();
}

// Esc closes only the topmost thing open; with nothing open it does nothing, and it never opens
// the drawer.
TEST_F(HomePageQml, EscClosesTheTopmostThingAndNeverOpensTheDrawer) {
    const QString work = addList("Work");
    addTodo("Plan the week", work);
    load(900, 760);  // the split layout: the selected list beside the lists
    QQuickItem *home = item("homePage");
    const auto paneSearching = [&] { return home->property("splitPaneSearching").toBool(); };
    struct Case {
        const char *name;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    const Case cases[] = {
        {"nothing", [] {}, [] { return false; }},
        {"list menu",
         [&] {
             click(item("list-more-" + work));
             ASSERT_TRUE(waitUntil([&] { return item("list-collapse") != nullptr; }));
         },
         [&] { return item("list-collapse") != nullptr; }},
        {"drawer",
         [&] {
             click(item("home-avatar"));
             ASSERT_TRUE(waitUntil([&] { return drawerValue() == 1; }));
         },
         [&] { return drawerValue() > 0; }},
        {"drawer over the pane's search",
         [&] {
             click(item("list-" + work));
             ASSERT_TRUE(waitUntil([&] { return item("list-more-button") != nullptr; }));
             settle(300);
             click(item("list-more-button"));
             ASSERT_TRUE(waitUntil([&] { return item("list-search") != nullptr; }));
             settle(300);
             click(item("list-search"));
             ASSERT_TRUE(waitUntil(paneSearching));
             click(item("home-avatar"));
             ASSERT_TRUE(waitUntil([&] { return drawerValue() == 1; }));
         },
         [&] { return drawerValue() > 0; }},
        {"pane's search",
         [&] { home->forceActiveFocus(); },  // the keys reach the home page, not the search field
         paneSearching},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        settle(300);
        if (std::string_view(c.name) != "nothing") {
            ASSERT_TRUE(c.isOpen());
        }
        if (std::string_view(c.name) == "nothing") home->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !c.isOpen(); }));
        settle(400);
        EXPECT_EQ(drawerValue(), 0);
        EXPECT_FALSE(item("home-drawer"));
    }
    EXPECT_FALSE(paneSearching());
    EXPECT_TRUE(window->isVisible());
    expectNoWarnings();
}

// Picking another user list in the split layout moves the pane's page on to it, as a new page
// would show it (its rows that list's todos, the former list's search gone); a smart list gets a
// page of its own.
TEST_F(HomePageQml, PickingAnotherListMovesThePanesPageOnToIt) {
    const QString work = addList("Work");
    const QString home = addList("Home");
    addTodo("Plan the week", work);
    addTodo("Fix the sink", home);
    load(900, 760);
    QQuickItem *homePage = item("homePage");
    const auto paneShowing = [&](const QString &target, const QString &title) {
        QQuickItem *pane = item("todo-list-detail-pane-" + target);
        if (!pane || homePage->property("splitPaneItem").value<QQuickItem *>() != pane) return (QQuickItem *)nullptr;
        QQuickItem *row = qml_screen::findVisibleItemStartingWith(pane, "todo-row-");
        QObject *card = row ? row->property("card").value<QObject *>() : nullptr;
        return card && card->property("title").toString() == title ? pane : nullptr;
    };
    click(item("list-" + work));
    QPointer<QQuickItem> page;
    ASSERT_TRUE(waitUntil([&] { return (page = paneShowing("cat:" + work, "Plan the week")); }));
    QMetaObject::invokeMethod(page, "startSearch");
    ASSERT_TRUE(waitUntil([&] { return homePage->property("splitPaneSearching").toBool(); }));

    click(item("list-" + home));
    ASSERT_TRUE(waitUntil([&] { return paneShowing("cat:" + home, "Fix the sink") != nullptr; }));
    EXPECT_EQ(paneShowing("cat:" + home, "Fix the sink"), page.data());
    EXPECT_FALSE(page->property("inPageSearch").toBool());
    EXPECT_FALSE(homePage->property("splitPaneSearching").toBool());
    EXPECT_FALSE(item("todo-list-detail-pane-cat:" + work));

    QMetaObject::invokeMethod(homePage, "openList", Q_ARG(QString, "today"));
    ASSERT_TRUE(waitUntil([&] { return item("todo-list-detail-pane-today") != nullptr; }));
    EXPECT_NE(item("todo-list-detail-pane-today"), page.data());
    EXPECT_TRUE(waitUntil([&] {  // the former page goes
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    expectNoWarnings();
}

// In the wide layout the banners sit in one row each; their messages and the supervisor card's
// title wrap instead of being cut.
// The first start shows the empty state until a list comes; a todo in no list shows the Other tile.
TEST_F(HomePageQml, EmptyStateThenOtherTileAsTheyAreDue) {
    load(500, 760);
    ASSERT_TRUE(item("home-create-first-todo"));
    EXPECT_FALSE(item("home-other-list"));
    const QString work = addList("Work");
    ASSERT_TRUE(waitUntil([&] { return !item("home-create-first-todo") && item("list-" + work); }));
    EXPECT_FALSE(item("home-other-list"));
    addTodo("Loose", "");
    ASSERT_TRUE(waitUntil([&] { return item("home-other-list") != nullptr; }));
    EXPECT_EQ(qml_screen::findVisibleItem(item("home-other-list"), "list-progress")->property("text").toString(), "0/1");
    expectNoWarnings();
}

// The grid size button shows in the grid layout only; its menu sets the size.
TEST_F(HomePageQml, GridSizeMenuInTheGridLayout) {
    addList("Work");
    load(500, 760);
    EXPECT_FALSE(item("home-lists-grid-size"));
    settings->setHomeListsLayoutMode(HomeListsLayoutMode::grid);
    ASSERT_TRUE(waitUntil([&] { return item("home-lists-grid-size") != nullptr; }));
    click(item("home-lists-grid-size"));
    ASSERT_TRUE(waitUntil([&] { return item("home-grid-size-large") != nullptr; }));
    settle(300);  // the menu's opening transition
    click(item("home-grid-size-large"));
    ASSERT_TRUE(waitUntil([&] { return settings->homeListsGridSize() == HomeListsGridSize::large; }));
    expectNoWarnings();
}

TEST_F(HomePageQml, WideLayoutWrapsTheBannersAndTheCardTitle) {
    ASSERT_TRUE(settings->setTobbinName("Wilhelmina W"));
    load(900, 760);
    QList<QQuickItem *> texts;
    for (const char *hint : {"home-local-only-hint", "home-tobbin-worker-hint"}) {
        ASSERT_TRUE(item(hint)) << hint;
        texts.append(qml_screen::findVisibleItem(item(hint), "home-hint-message"));
    }
    texts.append(item("home-tobbin-title"));
    for (QQuickItem *text : texts) {
        ASSERT_TRUE(text);
        SCOPED_TRACE(text->property("text").toString().toStdString());
        EXPECT_FALSE(text->property("truncated").toBool());
        EXPECT_GE(text->property("lineCount").toInt(), 2);  // too long for one line of the pane
    }
    expectNoWarnings();
}

// Scrolled, the lists stay below the banners in either layout: what scrolls up out of the view is
// not drawn over them (the view leaves its clip off only while it is at its top).
TEST_F(HomePageQml, ScrolledListsStayBelowTheBanners) {
    for (int i = 0; i < 30; ++i) addList(QStringLiteral("List %1").arg(i));
    load(500, 760);
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        settings->setHomeListsLayoutMode(grid ? HomeListsLayoutMode::grid : HomeListsLayoutMode::list);
        const QString name = grid ? QStringLiteral("home-lists-grid") : QStringLiteral("home-scroll");
        ASSERT_TRUE(waitUntil([&] { return item(name) != nullptr; }));
        QQuickItem *view = item(name);
        settle(300);
        const int top = qRound(view->mapToScene(QPointF(0, 0)).y());
        ASSERT_GT(top, 100);  // below the header and the banners
        const QImage above = window->grabWindow().copy(0, 0, window->width(), top);
        view->setProperty("contentY", view->property("originY").toDouble() + 300);
        settle(100);
        EXPECT_EQ(window->grabWindow().copy(0, 0, window->width(), top), above);
        view->setProperty("contentY", view->property("originY"));
        settle(100);
    }
    expectNoWarnings();
}

// A tile or card shows the lock of a private list, and the Other tile its subtitle and chevron, in
// both layouts. Nothing in the lists asks to hear of the view's moves: an item that does (as a
// text never given any text) makes every step of a scroll visit all the items of every row.
TEST_F(HomePageQml, PrivateListsShowTheLockAndNoRowWatchesTheScroll) {
    const QString work = addList("Work");
    const QString diary = addList("Diary", "1234");
    addTodo("Loose", "");
    load(500, 760);
    const auto shown = [](QQuickItem *in, const char *property, const QString &value) {
        return qml_screen::findItemWhere(in, [&](QQuickItem *found) {
            return found->isVisible() && found->property(property).toString() == value;
        });
    };
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        settings->setHomeListsLayoutMode(grid ? HomeListsLayoutMode::grid : HomeListsLayoutMode::list);
        const QString prefix = grid ? "grid-" : "list-";
        ASSERT_TRUE(waitUntil([&] { return item(prefix + diary) && item(prefix + work); }));
        EXPECT_TRUE(shown(item(prefix + diary), "name", "lock"));
        EXPECT_FALSE(shown(item(prefix + work), "name", "lock"));
        QQuickItem *view = item(grid ? "home-lists-grid" : "home-scroll");
        ASSERT_TRUE(view);
        QStringList watching;
        qml_screen::findItemWhere(view, [&](QQuickItem *found) {
            if (found != view && found->flags().testFlag(QQuickItem::ItemObservesViewport))
                watching.append(QString::fromLatin1(found->metaObject()->className()) + " in " +
                                QString::fromLatin1(found->parentItem()->metaObject()->className()));
            return false;
        });
        EXPECT_TRUE(watching.isEmpty()) << watching.join(u'\n').toStdString();
    }
    QQuickItem *other = item("home-other-list");
    ASSERT_TRUE(other);
    EXPECT_TRUE(shown(other, "text", AppLocalizations::english().text("homeOtherSubtitle")));
    EXPECT_TRUE(shown(other, "name", "chevron_right"));
    EXPECT_FALSE(shown(item("list-" + work), "name", "chevron_right"));
    expectNoWarnings();
}

// The salutation and the name share a line while they fit and take two when they do not; either
// way neither is drawn over the other, from the first layout on.
TEST_F(HomePageQml, HeaderNameBesideOrBelowTheSalutation) {
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    const struct {
        int width;
        bool oneLine;
    } cases[] = {{1200, true}, {420, true}, {300, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        load(c.width, 760);
        QQuickItem *salutation = item("home-salutation");
        QQuickItem *name = item("home-display-name");
        ASSERT_TRUE(salutation && name);
        const QRectF s = salutation->mapRectToScene(salutation->boundingRect());
        const QRectF n = name->mapRectToScene(name->boundingRect());
        EXPECT_FALSE(s.intersects(n)) << "salutation " << s.x() << "," << s.y() << " " << s.width() << "x"
                                      << s.height() << " name " << n.x() << "," << n.y();
        if (c.oneLine) {
            EXPECT_GE(n.left(), s.right() - 0.5);
            EXPECT_LT(n.top(), s.bottom());
        } else {
            EXPECT_GE(n.top(), s.bottom() - 0.5);
        }
        window.reset();
    }
    expectNoWarnings();
}

// The text size chosen while the home page lives reaches its header's date, as every other text.
TEST_F(HomePageQml, TheDateAndTheDrawerFollowTheTextSize) {
    load();
    QQuickItem *date = item("home-date");
    ASSERT_TRUE(date);
    click(item("home-avatar"));
    ASSERT_TRUE(waitUntil([&] { return drawerValue() == 1; }));
    QQuickItem *icon = item("home-smart-today-icon");
    ASSERT_TRUE(icon);
    const auto pixels = [&] { return date->property("font").value<QFont>().pixelSize(); };
    const auto iconSize = [&] { return icon->property("size").toInt(); };
    EXPECT_EQ(pixels(), 13);
    EXPECT_EQ(iconSize(), 22);
    AppTheme::instance()->setFontScale(AppTypography::maxFontScale);
    EXPECT_EQ(pixels(), AppTheme::instance()->font(13).pixelSize());
    EXPECT_GT(pixels(), 13);
    // Icons beside text grow half as much as the text.
    EXPECT_EQ(iconSize(), qRound(22 * (1 + (AppTypography::maxFontScale - 1) / 2)));
    AppTheme::instance()->setFontScale(1.0);
    EXPECT_EQ(pixels(), 13);
    EXPECT_EQ(iconSize(), 22);
    expectNoWarnings();
}

TEST_F(HomePageQml, ListActionsAndThePasscode) {
    const QString work = addList("Work");
    const QString diary = addList("Diary", QString("2468"));
    addTodo("Entry", diary);
    const qsizetype listCount = lists->categories().size();
    load(500, 760);

    // Collapse through the list menu: the list moves into the collapsed section.
    click(item("list-more-" + work));
    ASSERT_TRUE(waitUntil([&] { return item("list-collapse") != nullptr; }));
    settle(300);  // the menu's opening transition
    EXPECT_TRUE(item("list-pin"));
    click(item("list-collapse"));
    ASSERT_TRUE(waitUntil([&] { return TodoCategoryListX::categoryById(lists->categories(), work)->isCollapsed; }));
    ASSERT_TRUE(waitUntil([&] { return item("home-collapsed-lists") != nullptr; }));

    // Printing a private list asks for its passcode; a wrong one keeps the dialog open.
    click(item("list-more-" + diary));
    ASSERT_TRUE(waitUntil([&] { return item("list-print") != nullptr; }));
    settle(300);
    EXPECT_FALSE(item("list-pin"));  // a private list offers no pin
    click(item("list-print"));
    // The field takes the keys once the dialog has opened and handed it the focus.
    ASSERT_TRUE(waitUntil([&] { return item("passcode-field") && item("passcode-field")->hasActiveFocus(); }));
    type("12ab34");
    EXPECT_EQ(item("passcode-field")->property("text").toString(), "1234");  // digits only
    click(item("passcode-confirm"));
    ASSERT_TRUE(waitUntil([&] { return item("passcode-error") != nullptr; }));
    EXPECT_EQ(item("passcode-error")->property("text").toString(), "Incorrect passcode");
    EXPECT_EQ(item("passcode-field")->property("text").toString(), "");
    click(item("passcode-remember"));
    ASSERT_TRUE(item("passcode-field"));
    EXPECT_TRUE(item("passcode-remember")->property("checked").toBool());
    item("passcode-field")->forceActiveFocus();
    type("2468");
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !item("passcode-field"); }));
    EXPECT_TRUE(PrivateListUnlocks::instance()->contains(diary));
    ASSERT_TRUE(waitUntil([&] { return !printer->calls.isEmpty(); }));
    EXPECT_EQ(printer->calls, QStringList({"printHtml:Diary"}));
    settle(300);

    // Unlocked for the run: the delete asks no passcode, then confirms twice (the list holds a todo).
    click(item("list-more-" + diary));
    ASSERT_TRUE(waitUntil([&] { return item("list-delete") != nullptr; }));
    settle(300);
    click(item("list-delete"));
    ASSERT_TRUE(waitUntil([&] { return item("list-delete-confirm") != nullptr; }));
    settle(300);
    EXPECT_FALSE(item("passcode-field"));
    click(item("list-delete-confirm"));
    settle(100);
    click(item("list-delete-confirm"));
    ASSERT_TRUE(waitUntil([&] { return lists->categories().size() == listCount - 1; }));
    ASSERT_TRUE(waitUntil([&] { return item("home-other-list") != nullptr; }));
    expectNoWarnings();
}

TEST_F(HomePageQml, DragsExpandedListsToANewPlace) {
    QStringList ids;
    for (const char *name : {"A", "B", "C", "D"}) ids.append(addList(name));
    const QString folded = addList("Folded");
    lists->setCategoryCollapsed(folded, true);
    load(500, 900);

    // List layout: A held and dropped on C's row lands after C.
    ASSERT_TRUE(holdAndMove(item("list-" + ids[0]), centreOf(item("list-" + ids[2]))));
    EXPECT_TRUE(item("home-drop-indicator"));
    EXPECT_LT(item("list-" + ids[0])->opacity(), 1);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item("list-" + ids[2])));
    ASSERT_TRUE(waitUntil([&] { return listNames() == "B C A D Folded"; })) << listNames().toStdString();
    EXPECT_FALSE(item("home-drag-proxy"));

    // A collapsed list's tile is not lifted.
    click(item("home-collapsed-lists"));
    ASSERT_TRUE(waitUntil([&] { return item("list-" + folded) != nullptr; }));
    EXPECT_FALSE(holdAndMove(item("list-" + folded), centreOf(item("list-" + ids[1])), false));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item("list-" + ids[1])));
    settle(100);
    EXPECT_EQ(listNames(), "B C A D Folded");

    // Grid: the last card dropped on the first cell takes the first place.
    settings->setHomeListsLayoutMode(HomeListsLayoutMode::grid);
    ASSERT_TRUE(waitUntil([&] { return item("grid-" + ids[3]) != nullptr; }));
    settle(100);
    ASSERT_TRUE(holdAndMove(item("grid-" + ids[3]), centreOf(item("grid-" + ids[1]))));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item("grid-" + ids[1])));
    ASSERT_TRUE(waitUntil([&] { return listNames() == "D B C A Folded"; })) << listNames().toStdString();
    // ... and the first card dropped on the third cell lands there.
    ASSERT_TRUE(holdAndMove(item("grid-" + ids[3]), centreOf(item("grid-" + ids[2]))));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item("grid-" + ids[2])));
    ASSERT_TRUE(waitUntil([&] { return listNames() == "B C D A Folded"; })) << listNames().toStdString();
    expectNoWarnings();
}

// The lists change order under a lifted list (a sync): the drop moves the list that was lifted.
TEST_F(HomePageQml, DropMovesTheLiftedListWhenListsChangeUnderIt) {
    QStringList ids;
    for (const char *name : {"A", "B", "C", "D"}) ids.append(addList(name));
    load(500, 900);

    const QPoint over = centreOf(item("list-" + ids[0]));
    ASSERT_TRUE(holdAndMove(item("list-" + ids[2]), over));
    ASSERT_TRUE(lists->reorderCategories(3, 0));
    ASSERT_TRUE(waitUntil([&] { return listNames() == "D A B C"; })) << listNames().toStdString();
    settle(100);
    EXPECT_TRUE(item("home-drag-proxy"));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, over);
    ASSERT_TRUE(waitUntil([&] { return listNames() == "C D A B"; })) << listNames().toStdString();
    expectNoWarnings();
}

TEST_F(HomePageQml, MoveSheetMovesATodoToTheChosenList) {
    const QString work = addList("Work");
    const QString home = addList("Home");
    addTodo("Call the plumber", work);
    const QString id = todos->todos().last().id;
    load(500, 800);
    click(item("list-" + work));
    ASSERT_TRUE(waitUntil([&] { return item("todo-menu-" + id) != nullptr; }));
    settle(300);  // the push transition
    // A list without a passcode opens without the passcode dialog being built.
    EXPECT_FALSE(window->findChild<QQuickItem *>("homePage")->property("passcodeDialog").value<QObject *>());

    const auto openSheet = [&] {
        click(item("todo-menu-" + id));
        ASSERT_TRUE(waitUntil([&] { return item("todo-action-moveToCategory") != nullptr; }));
        settle(300);
        click(item("todo-action-moveToCategory"));
        ASSERT_TRUE(waitUntil([&] { return item("move-option-" + home) != nullptr; }));
        settle(400);
    };
    // Its own list is offered, ticked and disabled; Esc closes the sheet and moves nothing.
    openSheet();
    ASSERT_TRUE(item("move-option-" + work));
    EXPECT_FALSE(item("move-option-" + work)->isEnabled());
    click(item("move-option-" + work));
    settle(100);
    EXPECT_TRUE(item("move-option-" + home));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !item("move-option-" + home); }));
    EXPECT_EQ(todos->todoById(id)->categoryId, work);

    openSheet();
    click(item("move-option-" + home));
    ASSERT_TRUE(waitUntil([&] { return todos->todoById(id)->categoryId == home; }));
    ASSERT_TRUE(waitUntil([&] { return !item("move-option-" + home); }));
    expectNoWarnings();
}

// A tile's menu button is drawn as its icon until it is reached: Tab reaches it with its focus
// ring and Space opens the menu; the pointer over a tile builds its button; a press opens the menu.
TEST_F(HomePageQml, TheMenuButtonIsBuiltWhenReached) {
    const QString work = addList("Work");
    const QString home = addList("Home");
    for (const HomeListsLayoutMode mode : {HomeListsLayoutMode::list, HomeListsLayoutMode::grid}) {
        SCOPED_TRACE(mode == HomeListsLayoutMode::list ? "list" : "grid");
        settings->setHomeListsLayoutMode(mode);
        load(420, 800);
        const QString prefix = mode == HomeListsLayoutMode::list ? "list-" : "grid-";
        const auto buttonIn = [](QQuickItem *slot) {
            return qml_screen::findItemWhere(slot, [](QQuickItem *i) { return i->inherits("QQuickAbstractButton"); });
        };
        QQuickItem *workMore = item("list-more-" + work);
        QQuickItem *homeMore = item("list-more-" + home);
        ASSERT_TRUE(workMore && homeMore);
        EXPECT_FALSE(buttonIn(workMore));
        EXPECT_FALSE(buttonIn(homeMore));

        item(prefix + work)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused, buttonIn(workMore));
        EXPECT_TRUE(focused->property("visualFocus").toBool());
        QTest::keyClick(window.get(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return item("list-collapse") != nullptr; }));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return item("list-collapse") == nullptr; }));
        // Shift+Tab from the button leaves it, rather than landing on the drawn icon again.
        QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_FALSE(workMore->hasActiveFocus());

        QTest::mouseMove(window.get(), centreOf(item(prefix + home)));
        EXPECT_TRUE(waitUntil([&] { return buttonIn(homeMore) != nullptr; }));
        click(homeMore);
        ASSERT_TRUE(waitUntil([&] { return item("list-collapse") != nullptr; }));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return item("list-collapse") == nullptr; }));
        window.reset();
    }
    expectNoWarnings();
}

// The pinned list's tile and card keep the menu button as every list's, and show the pin beside
// the list's name; the menu's Unpin takes it away.
TEST_F(HomePageQml, PinnedListKeepsItsMenuButtonAndShowsThePinByItsName) {
    const QString work = addList("Work");
    const QString home = addList("Home");
    for (const HomeListsLayoutMode mode : {HomeListsLayoutMode::list, HomeListsLayoutMode::grid}) {
        SCOPED_TRACE(mode == HomeListsLayoutMode::list ? "list" : "grid");
        settings->setHomeListsLayoutMode(mode);
        ASSERT_TRUE(lists->setPinnedListId(work));
        load(500, 760);
        const QString dots = mode == HomeListsLayoutMode::list ? "more_vert" : "more_horiz";
        for (const QString &id : {work, home}) {
            QQuickItem *more = item("list-more-" + id);
            ASSERT_TRUE(more);
            EXPECT_EQ(more->property("iconName").toString().toStdString(), dots.toStdString());
            EXPECT_EQ(more->property("toolTipText").toString().toStdString(), "More");
            EXPECT_EQ(more->rotation(), 0);
        }
        QQuickItem *pin = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            pin = item("list-pinned-" + work);
            return pin && pin->property("item").value<QQuickItem *>() != nullptr;
        }));
        EXPECT_FALSE(item("list-pinned-" + home));
        // Beside the name, inside the tile, clear of the menu button.
        QQuickItem *tile = item((mode == HomeListsLayoutMode::list ? "list-" : "grid-") + work);
        ASSERT_TRUE(tile);
        const QRectF pinBox = pin->mapRectToScene(QRectF(0, 0, pin->width(), pin->height()));
        QQuickItem *more = item("list-more-" + work);
        const QRectF moreBox = more->mapRectToScene(QRectF(0, 0, more->width(), more->height()));
        EXPECT_TRUE(tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height())).contains(pinBox));
        EXPECT_FALSE(pinBox.intersects(moreBox));
        EXPECT_GT(pinBox.width(), 0);

        click(item("list-more-" + work));
        ASSERT_TRUE(waitUntil([&] { return item("list-pin") != nullptr; }));
        settle(300);  // the menu's opening transition
        click(item("list-pin"));
        EXPECT_TRUE(waitUntil([&] { return !lists->pinnedListId().has_value(); }));
        EXPECT_TRUE(waitUntil([&] { return item("list-pinned-" + work) == nullptr; }));
        window.reset();
    }
    expectNoWarnings();
}

// The page's other icon buttons draw their icons until the pointer comes over them; then the tool
// button is there, with its state, and does what it did.
TEST_F(HomePageQml, TheIconButtonsAreBuiltWhenThePointerComes) {
    addList("Work");
    load(500, 760);
    const auto buttonIn = [](QQuickItem *slot) {
        return qml_screen::findItemWhere(slot, [](QQuickItem *i) { return i->inherits("QQuickAbstractButton"); });
    };
    for (const char *key : {"home-lists-layout-list", "home-lists-layout-grid", "home-tobbin-settings"}) {
        SCOPED_TRACE(key);
        QQuickItem *slot = item(key);
        ASSERT_TRUE(slot);
        EXPECT_FALSE(buttonIn(slot));
        QTest::mouseMove(window.get(), centreOf(slot));
        ASSERT_TRUE(waitUntil([&] { return buttonIn(slot) != nullptr; }));
    }
    EXPECT_TRUE(buttonIn(item("home-lists-layout-list"))->property("checked").toBool());
    EXPECT_FALSE(buttonIn(item("home-lists-layout-grid"))->property("checked").toBool());
    click(item("home-lists-layout-grid"));
    ASSERT_TRUE(waitUntil([&] { return settings->homeListsLayoutMode() == HomeListsLayoutMode::grid; }));
    expectNoWarnings();
}

// Icons are drawn, not spoken: a screen reader hears the lists, the private list's lock and the menu
// buttons by their names, in both layouts, and no icon's glyph.
TEST_F(HomePageQml, ScreenReadersHearNamesAndNoIconGlyph) {
    const QString work = addList("Work");
    addList("Diary", QString("2468"));
    addTodo("Plan the week", work, true);
    QAccessible::setActive(true);
    for (const HomeListsLayoutMode mode : {HomeListsLayoutMode::list, HomeListsLayoutMode::grid}) {
        SCOPED_TRACE(mode == HomeListsLayoutMode::list ? "list" : "grid");
        settings->setHomeListsLayoutMode(mode);
        load(500, 760);
        QList<home_page_qml_test::SpokenNode> nodes;
        home_page_qml_test::spokenNodes(QAccessible::queryAccessibleInterface(window.get()), nodes);
        QStringList names;
        for (const auto &node : nodes) {
            names.append(node.name);
            EXPECT_FALSE(home_page_qml_test::hasIconGlyph(node.name)) << node.name.toStdString();
            // Only an icon that means something is in the tree, with words for a name (the lock).
            if (home_page_qml_test::hasIconGlyph(node.drawn)) {
                EXPECT_FALSE(node.name.isEmpty());
            }
        }
        for (const char *name : {"Work", "Diary", "Private list", "More"})
            EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
        window.reset();
    }
    QAccessible::setActive(false);
    expectNoWarnings();
}

// Saves the home page in its forms. Runs only when asked:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='HomePageQml.Screenshots'
TEST_F(HomePageQml, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const auto shoot = [&](const QString &name) { EXPECT_TRUE(qml_screen::shoot(window.get(), dir, name)); };
    load(1200, 800);
    shoot("home-empty-wide-en");
    const char *colours[] = {"sage", "sky", "peach", "lavender", "rose", "wheat"};
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("List %1").arg(i + 1);
        ASSERT_TRUE(
            lists->saveCategory("list_alt", name, "",
                                {.backgroundColorId = QString::fromLatin1(colours[i % 6]),
                                 .passwordHash = i == 2 ? std::optional(hashCategoryPassword("1234")) : std::nullopt}));
        for (int j = 0; j < i % 4; ++j)
            addTodo(QStringLiteral("Todo %1 of %2").arg(j + 1).arg(name), lists->categories().last().id, j == 0);
    }
    ASSERT_TRUE(lists->setPinnedListId(lists->categories().at(1).id));
    for (const bool dark : {false, true}) {
        settings->setColorSchemeId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan);
        for (const bool chinese : {false, true}) {
            LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                    : AppLocalizations::english());
            const QString suffix = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", chinese ? "zh" : "en");
            window->resize(1400, 800);
            settings->setHomeListsLayoutMode(HomeListsLayoutMode::grid);
            shoot("home-wide-grid-" + suffix);
            settings->setHomeListsLayoutMode(HomeListsLayoutMode::list);
            shoot("home-wide-" + suffix);
            window->resize(420, 800);
            shoot("home-narrow-list-" + suffix);
            settings->setHomeListsLayoutMode(HomeListsLayoutMode::grid);
            settings->setHomeListsGridSize(HomeListsGridSize::large);
            shoot("home-narrow-grid-large-" + suffix);
            settings->setHomeListsGridSize(HomeListsGridSize::small);
            shoot("home-narrow-grid-small-" + suffix);
            QMetaObject::invokeMethod(item("homePage"), "openDrawer");
            shoot("home-narrow-drawer-" + suffix);
            QTest::keyClick(window.get(), Qt::Key_Tab);
            QTest::keyClick(window.get(), Qt::Key_Tab);
            shoot("home-narrow-drawer-keyboard-" + suffix);
            QMetaObject::invokeMethod(item("homePage"), "closeDrawer");
            settle(300);
            // A card lifted and held over another place.
            const QString first = lists->categories().at(0).id;
            const QString third = lists->categories().at(4).id;
            holdAndMove(item("grid-" + first), centreOf(item("grid-" + third)) + QPoint(10, 10));
            shoot("home-narrow-grid-drag-" + suffix);
            QTest::mouseMove(window.get(), centreOf(item("grid-" + first)));  // back: nothing moves
            QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item("grid-" + first)));
        }
    }
}

}  // namespace

// A list selected in the wide layout comes back at the next start. Until the window has made its
// list page, the pane names that list and shows it loading: it never asks to pick a list.
TEST_F(HomePageQml, ARestoredSelectionShowsLoadingUntilItsPageIsThere) {
    const QString work = addList("Work");
    addTodo("Plan the trip", work);
    settings->setSplitSelectedListId("cat:" + work);
    load(1100, 760, false);
    ASSERT_TRUE(waitUntil([&] { return item("split-detail-loading") != nullptr; }));
    EXPECT_FALSE(item("split-detail-placeholder"));
    const QList<QQuickItem *> parts = item("split-detail-loading")->childItems();
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_EQ(parts.first()->property("text").toString(), "Work");
    if (const QString dir = qml_screen::screenshotDir(); !dir.isEmpty())
        qml_screen::shoot(window.get(), dir, "home-split-restored-loading");
    window->setProperty("listPageReady", true);
    // The page is there once shown in the pane: while it is still being built it already exists.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *pane = item("todo-list-detail-pane-cat:" + work);
        return pane && item("homePage")->property("splitPaneItem").value<QQuickItem *>() == pane;
    }));
    EXPECT_FALSE(item("split-detail-loading"));
    EXPECT_FALSE(item("split-detail-placeholder"));
    expectNoWarnings();
}

// With no list selected, the split pane's placeholder shows once its texts were drawn clear a few
// characters a frame (from the frame after the window's first).
TEST_F(HomePageQml, ThePanesPlaceholderShowsAfterItsTextsWereDrawnClear) {
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    load(420, 760);  // one column: no pane yet
    QQmlComponent watcherComponent(&engine);
    watcherComponent.setData(R"(import QtQuick
QtObject {
    id: watcher
    property Item page
    property string drawn
    property bool shownEarly: false
    property Connections watch: Connections {
        target: watcher.page
        function onPlaceholderGlyphsChanged() {
            for (const part of watcher.page.placeholderGlyphs) {
                watcher.drawn += part.text
                if (Array.from(part.text).length > 6 || watcher.page.placeholderPrimed)
                    watcher.shownEarly = true
            }
        }
    }
})",
                             QUrl());
    std::unique_ptr<QObject> watcher(watcherComponent.createWithInitialProperties(
        {{QStringLiteral("page"), QVariant::fromValue<QObject *>(item("homePage"))}}));
    ASSERT_TRUE(watcher) << watcherComponent.errorString().toStdString();
    EXPECT_TRUE(watcher->property("drawn").toString().isEmpty());
    window->resize(1100, 760);
    QQuickItem *label = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (label = item("split-detail-placeholder")) != nullptr; }));
    QQuickItem *button = qml_screen::findItemWhere(item("split-detail-placeholder-pane"), [](QQuickItem *part) {
        return QByteArray(part->metaObject()->className()).startsWith("AppOutlinedButton");
    });
    ASSERT_TRUE(button);
    QString expected = label->property("text").toString() + button->property("text").toString();
    EXPECT_TRUE(expected.contains(QChar(0x6E05)));  // drawn in Chinese: 清单
    expected.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_EQ(watcher->property("drawn").toString(), expected);
    EXPECT_FALSE(watcher->property("shownEarly").toBool());
    expectNoWarnings();
}

namespace {
// Time handed to the engine's builds only when the test says so.
class SteppedIncubation : public QQmlIncubationController {
public:
    using QQmlIncubationController::incubateFor;
};
}  // namespace

// The restored selection's page is built a slice at a time beside the lists (once the stored todos
// are in), out of the window, its texts then handed to the render thread a few a frame, the pane
// showing it loading until the page shows with the rows in view. Ctrl+N meanwhile finishes it at
// once and starts the new todo in that list.
TEST_F(HomePageQml, ARestoredSelectionsPageIsBuiltInSlicesUntilDoneOrNeeded) {
    const QString work = addList("Work");
    for (int i = 0; i < 40; ++i) addTodo(QStringLiteral("Task %1").arg(i), work);
    settings->setSplitSelectedListId("cat:" + work);
    SteppedIncubation slices;
    engine.setIncubationController(&slices);
    const auto restore = qScopeGuard([&] {
        window.reset();
        engine.setIncubationController(nullptr);
    });
    const auto paneCalls = [&] {
        QQuickItem *pane = qml_screen::findItem(window->contentItem(), "todo-list-detail-pane-cat:" + work);
        QObject *services = pane ? pane->property("services").value<QObject *>() : nullptr;
        return services ? services->property("calls").toStringList() : QStringList();
    };
    const auto bySlices = [&] {
        while (slices.incubatingObjectCount() > 0) slices.incubateFor(5);
    };
    const auto byCtrlN = [&] { QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier); };
    struct Case {
        const char *what;
        bool todosLater;
        std::function<void()> finish;
        int heightBuilt = 760;
    };
    // A window made taller while the page is built shows it with more rows in view than it built.
    const std::vector<Case> cases{
        {"slices", false, bySlices},
        {"Ctrl+N", false, byCtrlN},
        {"slices, the todos after the list page", true, bySlices},
        {"Ctrl+N before the todos", true, byCtrlN},
        {"slices, the window taller by the time it shows", false, bySlices, 400},
    };
    for (const auto &[what, todosLater, finish, heightBuilt] : cases) {
        SCOPED_TRACE(what);
        load(1100, heightBuilt, false);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (todosLater) item("homePage")->setProperty("todosLoaded", false);
        window->setProperty("listPageReady", true);
        if (todosLater) {
            EXPECT_EQ(slices.incubatingObjectCount(), 0);
            EXPECT_TRUE(item("split-detail-loading"));
            if (std::string(what).starts_with("Ctrl+N")) {
                finish();
                ASSERT_TRUE(item("todo-list-detail-pane-cat:" + work));
                EXPECT_EQ(paneCalls(), QStringList{"new:" + work});
                continue;
            }
            item("homePage")->setProperty("todosLoaded", true);
        }
        ASSERT_TRUE(waitUntil([&] { return slices.incubatingObjectCount() > 0; }));
        slices.incubateFor(1);
        EXPECT_TRUE(item("split-detail-loading"));
        // Out of the window while it is built: nothing of it is drawn, nor its texts handed over.
        EXPECT_FALSE(qml_screen::findItemWhere(window->contentItem(), [](QQuickItem *part) {
            return QByteArray(part->metaObject()->className()).startsWith("TodoCategoryDetailPage");
        }));
        // Each handful of texts shows for one tick of the priming: a loaded machine can run several
        // ticks between two looks, so the handfuls are watched as they are handed over. The page's
        // title is among them; its rows only when the view built them before the page completed,
        // which a loaded machine can leave to the polish before the page first shows.
        QQmlComponent watcherComponent(&engine);
        watcherComponent.setData(R"(import QtQml
QtObject {
    id: watcher
    property QtObject page
    property bool sawPageTitle: false
    // The names of the shown page's rows ever held back from the scene.
    property var everHeld: []
    property Connections watch: Connections {
        target: watcher.page
        function onPaneGlyphsChanged() {
            const glyphs = watcher.page.paneGlyphs
            if (glyphs && glyphs.texts.some(t => String(t.text) === "Work"))
                watcher.sawPageTitle = true
        }
    }
    property Connections watchRows: Connections {
        target: watcher.page.splitPaneItem
        function onHeldRowsChanged() {
            const names = watcher.everHeld.slice()
            for (const row of watcher.page.splitPaneItem.heldRows)
                if (!names.includes(row.objectName))
                    names.push(row.objectName)
            watcher.everHeld = names
        }
    }
})",
                                 QUrl());
        std::unique_ptr<QObject> watcher(watcherComponent.createWithInitialProperties(
            {{QStringLiteral("page"), QVariant::fromValue<QObject *>(item("homePage"))}}));
        ASSERT_TRUE(watcher) << watcherComponent.errorString().toStdString();
        if (heightBuilt != 760) {
            bySlices();
            window->resize(1100, 760);
        }
        finish();
        if (std::string(what).starts_with("slices")) {
            // Built, its texts go to the render thread a few a frame, drawn clear under the loading
            // placeholder, before the page shows (Ctrl+N shows it at once).
            ASSERT_TRUE(waitUntil([&] { return watcher->property("sawPageTitle").toBool(); }));
        }
        // The rows in view come with the page: built as it completes, or at the latest by the
        // polish that precedes the frame it first shows in (the rows beyond them are built later).
        QQuickItem *pane = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (pane = item("todo-list-detail-pane-cat:" + work)) != nullptr; }));
        QQuickItem *row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = qml_screen::findVisibleItemStartingWith(pane, "todo-row-")); }));
        EXPECT_TRUE(row->property("card").value<QObject *>());
        EXPECT_EQ(pane->parentItem()->opacity(), 1.0);
        ASSERT_TRUE(waitUntil([&] { return !item("split-detail-loading"); }));
        EXPECT_EQ(paneCalls(), std::string(what).starts_with("Ctrl+N") ? QStringList{"new:" + work} : QStringList());
        // Shown after its texts, the page holds its rows back, those its size then builds too, and
        // shows them from the top a few a frame; Ctrl+N shows them all with the page.
        ASSERT_TRUE(waitUntil([&] { return pane->property("heldRows").toList().isEmpty(); }));
        const QStringList everHeld = watcher->property("everHeld").toStringList();
        const bool held = std::string(what).starts_with("slices");
        if (held)
            EXPECT_GT(everHeld.size(), 2);
        else
            EXPECT_TRUE(everHeld.isEmpty()) << everHeld.join(' ').toStdString();
        QQuickItem *list = item("list-detail-list");
        QQuickItem *rows = list->property("contentItem").value<QQuickItem *>();
        const qreal top = list->property("contentY").toReal();
        int shownRows = 0, inView = 0;
        for (QQuickItem *each : rows->childItems()) {
            if (!each->property("rowKind").isValid()) continue;  // the drop indicator
            shownRows += each->isVisible();
            if (each->y() + each->height() <= top || each->y() >= top + list->height()) continue;
            ++inView;
            EXPECT_TRUE(each->isVisible()) << each->objectName().toStdString();
            if (held) {
                EXPECT_TRUE(everHeld.contains(each->objectName())) << each->objectName().toStdString();
            }
        }
        EXPECT_GT(inView, 2);
        EXPECT_GE(shownRows, everHeld.size());
    }
    expectNoWarnings();
}

// A list picked while the restored page still holds rows back takes that page on with every row
// it shows in view.
TEST_F(HomePageQml, AListPickedWhileTheRestoredPageShowsItsRowsShowsThemAll) {
    const QString work = addList("Work");
    const QString home = addList("Home");
    for (int i = 0; i < 30; ++i) {
        addTodo(QStringLiteral("Work %1").arg(i), work);
        addTodo(QStringLiteral("Home %1").arg(i), home);
    }
    QSet<QString> homeRows;
    for (const Todo &todo : todos->todos())
        if (todo.categoryId == home) homeRows.insert("todo-row-" + todo.id);
    settings->setSplitSelectedListId("cat:" + work);
    SteppedIncubation slices;  // built in slices, as in the app
    engine.setIncubationController(&slices);
    const auto restore = qScopeGuard([&] {
        window.reset();
        engine.setIncubationController(nullptr);
    });
    load(1100, 760, false);
    QQuickItem *homePage = item("homePage");
    // Picks Home as the restored page shows with its rows held.
    QQmlComponent pickerComponent(&engine);
    pickerComponent.setData(R"(import QtQml
QtObject {
    id: picker
    property QtObject page
    property string next
    property bool picked: false
    property int heldWhenPicked: -1
    property Connections watch: Connections {
        target: picker.page
        function onPaneRowsChanged() {
            const shown = picker.page.splitPaneItem
            if (!shown || !picker.page.paneRows || picker.picked)
                return
            picker.picked = true
            picker.heldWhenPicked = shown.heldRows.length
            picker.page.openList(picker.next)
        }
    }
})",
                            QUrl());
    std::unique_ptr<QObject> picker(pickerComponent.createWithInitialProperties(
        {{QStringLiteral("page"), QVariant::fromValue<QObject *>(homePage)}, {QStringLiteral("next"), "cat:" + home}}));
    ASSERT_TRUE(picker) << pickerComponent.errorString().toStdString();
    window->setProperty("listPageReady", true);
    ASSERT_TRUE(waitUntil([&] { return slices.incubatingObjectCount() > 0; }));
    while (slices.incubatingObjectCount() > 0) slices.incubateFor(5);
    QQuickItem *pane = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pane = item("todo-list-detail-pane-cat:" + home);
        return pane && homePage->property("splitPaneItem").value<QQuickItem *>() == pane &&
               qml_screen::findVisibleItemStartingWith(pane, "todo-row-");
    }));
    EXPECT_GT(picker->property("heldWhenPicked").toInt(), 2);
    qml_screen::settle(100);  // the rows would have shown a few a frame by now
    QQuickItem *list = qml_screen::findVisibleItem(pane, "list-detail-list");
    ASSERT_TRUE(list);
    int inView = 0;
    // The rows of Home's todos in view (the rows that showed Work's wait hidden to be reused).
    for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems()) {
        if (!homeRows.contains(row->objectName()) || row->y() >= list->height()) continue;
        ++inView;
        EXPECT_TRUE(row->isVisible()) << row->objectName().toStdString();
    }
    EXPECT_GT(inView, 2);
    expectNoWarnings();
}
