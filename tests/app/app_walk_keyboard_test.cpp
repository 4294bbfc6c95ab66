#include "app/app_walk_support.h"
#include "app/qml_engine_setup.h"
#include "app/root_fixture.h"
#include "app/startup_gate.h"
#include "application/state/cold_archive_controller.h"
#include "application/state/mailbox_controller.h"
#include "application/state/screen_services.h"
#include "core/app_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;

// The real window driven by the keyboard alone: each dialog opens with its first field focused
// and Enter accepts it; Esc leaves each pushed page. Keys go to the window as a user's would.

namespace {

// What a control is called in a failure: its key, else its type and text or name.
QString describeItem(QQuickItem *item) {
    if (!item->objectName().isEmpty()) return item->objectName();
    QString text = item->property("text").toString();
    if (text.isEmpty()) text = item->property("name").toString();
    return QString::fromLatin1(item->metaObject()->className()) + u" '"_s + text.left(30) + u'\'';
}

class AppWalkKeyboard : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        StartupGate::setPreferences(tutorialStore);  // none: no tutorial over the pages
        start();
        ASSERT_TRUE(lists()->saveCategory(u"star"_s, u"Work"_s, {}, {}));
        ASSERT_TRUE(lists()->saveCategory(u"lock"_s, u"Diary"_s, {},
                                             {.passwordHash = hashCategoryPassword(u"2468"_s)}));
        for (const TodoCategory &c : lists()->categories()) listIds.append(c.id);
        const QString folder = dir.filePath(u"workspace"_s);
        QDir().mkpath(folder);
        ASSERT_TRUE(workers()->upsertTobbinWorker(TobbinWorkerEdit{.name = u"Desk"_s, .workspacePath = folder}));
        workerId = workers()->tobbinWorkers().constFirst().id;
        // A running task on the first list, which its card's menu lets the user steer.
        Todo running;
        running.id = u"running-task"_s;
        running.title = u"Supervised task"_s;
        running.categoryId = listIds.first();
        running.isTobbinTask = true;
        running.editTobbinFields().tobbinExecutionStatus = u"running"_s;
        running.editTobbinFields().tobbinTargetWorkerId = workerId;
        running.editTobbinFields().tobbinTargetWorkerName = u"Desk"_s;
        running.editTobbinFields().tobbinQueuedAt = clock->nowUtc();
        running.editTobbinFields().tobbinExecutionStartedAt = clock->nowUtc();
        running.createdAt = clock->now();
        running.updatedAt = clock->now();
        todos()->restore({running});
        settings()->setLanguage(AppLanguage::english);
        settings()->setColorSchemeId(AppColorSchemeId::xilan);
        settle();

