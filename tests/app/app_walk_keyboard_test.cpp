#include "app/app_walk_support.h"
#include "app/root_fixture.h"
#include "app/startup_gate.h"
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

class AppWalkKeyboard : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        StartupGate::setPreferences(nullptr);  // no tutorial over the pages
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
        engine->addImportPath(u"qrc:/"_s);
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
        QQmlExpression(qmlContext(stack), stack, u"pop(null)"_s).evaluate();
        ASSERT_TRUE(waitUntil([&] { return current() == home && !stack->property("busy").toBool(); }));
    }
    QList<QObject *> openPopups() const { return app_walk::openPopups(window); }
    void closePopups() { app_walk::closePopups(window); }
    QObject *openDialog(const QString &name) {
        QObject *found = nullptr;
        waitUntil([&] {
            for (QObject *popup : openPopups())
                if (popup->objectName() == name && popup->property("opened").toBool()) found = popup;
            return found != nullptr;
        });
        return found;
    }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;
    QQuickItem *home = nullptr;
    QStringList listIds;
    QString workerId;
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
};
}  // namespace

TEST_F(AppWalkKeyboard, EscLeavesEveryPushedPage) {
    app_walk::LoggedProblems problems;
    const auto fromSettings = [&](const QString &entry) {
        return [this, entry] {
            openPage(AppPage::Settings);
            press(entry);
        };
    };
    const auto fromAbout = [&](const QString &entry) {
        return [this, entry] {
            openPage(AppPage::About);
            press(entry);
        };
    };
    const std::vector<PageRow> rows = {
        {"settings", [&] { openPage(AppPage::Settings); }},
        {"notifications", fromSettings(u"settings-notifications-entry"_s)},
        {"appearance", fromSettings(u"settings-entry-appearance"_s)},
        {"custom palette",
         [&] {
             openPage(AppPage::Appearance);
             evaluate(current(), u"openCustomPaletteEditor()"_s);
             waitStill();
         }},
        {"worker settings from settings", fromSettings(u"settings-entry-workers"_s)},
        {"worker settings", [&] { openPage(AppPage::TobbinSettings); }},
        {"about", [&] { openPage(AppPage::About); }},
        {"help", fromAbout(u"about-help-feedback-entry"_s)},
        {"web page", fromAbout(u"about-terms"_s)},
        {"library", [&] { openPage(AppPage::Library); }},
        {"mailbox", [&] { openPage(AppPage::Mailbox); }},
        {"getting started", [&] { openPage(AppPage::Tutorial); }},
        {"sign-in", [&] { openPage(AppPage::SignIn); }},
    };
    for (const PageRow &row : rows) {
        SCOPED_TRACE(row.name);
        problems.setStep(QString::fromLatin1(row.name));
        row.open();
        // A first visit may greet with a dialog; Esc would close that first.
        closePopups();
        const int before = depth();
        QQuickItem *page = current();
        ASSERT_GT(before, 1) << row.name << " pushed nothing";
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return depth() == before - 1 && !stack->property("busy").toBool(); }))
            << row.name << " stayed (" << page->objectName().toStdString() << ")";
        backHome();
    }

    // Getting Started shown again has a close button too.
    openPage(AppPage::Tutorial);
    press(u"onboarding-close"_s);
    EXPECT_TRUE(waitUntil([&] { return current() == home && !stack->property("busy").toBool(); }));

    // The log viewer is a sheet over the window: Esc closes it.
    bool opened = false;
    QMetaObject::invokeMethod(window, "openWorkerLogs", Q_RETURN_ARG(bool, opened), Q_ARG(QString, workerId));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(waitUntil([&] { return openDialog(u"rootLogViewer"_s) != nullptr; }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return openPopups().isEmpty(); }));
    EXPECT_EQ(problems.count(), 0) << problems.all().join(u'\n').toStdString();
}

TEST_F(AppWalkKeyboard, TabShowsTheFocusRingOnlyForKeyboardFocus) {
    openPage(AppPage::About);
    const auto ringShown = [&]() -> QQuickItem * {
        QQuickItem *focused = window->activeFocusItem();
        if (!focused) return nullptr;
        QQuickItem *ring = qml_screen::findItem(focused, u"focusRing"_s);
        return ring && ring->isVisible() ? ring : nullptr;
    };
    EXPECT_EQ(ringShown(), nullptr);
    // Tab reaches a shared button before long, and its ring shows.
    bool shown = false;
    for (int i = 0; i < 12 && !shown; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        shown = ringShown() != nullptr;
    }
    EXPECT_TRUE(shown) << "focus on "
                       << (window->activeFocusItem() ? window->activeFocusItem()->objectName().toStdString() : "");
}
