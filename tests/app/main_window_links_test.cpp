#include "app/root_fixture.h"
#include "platform/notifications/todo_reminder_policy.h"
#include "support/qml_screen_support.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace {

// The window over a real root, with the notices the root shows kept to be tapped.
class MainWindowLinks : public RootFixture {
protected:
    void open(int width) {
        AppRootServices s = services();
        if (source) s.appLinks = source;
        notices = std::static_pointer_cast<SilentNotifications>(s.notifications);
        root = std::make_unique<QuillmereAppState>(s);
        root->setSupervisorDispatch(dispatch);
        ASSERT_TRUE(waitUntil([&] { return root->backendsReadyOnce() && account()->authResolved(); }));
        settle();
        QuillmereAppState::setInstance(root.get());
        engine = std::make_unique<QQmlApplicationEngine>();
        QObject::connect(engine.get(), &QQmlEngine::warnings, [&](const QList<QQmlError> &list) {
            for (const auto &e : list) warnings.append(e.toString());
        });
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->load(QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        ASSERT_TRUE(window);
        window->resize(width, 760);
        stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
        home = window->findChild<QQuickItem *>(QStringLiteral("homePage"));
        ASSERT_TRUE(stack && home);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    void TearDown() override {
        engine.reset();
        QuillmereAppState::setInstance(nullptr);
        RootFixture::TearDown();
    }
    QQuickItem *current() const { return stack->property("currentItem").value<QQuickItem *>(); }
    bool idle() const { return !stack->property("busy").toBool(); }
    QObject *editor() const { return window->findChild<QObject *>(QStringLiteral("rootEditor")); }
    bool editorOpen() const { return editor() && editor()->property("opened").toBool(); }
    QString editedTodo() const {
        return editor()->property("editor").value<QObject *>()->property("editedTodoId").toString();
    }
    QString listId(const QString &name, bool locked = false) {
        CategorySaveOptions options;
        if (locked) options.passwordHash = hashCategoryPassword(QStringLiteral("1234"));
        EXPECT_TRUE(lists()->saveCategory(QStringLiteral("list_alt"), name, QString(), options));
        return lists()->categories().constLast().id;
    }

    std::shared_ptr<SilentNotifications> notices;
    // Where the links come from, when not the scripted ones.
    std::shared_ptr<AppLinkSource> source;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;
    QQuickItem *home = nullptr;
    QStringList warnings;
};

}  // namespace

// A list link opens that list as a page over home, a smart list's link its smart list; a link
// that names no list changes nothing, not even an open editor; the home link goes back to the
// home page.
TEST_F(MainWindowLinks, ALinkOpensItsListAndTheHomeLinkGoesHome) {
    links->start = QUrl(QStringLiteral("quillmere://list/smart_list:today"));
    open(500);  // narrow: a list opens as a page
    // The start link is followed once the window is there.
    ASSERT_TRUE(waitUntil([&] { return current() != home && idle(); }));
    EXPECT_EQ(current()->property("target").toString(), "today");

    const QString work = listId(QStringLiteral("Work"));
    links->send(QUrl(QStringLiteral("quillmere://list/") + work));
    ASSERT_TRUE(waitUntil([&] { return current()->property("target").toString() == "cat:" + work && idle(); }));
    EXPECT_EQ(stack->property("depth").toInt(), 2);  // back to home first, then the list

    TodoDraft draft;
    draft.title = QStringLiteral("Call the bank");
    ASSERT_TRUE(todos()->create(draft));
    const QString id = todos()->todos().constLast().id;
    root->screenServices()->editTodo(id);
    ASSERT_TRUE(waitUntil([&] { return editorOpen(); }));
    QQuickItem *listPage = current();
    links->send(QUrl(QStringLiteral("quillmere://list/no-such-list")));
    ASSERT_TRUE(waitUntil([&] { return !root->hasOpenListId(); }));
    settle();
    qml_screen::settle(200);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(current(), listPage);
    EXPECT_EQ(stack->property("depth").toInt(), 2);
    QMetaObject::invokeMethod(editor(), "close");
    ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));

    links->send(QUrl(QStringLiteral("quillmere://home")));
    ASSERT_TRUE(waitUntil([&] { return current() == home && idle(); }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A private list's link asks for its passcode before the list shows.
TEST_F(MainWindowLinks, APrivateListsLinkAsksForItsPasscode) {
    open(500);
    const QString locked = listId(QStringLiteral("Diary"), true);
    links->send(QUrl(QStringLiteral("quillmere://list/") + locked));
    QObject *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = window->findChild<QObject *>(QStringLiteral("passcode-dialog"));
        return dialog && dialog->property("opened").toBool();
    }));
    EXPECT_EQ(current(), home);
}