        QuillmereAppState::setInstance(root.get());
        engine = std::make_unique<QQmlApplicationEngine>();
        prepareQmlEngine(*engine);
        engine->load(QUrl(u"qrc:/Quillmere/Main.qml"_s));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        ASSERT_TRUE(window);
        stack = window->findChild<QQuickItem *>(u"pageStack"_s);
        ASSERT_TRUE(stack);
        home = current();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window; }));
    }
    void TearDown() override {
        if (engine) closePopups();
        engine.reset();
        QuillmereAppState::setInstance(nullptr);
        StartupGate::setPreferences(nullptr);
        RootFixture::TearDown();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    QQuickItem *current() const { return stack->property("currentItem").value<QQuickItem *>(); }
    int depth() const { return stack->property("depth").toInt(); }
    QQuickItem *item(const QString &name) const { return qml_screen::findVisibleItem(window->contentItem(), name); }
    void evaluate(QObject *on, const QString &expression) {
        QQmlExpression e(qmlContext(on), on, expression);
        e.evaluate();
        EXPECT_FALSE(e.hasError()) << expression.toStdString() << ": " << e.error().toString().toStdString();
    }
    void waitStill() { waitUntil([&] { return !stack->property("busy").toBool(); }); }
    void openPage(AppPage::Kind kind, const QVariantMap &properties = {}) {
        QMetaObject::invokeMethod(window, "openPage", Q_ARG(int, kind), Q_ARG(QVariant, QVariant(properties)));
        waitStill();
        qml_screen::settle(100);
    }
    void press(const QString &name) {
        QQuickItem *target = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (target = item(name)) != nullptr; })) << name.toStdString();
        QMetaObject::invokeMethod(target, "clicked");
        waitStill();
    }
    // As the mouse would: the menu that an entry belongs to closes around what the entry opens.
    void clickItem(const QString &name) {
        QQuickItem *target = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (target = item(name)) != nullptr; })) << name.toStdString();
        qml_screen::settle(200);
        qml_screen::click(window, target);
        waitStill();
    }
    void backHome() {
        closePopups();
        if (home->property("drawerVisible").toBool()) {
            evaluate(home, u"closeDrawer()"_s);
            ASSERT_TRUE(waitUntil([&] { return !home->property("drawerVisible").toBool(); }));
        }
        QQmlExpression(qmlContext(stack), stack, u"pop(null)"_s).evaluate();
        ASSERT_TRUE(waitUntil([&] { return current() == home && !stack->property("busy").toBool(); }));
    }
    QList<QObject *> openPopups() const { return app_walk::openPopups(window); }
    void closePopups() { app_walk::closePopups(window); }
    // Runs `opener` (an expression in the window's scope) as the action of the window's message
    // bar, taken with the mouse: the bar's button takes the keyboard and hides with the bar, so the
    // keyboard is nowhere as the screen opens.
    void fromMessageBar(const QString &opener) {
        evaluate(window, u"windowSnackBar.showWithAction(\"Go on\", \"Go\", () => %1)"_s.arg(opener));
        clickItem(u"snackbar-action"_s);
        waitStill();
    }
    QObject *openDialog(const QString &name) {
        QObject *found = nullptr;
        waitUntil([&] {
            for (QObject *popup : openPopups())
                if (popup->objectName() == name && popup->property("opened").toBool()) found = popup;
            return found != nullptr;
        });
        return found;
    }

    // A plain todo of the first list, made now.
    Todo todoNow(const QString &id, const QString &title) const {
        Todo todo;
        todo.id = id;
        todo.title = title;
        todo.categoryId = listIds.first();
        todo.createdAt = clock->now();
        todo.updatedAt = clock->now();
        return todo;
    }
    // The store's todos: `count` plain ones in the first list; with `queued`, tasks waiting in the
    // supervisor's queue.
    void fillFirstList(int count, bool queued = false) {
        QList<Todo> many;
        for (int i = 0; i < count; ++i) {
            Todo todo = todoNow((queued ? u"queued-%1"_s : u"many-%1"_s).arg(i), u"Todo %1"_s.arg(i));
            if (queued) {
                todo.isTobbinTask = true;
                todo.editTobbinFields().tobbinExecutionStatus = u"queued"_s;
                todo.editTobbinFields().tobbinTargetWorkerId = workerId;
                todo.editTobbinFields().tobbinTargetWorkerName = u"Desk"_s;
                todo.editTobbinFields().tobbinQueuedAt = clock->nowUtc();
                todo.editTobbinFields().tobbinQueueOrder = i;
            }
            many.append(todo);
        }
        todos()->restore(many);
        settle();
    }
    // Presses Tab until the control named `name` has the focus; false when Tab went round without it.
    bool tabTo(const QString &name) {
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            if (window->activeFocusItem() && window->activeFocusItem()->objectName() == name) return true;
        }
        return false;
    }

    // Where the start-up gate reads whether the tutorial is due; none: it never is.
    std::shared_ptr<PreferenceStore> tutorialStore;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;
    QQuickItem *home = nullptr;
    QStringList listIds;
    QString workerId;
};

// A first start: the tutorial is due.
class AppWalkKeyboardFirstStart : public AppWalkKeyboard {
protected:
    void SetUp() override {
        tutorialStore = PreferenceStore::inMemory();
        AppWalkKeyboard::SetUp();
    }
};

struct DialogRow {
    const char *name;
    std::function<void()> open;
    QString dialog;
    // The field that has the focus once open; empty: none, the dialog itself holds it.
    QString field;
    // A multi-line first field keeps Enter; Ctrl+Enter accepts.
    bool multiLine = false;
};

}  // namespace

