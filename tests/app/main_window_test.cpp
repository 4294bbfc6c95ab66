#include "app/app_walk_support.h"
#include "app/guest_merge_prompt.h"
#include "app/root_fixture.h"
#include "core/app_page.h"
#include "application/state/screen_services.h"
#include "data/local/todo_local_store.h"
#include "support/qml_screen_support.h"

#include <QtCore/QPointer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

// The window over a real root: loads without warnings, shows the home page with the restored todos, and the first
// sync's layer follows the settings flag.
TEST_F(RootFixture, MainWindowLoadsOverTheRootWithoutQmlWarnings) {
    Todo t;
    t.id = QStringLiteral("1");
    t.title = QStringLiteral("Seeded");
    t.createdAt = t.updatedAt = Instant::fromLocalFields(2025, 3, 1, 8, 0, 0);
    prefs->setString(QStringLiteral("todos.v1"), QString::fromUtf8(encodeTodoList({t})));
    start();
    QuillmereAppState::setInstance(root.get());
    MessageCatcher catcher;
    QStringList warnings;
    {
        QQmlApplicationEngine engine;
        QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &list) {
            for (const auto &e : list) warnings.append(e.toString());
        });
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.load(QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->objectName(), "mainWindow");
        EXPECT_EQ(window->title(), QStringLiteral("Tandril List"));
        // The home page is the stack's first page; the seeded todo has no list, so it shows under Other.
        auto *stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
        ASSERT_TRUE(stack);
        auto *home = stack->property("currentItem").value<QQuickItem *>();
        ASSERT_TRUE(home);
        EXPECT_EQ(home->objectName(), "homePage");
        // The tile is built once the page has counted a todo for it, which a loaded machine may
        // finish after the window is made.
        QPointer<QQuickItem> other;
        ASSERT_TRUE(waitUntil([&] {
            other = home->findChild<QQuickItem *>(QStringLiteral("home-other-list"));
            return other && other->isVisible();
        }));
        EXPECT_EQ(other->findChild<QObject *>(QStringLiteral("list-progress"))->property("text").toString(), "0/1");
        // Every drawer target that has a page opens it with its controllers, and back returns home.
        for (const AppPage::Kind key : {AppPage::Mailbox, AppPage::About, AppPage::Settings, AppPage::Appearance,
                                        AppPage::Library, AppPage::Account, AppPage::SignIn, AppPage::ListDetail,
                                        AppPage::TobbinSettings, AppPage::Search}) {
            const QVariantMap given = key == AppPage::ListDetail
                                          ? QVariantMap{{QStringLiteral("target"), QStringLiteral("today")}}
                                          : QVariantMap{};
            QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, key), Q_ARG(QVariant, QVariant(given)));
            auto *page = stack->property("currentItem").value<QQuickItem *>();
            ASSERT_TRUE(page) << key;
            EXPECT_NE(page, home) << key;
            // pop() takes JavaScript arguments, so it is called as an expression.
            QQmlExpression(qmlContext(stack), stack, QStringLiteral("pop(null)")).evaluate();
            ASSERT_TRUE(waitUntil([&] { return stack->property("currentItem").value<QQuickItem *>() == home; })) << key;
        }
        // Getting Started shows the tutorial again without the usage question; finishing it goes home.
        {
            QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, AppPage::Tutorial),
                                      Q_ARG(QVariant, QVariant(QVariantMap{})));
            auto *tutorial = stack->property("currentItem").value<QQuickItem *>();
            ASSERT_TRUE(tutorial && tutorial != home);
            EXPECT_FALSE(tutorial->property("asksUsage").toBool());
            QMetaObject::invokeMethod(tutorial, "finished");
            ASSERT_TRUE(waitUntil([&] { return stack->property("currentItem").value<QQuickItem *>() == home; }));
        }
        // The settings page's worker entry opens the supervisor's worker settings over it.
        {
            QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, AppPage::Settings),
                                      Q_ARG(QVariant, QVariant(QVariantMap{})));
            auto *settingsPage = stack->property("currentItem").value<QQuickItem *>();
            ASSERT_TRUE(settingsPage && settingsPage != home);
            QMetaObject::invokeMethod(settingsPage, "workerSettingsRequested");
            EXPECT_EQ(stack->property("currentItem").value<QQuickItem *>()->objectName(), "tobbinSettingsPage");
            QQmlExpression(qmlContext(stack), stack, QStringLiteral("pop(null)")).evaluate();
            ASSERT_TRUE(waitUntil([&] { return stack->property("currentItem").value<QQuickItem *>() == home; }));
        }
        // The supervisor's list and the recently updated list show their own bodies.
        for (const auto &[target, body] :
             {std::pair{"tobbin", "list-detail-queue"}, std::pair{"recentlyUpdated", "list-detail-recently-updated"}}) {
            QMetaObject::invokeMethod(
                window, "openPage", Q_ARG(int, AppPage::ListDetail),
                Q_ARG(QVariant, QVariant(QVariantMap{{QStringLiteral("target"), QString::fromLatin1(target)}})));
            auto *page = stack->property("currentItem").value<QQuickItem *>();
            ASSERT_TRUE(page && page != home) << target;
            EXPECT_TRUE(waitUntil([&] { return page->findChild<QQuickItem *>(QString::fromLatin1(body)) != nullptr; }))
                << target;
            QQmlExpression(qmlContext(stack), stack, QStringLiteral("pop(null)")).evaluate();
            ASSERT_TRUE(waitUntil([&] { return stack->property("currentItem").value<QQuickItem *>() == home; }));
        }
        // The home page's list entries open the window's list editor over the home page.
        {
            QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, AppPage::ListEditor),
                                      Q_ARG(QVariant, QVariant(QVariantMap{})));
            QObject *editor = window->findChild<QObject *>(QStringLiteral("list-editor"));
            ASSERT_TRUE(editor);
            EXPECT_TRUE(waitUntil([&] { return editor->property("opened").toBool(); }));
            EXPECT_EQ(stack->property("currentItem").value<QQuickItem *>(), home);
            QMetaObject::invokeMethod(editor, "close");
            EXPECT_TRUE(waitUntil([&] { return !editor->property("visible").toBool(); }));
        }
        // The calendar and the share preview open as sheets over the home page and go when closed.
        for (const AppPage::Kind key : {AppPage::Calendar, AppPage::SharePreview}) {
            QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, key), Q_ARG(QVariant, QVariant(QVariantMap{})));
            const QString name =
                key == AppPage::Calendar ? QStringLiteral("calendarSheet") : QStringLiteral("sharePreviewSheet");
            QPointer<QObject> sheet = window->findChild<QObject *>(name);
            ASSERT_TRUE(sheet) << key;
            EXPECT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); })) << key;
            EXPECT_EQ(stack->property("currentItem").value<QQuickItem *>(), home) << key;
            QMetaObject::invokeMethod(sheet, "close");
            ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); })) << key;
        }
        // The supervisor list page's more menu reaches the window: the worker settings as a page,
        // the share preview as a sheet over the list page.
        {
            QMetaObject::invokeMethod(
                window, "openPage", Q_ARG(int, AppPage::ListDetail),
                Q_ARG(QVariant, QVariant(QVariantMap{{QStringLiteral("target"), QStringLiteral("tobbin")}})));
            auto *page = stack->property("currentItem").value<QQuickItem *>();
            ASSERT_TRUE(page && page != home);
            QQuickItem *menu = nullptr;
            ASSERT_TRUE(
                waitUntil([&] { return (menu = page->findChild<QQuickItem *>("list-more-button")) != nullptr; }));
            QMetaObject::invokeMethod(menu, "run", Q_ARG(QString, QStringLiteral("share")));
            QPointer<QObject> share = window->findChild<QObject *>(QStringLiteral("sharePreviewSheet"));
            ASSERT_TRUE(share);
            EXPECT_TRUE(waitUntil([&] { return share->property("opened").toBool(); }));
            QMetaObject::invokeMethod(share, "close");
            ASSERT_TRUE(waitUntil([&] { return share.isNull(); }));
            QMetaObject::invokeMethod(menu, "run", Q_ARG(QString, QStringLiteral("tobbinSettings")));
            auto *settingsPage = stack->property("currentItem").value<QQuickItem *>();
            ASSERT_TRUE(settingsPage);
            EXPECT_EQ(settingsPage->objectName(), "tobbinSettingsPage");
            QQmlExpression(qmlContext(stack), stack, QStringLiteral("pop()")).evaluate();
            ASSERT_TRUE(waitUntil([&] { return stack->property("currentItem").value<QQuickItem *>() == page; }));
            // So does the app bar's worker entry.
            auto *entry = page->findChild<QQuickItem *>(QStringLiteral("tobbin-worker-entry"));
            ASSERT_TRUE(entry && entry->isVisible());
            QMetaObject::invokeMethod(entry, "clicked");
            EXPECT_EQ(stack->property("currentItem").value<QQuickItem *>()->objectName(), "tobbinSettingsPage");
            QQmlExpression(qmlContext(stack), stack, QStringLiteral("pop(null)")).evaluate();
            ASSERT_TRUE(waitUntil([&] { return stack->property("currentItem").value<QQuickItem *>() == home; }));
        }
        // The calendar's "New Todo for This Day" opens the root's editor planned for that day.
        QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, AppPage::Calendar),
                                  Q_ARG(QVariant, QVariant(QVariantMap{})));
        QPointer<QObject> calendar = window->findChild<QObject *>(QStringLiteral("calendarSheet"));
        ASSERT_TRUE(calendar);
        QMetaObject::invokeMethod(calendar, "createForSelectedDay");
        {
            QObject *form =
                window->findChild<QObject *>(QStringLiteral("rootEditor"))->property("editor").value<QObject *>();
            ASSERT_TRUE(form->property("opened").toBool());
            EXPECT_TRUE(form->property("hasPlannedDate").toBool());
            // A card on a wide window, as from "New Todo".
            EXPECT_TRUE(window->findChild<QObject *>(QStringLiteral("rootEditor"))->property("cardOnWideScreen").toBool());
            // The editor opened from the calendar shows above it.
            const auto popupItemOf = [](QObject *popup) {
                return popup->property("contentItem").value<QQuickItem *>()->parentItem();
            };
            QQuickItem *editorItem = popupItemOf(window->findChild<QObject *>(QStringLiteral("rootEditor")));
            QQuickItem *calendarItem = popupItemOf(calendar);
            ASSERT_EQ(editorItem->parentItem(), calendarItem->parentItem());
            const QList<QQuickItem *> layers = editorItem->parentItem()->childItems();
            EXPECT_GT(layers.indexOf(editorItem), layers.indexOf(calendarItem));
            QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("rootEditor")), "close");
        }
        QMetaObject::invokeMethod(calendar, "close");
        ASSERT_TRUE(waitUntil([&] { return calendar.isNull(); }));
        // Signed out with a server: the account entry, the settings page's account entry and the end of the
        // tutorial open the sign-in page; leaving it without signing in opens nothing more.
        const auto current = [&] { return stack->property("currentItem").value<QQuickItem *>(); };
        const auto signInThen = [&](const std::function<void()> &open) {
            open();
            ASSERT_TRUE(waitUntil([&] { return current() && current()->objectName() == "syncLoginPage"; }));
            QMetaObject::invokeMethod(current(), "close");
            ASSERT_TRUE(waitUntil([&] { return current() == home && !stack->property("busy").toBool(); }));
        };
        signInThen([&] {
            QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, AppPage::Account),
                                      Q_ARG(QVariant, QVariant(QVariantMap{})));
        });
        signInThen([&] { root->screenServices()->openPage(AppPage::Account); });
        signInThen([&] {
            QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("startupGate")),
                                      "onboardingCompleted");
        });
        // A library item opens the root's editor; saving it makes the todo, its new list with the
        // profession's icon, and says where it went. A second profession's list takes its own icon.
        auto *editor = window->findChild<QObject *>(QStringLiteral("rootEditor"));
        const auto addFromLibrary = [&](const QString &icon, const QString &title, const QString &tag) {
            root->screenServices()->addFromLibrary(
                {{u"id"_s, u"p"_s}, {u"name"_s, u"Writer"_s}, {u"iconId"_s, icon}},
                {{u"title"_s, title}, {u"tags"_s, QStringList{tag}}, {u"subtaskTitles"_s, QStringList{u"Intro"_s}}});
            editor = window->findChild<QObject *>(QStringLiteral("rootEditor"));
            ASSERT_TRUE(editor);
            QObject *form = editor->property("editor").value<QObject *>();
            ASSERT_TRUE(form->property("opened").toBool());
            EXPECT_FALSE(editor->property("cardOnWideScreen").toBool());
            EXPECT_EQ(form->property("title").toString(), title);
            QMetaObject::invokeMethod(form, "save");
            ASSERT_TRUE(waitUntil([&] {
                for (const Todo &todo : root->todoController()->todos())
                    if (todo.title == title && todo.subtasks.size() == 1) return true;
                return false;
            })) << form->property("errorText").toString().toStdString();
        };
        const auto iconOf = [&](const QString &name) {
            for (const TodoCategory &list : lists()->categories())
                if (list.name == name) return list.iconId;
            return u"(none)"_s;
        };
        auto *snackBar = window->findChild<QObject *>(QStringLiteral("windowSnackBar"));
        addFromLibrary(u"book"_s, u"Draft the outline"_s, u"Writing"_s);
        EXPECT_EQ(iconOf(u"Writing"_s), u"book"_s);
        EXPECT_TRUE(waitUntil([&] { return snackBar->property("text").toString() == u"Added to 「Writing」"_s; }))
            << snackBar->property("text").toString().toStdString();
        addFromLibrary(u"school"_s, u"Read a chapter"_s, u"Reading"_s);
        EXPECT_EQ(iconOf(u"Reading"_s), u"school"_s);
        EXPECT_TRUE(waitUntil([&] { return snackBar->property("text").toString() == u"Added to 「Reading」"_s; }));
        // A template's todo is announced in its list too.
        root->screenServices()->addFromTemplate({{u"title"_s, u"From a template"_s}, {u"subtaskTitles"_s, QStringList{}}});
        {
            QObject *form = editor->property("editor").value<QObject *>();
            ASSERT_TRUE(form->property("opened").toBool());
            QMetaObject::invokeMethod(form, "save");
            ASSERT_TRUE(waitUntil([&] {
                return snackBar->property("text").toString().startsWith(u"Added to 「"_s) &&
                       snackBar->property("text").toString() != u"Added to 「Reading」"_s;
            })) << snackBar->property("text").toString().toStdString();
        }
        QQmlExpression(qmlContext(stack), stack, QStringLiteral("pop(null)")).evaluate();
        // The supervisor's run views open from the root by id.
        bool opened = false;
        QMetaObject::invokeMethod(window, "openExecutionReport", Q_RETURN_ARG(bool, opened),
                                  Q_ARG(QString, QStringLiteral("1")), Q_ARG(bool, true));
        EXPECT_TRUE(opened);
        auto *report = window->findChild<QObject *>(QStringLiteral("rootReport"));
        ASSERT_TRUE(waitUntil([&] { return report->property("opened").toBool(); }));
        QMetaObject::invokeMethod(report, "close");
        QMetaObject::invokeMethod(window, "openWorkerLogs", Q_RETURN_ARG(bool, opened), Q_ARG(QString, "none"));
        EXPECT_FALSE(opened);
        auto *layer = window->findChild<QObject *>(QStringLiteral("initialSyncLayer"));
        ASSERT_TRUE(layer);
        EXPECT_FALSE(layer->property("visible").toBool());
        account()->setInitialSyncing(true);
        EXPECT_TRUE(layer->property("visible").toBool());
        // Its spinner and text are built as it shows.
        auto *syncText = window->findChild<QObject *>(QStringLiteral("initialSyncText"));
        ASSERT_TRUE(syncText);
        EXPECT_EQ(syncText->property("text").toString(), root->initialSyncText());
        EXPECT_FALSE(syncText->property("text").toString().isEmpty());
        account()->setInitialSyncing(false);
        QCoreApplication::processEvents();
        // The guest merge question's dialog is made after the first frame and shows over the window.
        ASSERT_TRUE(waitUntil([&] { return GuestMergePrompt::instance()->presenterReady(); }));
        auto *mergeDialog = window->findChild<QObject *>(QStringLiteral("guest-merge-dialog"));
        ASSERT_TRUE(mergeDialog);
        auto *dialogParent = mergeDialog->property("parent").value<QQuickItem *>();
        ASSERT_TRUE(dialogParent);
        EXPECT_EQ(dialogParent->window(), window);
    }
    QuillmereAppState::setInstance(nullptr);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// While the first sync's layer is shown it holds the keyboard: Esc (a shortcut of the page's app