// A tapped reminder opens the editor on its todo over whatever page is open, as a card on a wide
// window; one for a todo that is gone opens nothing.
TEST_F(MainWindowLinks, ATappedReminderOpensItsTodo) {
    open(1100);
    TodoDraft draft;
    draft.title = QStringLiteral("Call the bank");
    ASSERT_TRUE(todos()->create(draft));
    const QString id = todos()->todos().constLast().id;

    notices->tap(todo_reminder_policy::reminderPayloadForTodo(id));
    ASSERT_TRUE(waitUntil([&] { return editorOpen(); }));
    EXPECT_EQ(editedTodo(), id);
    EXPECT_TRUE(editor()->property("isCard").toBool());  // a card on a wide window
    QMetaObject::invokeMethod(editor(), "close");
    // Closed, not closing: a tap during the closing slide is another case.
    ASSERT_TRUE(waitUntil([&] { return !editor()->property("visible").toBool(); }));

    // Deleted, the todo stays a while as a tombstone, which no editor opens on. An opening editor
    // is visible at once, though opened only after its slide: the tap taken, it is not shown.
    todos()->deleteTodo(id);
    ASSERT_TRUE(todos()->todoById(id).has_value());
    notices->tap(todo_reminder_policy::reminderPayloadForTodo(id));
    ASSERT_TRUE(waitUntil([&] { return !root->hasOpenTodoId(); }));
    EXPECT_FALSE(editor()->property("visible").toBool());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A due reminder that the desktop cannot show (no notification area) shows in the window's message
// bar, which opens its todo.
TEST_F(MainWindowLinks, AReminderWithoutANotificationAreaShowsInTheWindow) {
    open(1100);
    TodoDraft draft;
    draft.title = QStringLiteral("Call the bank");
    ASSERT_TRUE(todos()->create(draft));
    const QString id = todos()->todos().constLast().id;

    NotificationRequest request;
    request.title = QStringLiteral("Todo reminder");
    request.body = draft.title;
    request.payload = todo_reminder_policy::reminderPayloadForTodo(id);
    notices->failToShow(request);
    auto *bar = window->findChild<QQuickItem *>(QStringLiteral("windowSnackBar"));
    ASSERT_TRUE(bar);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->property("text").toString(), QStringLiteral("Reminder: Call the bank"));
    if (const QString dir = qml_screen::screenshotDir(); !dir.isEmpty())
        qml_screen::shoot(window, dir, "window-reminder-without-tray");
    QQuickItem *action = qml_screen::findVisibleItem(bar, QStringLiteral("snackbar-action"));
    ASSERT_TRUE(action);
    // The bar lays its row out after it shows: press where the button has come to rest.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, qml_screen::restingCentre(action));
    ASSERT_TRUE(waitUntil([&] { return editorOpen(); })) << warnings.join('\n').toStdString();
    EXPECT_EQ(editedTodo(), id);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A second start brings the window to the front, a plain start from the icon as well as one with
// a link.
TEST_F(MainWindowLinks, ASecondStartRaisesTheWindow) {
    const QString name = QStringLiteral("quillmere-test-raise-%1").arg(QCoreApplication::applicationPid());
    auto channel = std::make_shared<LocalSocketAppLinks>(name, std::nullopt);
    ASSERT_TRUE(channel->listen());
    source = channel;
    open(1100);
    for (const std::optional<QUrl> &link : {std::optional<QUrl>(), std::optional(QUrl(QStringLiteral("quillmere://home")))}) {
        SCOPED_TRACE(link ? "with a link" : "plain");
        window->showMinimized();
        ASSERT_TRUE(waitUntil([&] { return window->visibility() == QWindow::Minimized; }));
        ASSERT_TRUE(LocalSocketAppLinks::handOverToRunningInstance(name, link));
        ASSERT_TRUE(waitUntil([&] { return window->visibility() == QWindow::Windowed; }));
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