TEST_F(AppWalkKeyboard, EveryDialogFocusesItsFirstFieldAndEnterPressesItsAcceptButton) {
    app_walk::LoggedProblems problems;
    const QString privateList = listIds.constLast();
    const std::vector<DialogRow> rows = {
        {"new list", [&] { openPage(AppPage::ListEditor); }, u"list-editor"_s, u"list-editor-name"_s},
        {"list passcode",
         [&] {
             openPage(AppPage::ListEditor);
             QObject *editor = window->findChild<QObject *>(u"list-editor"_s);
             ASSERT_TRUE(editor);
             QObject *passcode = editor->findChild<QObject *>(u"passcode-dialog"_s);
             ASSERT_TRUE(passcode);
             QMetaObject::invokeMethod(passcode, "open");
         },
         u"passcode-dialog"_s, u"passcode-field"_s},
        {"private list passcode", [&] { evaluate(home, u"openList(\"cat:%1\")"_s.arg(privateList)); },
         u"passcode-dialog"_s, u"passcode-field"_s},
        {"group name",
         [&] {
             openPage(AppPage::ListDetail, {{u"target"_s, u"cat:"_s + listIds.first()}});
             evaluate(current(), u"askGroupName(\"New group\", name => {})"_s);
         },
         u"group-name-dialog"_s, u"group-name-field"_s},
        {"supervisor name",
         [&] {
             openPage(AppPage::TobbinSettings);
             press(u"tobbin-name-tile"_s);
         },
         u"tobbin-name-dialog"_s, u"tobbin-name-field"_s},
        {"worker editor",
         [&] {
             openPage(AppPage::TobbinSettings);
             press(u"tobbin-add-worker"_s);
         },
         u"tobbin-worker-editor"_s, u"tobbin-worker-name"_s},
        {"steer",
         [&] {
             openPage(AppPage::ListDetail, {{u"target"_s, u"cat:"_s + listIds.first()}});
             clickItem(u"todo-menu-running-task"_s);
             clickItem(u"todo-action-tobbinSteer"_s);
         },
         u"tobbin-steer-dialog"_s, u"tobbin-steer-field"_s, true},
        {"custom font",
         [&] {
             openPage(AppPage::Appearance);
             QObject *font = current()->findChild<QObject *>(u"appearance-font-dialog"_s);
             ASSERT_TRUE(font);
             QMetaObject::invokeMethod(font, "open");
         },
         u"appearance-font-dialog"_s, u"appearance-font-custom-field"_s},
        {"delete worker",
         [&] {
             openPage(AppPage::TobbinSettings);
             evaluate(current(), u"confirmDeleteWorker(\"%1\")"_s.arg(workerId));
         },
         u"tobbin-delete-worker"_s, {}},
    };
    for (const DialogRow &row : rows) {
        SCOPED_TRACE(row.name);
        problems.setStep(QString::fromLatin1(row.name));
        row.open();
        QObject *dialog = openDialog(row.dialog);
        ASSERT_TRUE(dialog) << row.name << " did not open";
        if (!row.field.isEmpty()) {
            EXPECT_TRUE(waitUntil([&] {
                return window->activeFocusItem() && window->activeFocusItem()->objectName() == row.field;
            })) << "focus on "
                << (window->activeFocusItem() ? window->activeFocusItem()->objectName().toStdString() : "nothing");
        }
        auto *accept = dialog->property("acceptButton").value<QObject *>();
        ASSERT_TRUE(accept) << row.name << " has no accept button";
        QSignalSpy clicks(accept, SIGNAL(clicked()));
        if (row.multiLine) {
            QTest::keyClick(window, Qt::Key_Return);
            EXPECT_EQ(clicks.count(), 0) << "Enter in a multi-line field accepted";
            QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        } else {
            QTest::keyClick(window, Qt::Key_Return);
        }
        EXPECT_EQ(clicks.count(), 1);
        backHome();
    }
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}

namespace {
struct PageRow {
    const char *name;
    // Opens the page over the stack as a user would reach it.
    std::function<void()> open;
    // Keys (or the start of keys) of controls Tab must reach there.
    QStringList reaches = {};
};
}  // namespace