// bar), Tab and typed keys reach nothing under it. Once it goes, the keyboard is the page's again.
TEST_F(RootFixture, FirstSyncLayerHoldsTheKeyboard) {
    start();
    QuillmereAppState::setInstance(root.get());
    MessageCatcher catcher;
    {
        QQmlApplicationEngine engine;
        QQuickWindow *window = app_walk::showMainWindow(engine);
        ASSERT_TRUE(window);
        auto *stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
        const auto current = [&] { return stack->property("currentItem").value<QQuickItem *>(); };
        QQuickItem *home = current();
        QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, AppPage::Settings), Q_ARG(QVariant, QVariant(QVariantMap{})));
        QQuickItem *settingsPage = current();
        ASSERT_TRUE(settingsPage && settingsPage != home);
        ASSERT_TRUE(waitUntil([&] { return !stack->property("busy").toBool(); }));
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window; }));

        auto *layer = window->findChild<QQuickItem *>(QStringLiteral("initialSyncLayer"));
        account()->setInitialSyncing(true);
        ASSERT_TRUE(layer->isVisible());
        EXPECT_EQ(window->activeFocusItem(), layer);
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_A, Qt::Key_Return}) {
            QTest::keyClick(window, key);
            QCoreApplication::processEvents();
            EXPECT_EQ(current(), settingsPage) << key;
            EXPECT_EQ(window->activeFocusItem(), layer) << key;
        }

        account()->setInitialSyncing(false);
        EXPECT_NE(window->activeFocusItem(), layer);
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return current() == home; }));
    }
    QuillmereAppState::setInstance(nullptr);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// A quit right after a tick, while the card still runs the short animation before the completion