namespace {
// A screen opened from the window's message bar, whose button held the keyboard until the bar
// hid with it: `opener` runs as the bar's action, in the window's scope; `then`, when set, goes on
// from the screen it opened.
struct EscRow {
    const char *name;
    QString opener;
    std::function<void()> then = {};
};
}  // namespace

// Every page, sheet and dialog takes the keyboard as it opens, wherever the keyboard was: the
// first Esc closes it (a sheet or dialog before the page it opened over), with nothing pressed
// before.
TEST_F(AppWalkKeyboard, EscClosesEveryPageAndSheetAsItOpens) {
    app_walk::LoggedProblems problems;
    settings()->setWorkerSetupPromptAnswered();  // no greeting over the worker settings
    runTask(root->mailboxController()->receiveAll(
        {SystemMailDraft{SystemMailTemplate::accountSignedIn, {{u"device"_s, u"Desk"_s}}, u"guest"_s}}));
    const auto page = [](const char *kind, const QString &properties = u"{}"_s) {
        return u"window.openPage(AppPage.%1, %2)"_s.arg(QString::fromLatin1(kind), properties);
    };
    const QString firstList = u"{ target: \"cat:%1\" }"_s.arg(listIds.first());
    const std::vector<EscRow> rows = {
        {"settings", page("Settings")},
        {"notifications", page("Settings"), [&] { press(u"settings-notifications-entry"_s); }},
        {"appearance", page("Appearance")},
        {"custom palette", page("Appearance"),
         [&] {
             evaluate(current(), u"openCustomPaletteEditor()"_s);
             waitStill();
         }},
        {"archive", page("Settings"), [&] { press(u"settings-archived-entry"_s); }},
        {"worker settings from settings", page("Settings"), [&] { press(u"settings-entry-workers"_s); }},
        {"worker settings", page("TobbinSettings")},
        {"self-check", page("TobbinSettings"),
         [&] {
             QObject *sheet = current()->findChild<QObject *>(u"tobbin-worker-checks"_s);
             ASSERT_TRUE(sheet);
             QMetaObject::invokeMethod(sheet, "showTobbinWorkerChecks", Q_ARG(QString, workerId));
         }},
        {"about", page("About")},
        {"help", page("About"), [&] { press(u"about-help-feedback-entry"_s); }},
        {"web page", page("About"), [&] { press(u"about-terms"_s); }},
        {"library", page("Library")},
        {"mailbox", page("Mailbox")},
        {"mail", page("Mailbox"),
         [&] {
             QQuickItem *tile = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 return (tile = qml_screen::findVisibleItemStartingWith(current(), u"mailbox-tile-"_s)) != nullptr;
             }));
             press(tile->objectName());
         }},
        {"getting started", page("Tutorial")},
        {"sign-in", page("SignIn")},
        {"account, signed out", page("Account")},
        {"e-mail sign-in", page("SignIn"), [&] { press(u"sync-login-email"_s); }},
        {"list page", page("ListDetail", firstList)},
        {"supervisor's list", page("ListDetail", u"{ target: \"tobbin\" }"_s)},
        {"search", page("Search")},
        {"calendar", page("Calendar")},
        {"daily report", page("Calendar"), [&] { press(u"calendar-daily-report"_s); }},
        {"poster", page("SharePreview", u"{ listId: \"%1\" }"_s.arg(listIds.first()))},
        {"new list", page("ListEditor")},
        {"new todo", u"window.screens().newTodo(\"%1\", \"\", false, true)"_s.arg(listIds.first())},
        {"todo", u"window.screens().editTodo(\"running-task\")"_s},
        {"report", u"window.openExecutionReport(\"running-task\", false)"_s},
        {"worker logs", u"window.openWorkerLogs(\"%1\")"_s.arg(workerId)},
    };
    for (const EscRow &row : rows) {
        SCOPED_TRACE(row.name);
        problems.setStep(QString::fromLatin1(row.name));
        const int depthBefore = depth();
        fromMessageBar(row.opener);
        if (row.then) row.then();
        ASSERT_FALSE(HasFatalFailure());
        // At rest: the page pushed, the popup in.
        ASSERT_TRUE(waitUntil([&] {
            const QList<QObject *> open = openPopups();
            return !stack->property("busy").toBool() && (depth() > depthBefore || !open.isEmpty()) &&
                   std::all_of(open.cbegin(), open.cend(), [](QObject *p) { return p->property("opened").toBool(); });
        })) << row.name << " opened nothing";
        const qsizetype popupsOpen = openPopups().size();
        const int depthOpen = depth();
        QQuickItem *focused = window->activeFocusItem();
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] {
            return popupsOpen > 0 ? openPopups().size() == popupsOpen - 1 && depth() == depthOpen
                                  : depth() == depthOpen - 1 && !stack->property("busy").toBool();
        })) << row.name << " stayed; the keyboard was with "
            << (focused ? describeItem(focused).toStdString() : "nothing");
        backHome();
    }

    // Getting Started shown again has a close button too.
    openPage(AppPage::Tutorial);
    press(u"onboarding-close"_s);
    EXPECT_TRUE(waitUntil([&] { return current() == home && !stack->property("busy").toBool(); }));
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}

// The tutorial of a first start, gone through with the keyboard alone, hands over to the sign-in
// page, which takes Esc at once.
TEST_F(AppWalkKeyboardFirstStart, TheSignInAfterTheTutorialTakesEscAtOnce) {
    app_walk::LoggedProblems problems;
    QObject *tutorial = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *layer = item(u"startup-onboarding"_s);
        tutorial = layer ? layer->property("pageModel").value<QObject *>() : nullptr;
        return layer && layer->opacity() == 1 && tutorial;
    }));
    for (int page = 0; !item(u"onboarding-usage-skip"_s); ++page) {
        ASSERT_LT(page, 6) << "the tutorial never asked its question";
        ASSERT_TRUE(tabTo(u"onboarding-primary"_s));
        QTest::keyClick(window, Qt::Key_Return);
        waitUntil([&] { return tutorial->property("currentPage").toInt() > page || item(u"onboarding-usage-skip"_s); });
    }
    ASSERT_TRUE(waitUntil([&] {
        QObject *sheet = window->findChild<QObject *>(u"onboarding-usage-sheet"_s);
        return sheet && sheet->property("opened").toBool();
    }));
    ASSERT_TRUE(tabTo(u"onboarding-usage-skip"_s));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return current()->objectName() == u"syncLoginPage"_s && !stack->property("busy").toBool();
    }));
    QQuickItem *focused = window->activeFocusItem();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return current() == home && !stack->property("busy").toBool(); }))
        << "the sign-in page stayed; the keyboard was with "
        << (focused ? describeItem(focused).toStdString() : "nothing");
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}

namespace {

// Why the window's ring does not show around `focused` ("" when it does): the ring must be shown,
// around that control, drawn inside the window, and its line must enclose the control's centre.
QString ringProblem(QQuickWindow *window, QQuickItem *focused) {
    QQuickItem *ring = window->findChild<QQuickItem *>(u"focusRing"_s);
    if (!ring) return u"no ring in the window"_s;
    if (!ring->property("shown").toBool() || !ring->isVisible()) return u"no ring shown"_s;
    if (ring->property("target").value<QQuickItem *>() != focused) return u"the ring is around another item"_s;
    QQuickItem *line = qml_screen::findItem(ring, u"focusRingLine"_s);
    if (!line || !line->isVisible() || line->width() <= 0 || line->height() <= 0) return u"no ring line"_s;
    const QRectF lineBox = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
    const QPointF centre = focused->mapToScene(QPointF(focused->width() / 2, focused->height() / 2));
    if (!lineBox.contains(centre)) return u"the ring is not around the control"_s;
    const QRectF shownBox = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    if (!shownBox.intersects(lineBox) || !QRectF(QPointF(), window->size()).intersects(shownBox))
        return u"the ring is cut away"_s;
    return {};
}

}  // namespace

TEST_F(AppWalkKeyboard, TabShowsTheFocusRingOnlyForKeyboardFocus) {
    openPage(AppPage::About);
    const auto ringShown = [&] {
        QQuickItem *focused = window->activeFocusItem();
        return focused && ringProblem(window, focused).isEmpty();
    };
    EXPECT_FALSE(ringShown());
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(ringShown()) << "focus on "
                             << (window->activeFocusItem() ? describeItem(window->activeFocusItem()).toStdString() : "");
    // A press of the pointer hides it; the next Tab shows it again.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(window->width() / 2, 28));
    EXPECT_FALSE(ringShown());
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(ringShown());
}