// applies: the quit applies it, and the store holds it once the app would go.
TEST_F(RootFixture, AQuitRightAfterATickKeepsTheTick) {
    start();
    ASSERT_TRUE(lists()->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Work"), QString()));
    const QString listId = lists()->categories().constLast().id;
    const auto todo = todos()->create({.title = QStringLiteral("Post the letter"), .categoryId = listId});
    ASSERT_TRUE(todo);
    QuillmereAppState::setInstance(root.get());
    MessageCatcher catcher;
    {
        QQmlApplicationEngine engine;
        QQuickWindow *window = app_walk::showMainWindow(engine);
        ASSERT_TRUE(window);
        QMetaObject::invokeMethod(
            window, "openPage", Q_ARG(int, AppPage::ListDetail),
            Q_ARG(QVariant, QVariant(QVariantMap{{QStringLiteral("target"), QStringLiteral("cat:") + listId}})));
        // The page takes taps once its push has ended.
        auto *stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
        QQuickItem *button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            button = qml_screen::findVisibleItem(window->contentItem(), QStringLiteral("todo-complete-") + todo->id);
            return button && !stack->property("busy").toBool();
        }));
        qml_screen::click(window, button);
        QQuickItem *card = button;
        while (card && card->objectName() != QStringLiteral("todo-card-") + todo->id) card = card->parentItem();
        ASSERT_TRUE(card && card->property("completing").toBool());
        EXPECT_EQ(todos()->todoById(todo->id)->status, TodoStatus::pending);

        window->close();
        root->settleBeforeQuit();
        EXPECT_EQ(todos()->todoById(todo->id)->status, TodoStatus::completed);
        TodoLocalStore store(prefs);
        const ChunkedTodos stored = runTask(store.load());
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].status, TodoStatus::completed);
    }
    QuillmereAppState::setInstance(nullptr);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}