// Every control that Tab reaches, on every kind of screen, shows the ring around it: Tab goes
// round each screen until the focus comes back to a control it had already reached.
TEST_F(AppWalkKeyboard, TabRingsEveryControlItReaches) {
    app_walk::LoggedProblems problems;
    // Enough todos that the list page scrolls as Tab goes through its cards.
    fillFirstList(30);
    const std::vector<PageRow> rows = {
        {"home", [] {}},
        {"home as a grid",
         [&] {
             settings()->setHomeListsLayoutMode(HomeListsLayoutMode::grid);
             qml_screen::settle(200);
         }},
        {"list page", [&] { openPage(AppPage::ListDetail, {{u"target"_s, u"cat:"_s + listIds.first()}}); }},
        {"new todo",
         [&] {
             root->screenServices()->newTodo(listIds.first(), {}, false, true);
             ASSERT_TRUE(waitUntil([&] { return item(u"todo-title-field"_s) != nullptr; }));
             qml_screen::settle(300);
         }},
        {"drawer",
         [&] {
             evaluate(home, u"openDrawer()"_s);
             ASSERT_TRUE(waitUntil([&] { return home->property("drawerValue").toReal() == 1; }));
         },
         {u"home-account-entry"_s, u"home-mailbox-entry"_s, u"home-smart-today"_s, u"home-smart-search-all"_s,
          u"home-tutorial-entry"_s, u"home-settings-entry"_s}},
        {"calendar",
         [&] {
             Todo planned = todoNow(u"planned-today"_s, u"Planned for today"_s);
             planned.plannedDate = clock->now();
             todos()->restore({planned});
             settle();
             openPage(AppPage::Calendar);
             ASSERT_TRUE(waitUntil([&] { return item(u"calendar-todo-planned-today"_s) != nullptr; }));
         },
         {u"calendar-todo-planned-today"_s}},
        {"settings", [&] { openPage(AppPage::Settings); }},
        {"appearance", [&] { openPage(AppPage::Appearance); }},
        {"about", [&] { openPage(AppPage::About); }},
        {"worker settings", [&] { openPage(AppPage::TobbinSettings); }},
        {"sign-in", [&] { openPage(AppPage::SignIn); }},
        {"e-mail sign-in",
         [&] {
             openPage(AppPage::SignIn);
             press(u"sync-login-email"_s);
         }},
        {"library", [&] { openPage(AppPage::Library); }},
        {"mailbox",
         [&] {
             runTask(root->mailboxController()->receiveAll(
                 {SystemMailDraft{SystemMailTemplate::accountSignedIn, {{u"device"_s, u"Desk"_s}}, u"guest"_s}}));
             openPage(AppPage::Mailbox);
         },
         {u"mailbox-tile-"_s}},
        {"getting started", [&] { openPage(AppPage::Tutorial); }},
        {"new list", [&] { openPage(AppPage::ListEditor); }},
    };
    QStringList unringed;
    for (const PageRow &row : rows) {
        SCOPED_TRACE(row.name);
        problems.setStep(QString::fromLatin1(row.name));
        row.open();
        QList<QQuickItem *> reached;
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem *focused = window->activeFocusItem();
            if (!focused) {
                unringed.append(QString::fromLatin1(row.name) + u": Tab left the focus nowhere"_s);
                break;
            }
            if (reached.contains(focused)) break;
            reached.append(focused);
            QString why;
            // The ring follows on a frame of its own, which a loaded machine may take seconds to draw.
            if (!waitUntil([&] { return (why = ringProblem(window, focused)).isEmpty(); }))
                unringed.append(QString::fromLatin1(row.name) + u": "_s + describeItem(focused) + u" ("_s + why +
                                u')');
            if (const QString shots = qml_screen::screenshotDir(); !shots.isEmpty() && reached.size() == 3)
                qml_screen::shoot(window, shots, u"keyboard-ring-"_s + QString::fromLatin1(row.name).replace(u' ', u'-'));
        }
        EXPECT_FALSE(reached.isEmpty()) << row.name << " has no controls on the Tab path";
        for (const QString &key : row.reaches)
            EXPECT_TRUE(std::any_of(reached.cbegin(), reached.cend(),
                                    [&](const QQuickItem *control) { return control->objectName().startsWith(key); }))
                << row.name << ": Tab never reached " << key.toStdString();
        backHome();
    }
    settings()->setHomeListsLayoutMode(HomeListsLayoutMode::list);
    EXPECT_TRUE(unringed.isEmpty()) << unringed.join(u'\n').toStdString();
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}

// Enter presses the button Tab reached, as Space does: a list tile opens its list, a drawer entry
// its page, a mail its text, the tutorial's button goes on, a scheme card of the appearance page
// chooses its scheme.
TEST_F(AppWalkKeyboard, EnterAndSpacePressTheFocusedButton) {
    app_walk::LoggedProblems problems;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Space");
        ASSERT_TRUE(tabTo(u"list-"_s + listIds.first()));
        QTest::keyClick(window, key);
        EXPECT_TRUE(waitUntil([&] {
            return item(u"todo-list-detail-pane-cat:"_s + listIds.first()) ||
                   item(u"todo-list-detail-page-cat:"_s + listIds.first());
        })) << "the list did not open";
        backHome();
    }

    // A drawer entry, and a mail of the mailbox.
    evaluate(home, u"openDrawer()"_s);
    ASSERT_TRUE(tabTo(u"home-appearance-entry"_s));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return item(u"appearance-scheme-night"_s) != nullptr; })) << "the entry did nothing";
    backHome();
    runTask(root->mailboxController()->receiveAll(
        {SystemMailDraft{SystemMailTemplate::accountSignedIn, {{u"device"_s, u"Desk"_s}}, u"guest"_s}}));
    openPage(AppPage::Mailbox);
    QQuickItem *mail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (mail = qml_screen::findVisibleItemStartingWith(current(), u"mailbox-tile-"_s)) != nullptr;
    }));
    ASSERT_TRUE(tabTo(mail->objectName()));
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return !openPopups().isEmpty(); })) << "the mail did not open";
    backHome();

    openPage(AppPage::Tutorial);
    QObject *tutorial = current()->property("pageModel").value<QObject *>();
    ASSERT_TRUE(tutorial);
    ASSERT_TRUE(tabTo(u"onboarding-primary"_s));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return tutorial->property("currentPage").toInt() == 1; }));
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return tutorial->property("currentPage").toInt() == 2; }));
    backHome();

    openPage(AppPage::Appearance);
    ASSERT_TRUE(tabTo(u"appearance-scheme-night"_s));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return settings()->colorSchemeId() == AppColorSchemeId::night; }));
    ASSERT_TRUE(tabTo(u"appearance-scheme-xilan"_s));
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return settings()->colorSchemeId() == AppColorSchemeId::xilan; }));
    backHome();
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}

// The e-mail sign-in page takes what is typed as soon as it opens: its first field has the keys.
TEST_F(AppWalkKeyboard, TheEmailSignInPageTakesTypingAtOnce) {
    openPage(AppPage::SignIn);
    press(u"sync-login-email"_s);
    ASSERT_TRUE(waitUntil([&] { return current()->objectName() == u"emailAuthPage"_s; }));
    waitStill();
    qml_screen::typeText(window, u"ada@example.com"_s);
    QQuickItem *field = item(u"email-auth-email"_s);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), u"ada@example.com"_s);
}

// Ctrl+N starts a new todo and Ctrl+F opens the search, on the home page and on a list page.
TEST_F(AppWalkKeyboard, CtrlNStartsATodoAndCtrlFSearches) {
    app_walk::LoggedProblems problems;
    const auto editorOpen = [&] { return item(u"todo-title-field"_s) != nullptr; };

    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(editorOpen)) << "Ctrl+N on the home page opened no editor";
    // Over the open editor the page's keys wait: a second Ctrl+N starts nothing over the typed title.
    ASSERT_TRUE(waitUntil([&] { return item(u"todo-title-field"_s)->hasActiveFocus(); }));
    qml_screen::typeText(window, u"abc"_s);
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    qml_screen::settle(200);
    EXPECT_EQ(item(u"todo-title-field"_s)->property("text").toString(), u"abc"_s);
    closePopups();
    ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return current()->objectName() == u"todo-global-search-page"_s; }))
        << "Ctrl+F on the home page opened no search";
    backHome();

    // In a narrow window the list is a page of its own.
    window->resize(420, 760);
    ASSERT_TRUE(waitUntil([&] { return home->width() == 420; }));
    openPage(AppPage::ListDetail, {{u"target"_s, u"cat:"_s + listIds.first()}});
    QQuickItem *listPage = current();
    ASSERT_NE(listPage, home);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return listPage->property("inPageSearch").toBool(); }))
        << "Ctrl+F on the list page opened no search";
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !listPage->property("inPageSearch").toBool(); }));
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(editorOpen)) << "Ctrl+N on the list page opened no editor";
    backHome();
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}

// Home, End, Page Up and Page Down scroll the home page's lists, a list page's todos, the
// supervisor's queue and the recently updated groups.
TEST_F(AppWalkKeyboard, PageKeysScrollTheLists) {
    app_walk::LoggedProblems problems;
    for (int i = 0; i < 24; ++i) ASSERT_TRUE(lists()->saveCategory(u"star"_s, u"List %1"_s.arg(i), {}, {}));
    fillFirstList(40);
    fillFirstList(20, true);
    window->resize(420, 760);
    ASSERT_TRUE(waitUntil([&] { return home->width() == 420; }));
    qml_screen::settle(200);

    const auto checkKeys = [&](QQuickItem *view) {
        ASSERT_TRUE(view);
        const auto contentY = [&] { return view->property("contentY").toReal(); };
        const auto atEnd = [&] { return view->property("atYEnd").toBool(); };
        const auto atStart = [&] { return view->property("atYBeginning").toBool(); };
        ASSERT_TRUE(waitUntil(atStart));
        QTest::keyClick(window, Qt::Key_PageDown);
        EXPECT_TRUE(waitUntil([&] { return contentY() > view->property("originY").toReal() + 100; }));
        const qreal afterPageDown = contentY();
        QTest::keyClick(window, Qt::Key_PageUp);
        EXPECT_TRUE(waitUntil([&] { return contentY() < afterPageDown; }));
        QTest::keyClick(window, Qt::Key_End);
        EXPECT_TRUE(waitUntil(atEnd)) << "End did not reach the end";
        QTest::keyClick(window, Qt::Key_Home);
        EXPECT_TRUE(waitUntil(atStart)) << "Home did not reach the top";
    };
    {
        SCOPED_TRACE("home");
        checkKeys(item(u"home-scroll"_s));
    }
    const struct {
        const char *name;
        QString target;
        QString view;
    } pages[] = {
        {"list page", u"cat:"_s + listIds.first(), u"list-detail-list"_s},
        {"queue", u"tobbin"_s, u"tobbin-queue-list"_s},
        {"recently updated", u"recentlyUpdated"_s, u"recently-updated-list"_s},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.name);
        openPage(AppPage::ListDetail, {{u"target"_s, page.target}});
        QQuickItem *view = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (view = item(page.view)) != nullptr; }));
        checkKeys(view);
        backHome();
    }

    // The archive's sheet, as it opens from the settings.
    {
        SCOPED_TRACE("archive");
        QList<Todo> archived;
        for (int i = 0; i < 300; ++i) {
            Todo todo = todoNow(u"archived-%1"_s.arg(i), u"Archived %1"_s.arg(i));
            todo.status = TodoStatus::archived;
            todo.archivedAt = clock->now().addSeconds(-60LL * i);
            archived.append(todo);
        }
        runTask(root->coldArchiveController()->upsertAll(archived));
        openPage(AppPage::Settings);
        press(u"settings-archived-entry"_s);
        // The sheet lies in the window's overlay, beside its content.
        QObject *sheet = window->findChild<QObject *>(u"archive-sheet"_s);
        ASSERT_TRUE(sheet);
        QQuickItem *view = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            view = qml_screen::findVisibleItem(sheet->property("contentItem").value<QQuickItem *>(), u"archive-list"_s);
            return view && view->property("count").toInt() == 300 && sheet->property("opened").toBool();
        }));
        checkKeys(view);
        backHome();
    }
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}
