#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "features/todos/todo_editor_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The editor sheet in a window, opened as a page opens it, on real controllers over an in-memory store.
class TodoEditorSheetQml : public ::testing::Test {
protected:
    void SetUp() override {
        settings = qml_screen::englishScreenSettings();
        todos = std::make_unique<TodoController>();
        // Lets the engine find the Quillmere modules among the compiled-in resources.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos
QuillmereWindow {
    id: root
    required property TodoController todos
    required property SettingsController settings
    required property ListsController lists
    property var result: null
    property int finishedCount: 0
    property string lastPageMessage
    width: 900; height: 860
    visible: true
    TodoEditorSheet {
        objectName: "editorSheet"
        todoController: root.todos
        settingsController: root.settings
        listsController: root.lists
        cardOnWideScreen: true
        onFinished: value => { root.result = value === undefined ? null : value; root.finishedCount++ }
        onPageMessage: text => root.lastPageMessage = text
    }
})qml",
                          QUrl(QStringLiteral("qrc:/TodoEditorSheetTest.qml")));
        // The controllers are required properties of the window, so they must be supplied at
        // creation; setting them afterwards would be too late. The result is null if the QML fails
        // to load or its root is no window, and the component's error text then explains the
        // failure.
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("todos"), QVariant::fromValue(todos.get())},
                                                   {QStringLiteral("settings"), QVariant::fromValue(settings.get())},
                                                   {QStringLiteral("lists"), QVariant::fromValue(lists.get())}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // Clicks, keys and focus need a window that is really on screen.
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        sheet = window->findChild<QObject *>(QStringLiteral("editorSheet"));
        ASSERT_TRUE(sheet);
    }
    void TearDown() override {
        // The window goes first, so that none of its bindings react while the shared palette and
        // language are put back for later tests.
        window.reset();
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::douban), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    QQuickItem *overlay() { return window->contentItem(); }
    // Popups live in the overlay under the content item.
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(overlay(), name); }
    // For items whose name ends in an id that is generated at run time.
    QQuickItem *itemStartingWith(const QString &prefix) {
        return qml_screen::findVisibleItemStartingWith(overlay(), prefix);
    }
    bool sheetOpen() { return sheet->property("opened").toBool(); }
    // Not simply the opposite of sheetOpen(): it looks at `visible`, so a wait on it ends only
    // once the sheet is gone from the screen.
    bool sheetClosed() { return !sheet->property("visible").toBool(); }
    // Calls one of the sheet's opener functions by name. A call through the meta-object has to
    // match the full parameter list, so the four arguments are passed even when they are empty. A
    // name that does not exist shows up as the wait below running out.
    void open(const char *opener, QVariant a = {}) {
        if (a.isValid())
            QMetaObject::invokeMethod(sheet, opener, Q_ARG(QVariant, a), Q_ARG(QVariant, {}), Q_ARG(QVariant, {}),
                                      Q_ARG(QVariant, {}));
        else
            QMetaObject::invokeMethod(sheet, opener, Q_ARG(QVariant, {}), Q_ARG(QVariant, {}), Q_ARG(QVariant, {}),
                                      Q_ARG(QVariant, {}));
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    }
    void openEdit(const QString &id) {
        bool ok = false;
        QMetaObject::invokeMethod(sheet, "openEdit", Q_RETURN_ARG(bool, ok), Q_ARG(QString, id));
        ASSERT_TRUE(ok);
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    }
    void click(QQuickItem *target) {
        // An ASSERT in a helper leaves only the helper, so after a missing target the test itself
        // carries on with its next line.
        ASSERT_TRUE(target);
        // Scroll the form so the target is on screen.
        for (QQuickItem *p = target->parentItem(); p; p = p->parentItem()) {
            if (p->inherits("QQuickFlickable")) {
                // Position within the scrolled content, which does not depend on how far the form
                // is scrolled at the moment.
                const QPointF inContent =
                    target->mapToItem(p->property("contentItem").value<QQuickItem *>(), QPointF(0, 0));
                // The furthest the form can scroll; 0 when the content is shorter than the view,
                // which also keeps the clamp's bounds in order.
                const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
                // Leaves 40 pixels above the target where possible. With content 900 high in a
                // view of 600, maxY is 300: a target at 200 scrolls to 160, and one at 700 stops
                // at 300.
                p->setProperty("contentY", std::clamp<qreal>(inContent.y() - 40, 0, maxY));
                // Only the nearest scrolling ancestor is moved.
                break;
            }
        }
        // Lets the new scroll position take effect before the click point is worked out.
        QCoreApplication::processEvents();
        qml_screen::clickCentre(window.get(), target);
    }
    // The text goes to whatever has the focus, so the field must be clicked or focused beforehand.
    void type(const QString &text) { qml_screen::typeText(window.get(), text); }
    // Emits the box's own signal for a picked entry instead of opening its list, so entries are
    // addressed by their index.
    void choose(const QString &comboName, int index) {
        QQuickItem *box = item(comboName);
        ASSERT_TRUE(box) << comboName.toStdString();
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
    }
    void expectNoWarnings() {
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    }

    // Declared first, so it is in place before the engine and the window exist and is still there
    // while they are destroyed.
    MessageCatcher messages;
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    // Declared before the window, because QML objects must be destroyed before the engine that
    // made them.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    // Owned by the window, and dangling once the window is reset.
    QObject *sheet = nullptr;
};

}  // namespace

TEST_F(TodoEditorSheetQml, CreatesATodoWithStepsColourDateAndReminder) {
    open("openNew");
    EXPECT_EQ(item(QStringLiteral("todo-editor-heading"))->property("text").toString(), QStringLiteral("New Todo"));
    EXPECT_TRUE(item(QStringLiteral("todo-editor-paste")));
    EXPECT_FALSE(item(QStringLiteral("todo-editor-copy")));
    QQuickItem *save = item(QStringLiteral("todo-save-button"));
    ASSERT_TRUE(save);
    // Nothing can be saved while the title is empty.
    EXPECT_FALSE(save->isEnabled());

    // The title field has the focus at once.
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-title-field"))->hasActiveFocus(); }));
    type(QStringLiteral("Plan the trip"));
    EXPECT_TRUE(save->isEnabled());

    // Enter in the draft field adds a step and keeps the cursor there.
    click(item(QStringLiteral("todo-subtask-draft-field")));
    type(QStringLiteral("Book tickets"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    // Without this wait the next text could be typed before the field has its focus back.
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-subtask-draft-field"))->hasActiveFocus(); }));
    type(QStringLiteral("Pack"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(item(QStringLiteral("todo-subtask-count"))->property("text").toString(),
              QStringLiteral("0 / 2 completed"));
    // New steps get generated ids, so the row can be found only by the start of its name.
    EXPECT_TRUE(itemStartingWith(QStringLiteral("todo-subtask-row-")));

    click(item(QStringLiteral("editor-more-toggle")));
    // The options appear only after the section has unfolded.
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("editor-more-color-3")) != nullptr; }));
    const QColor before = item(QStringLiteral("todo-editor-card"))->property("color").value<QColor>();
    click(item(QStringLiteral("editor-more-color-3")));
    EXPECT_NE(item(QStringLiteral("todo-editor-card"))->property("color").value<QColor>(), before);
    choose(QStringLiteral("editor-more-planned"), 1);   // Tomorrow
    choose(QStringLiteral("editor-more-reminder"), 2);  // In 1 hour
    EXPECT_TRUE(item(QStringLiteral("editor-more-planned-clear")));
    // The test stops at "Alarm " because the time after it depends on the real clock.
    EXPECT_TRUE(item(QStringLiteral("editor-more-summary"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Tomorrow · Alarm ")));

    const Instant started = Clock::system()->now();
    click(item(QStringLiteral("todo-save-button")));
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));
    ASSERT_EQ(todos->todos().size(), 1);
    const Todo saved = todos->todos().first();
    EXPECT_EQ(window->property("result").toString(), saved.id);
    EXPECT_EQ(saved.title, QStringLiteral("Plan the trip"));
    ASSERT_EQ(saved.subtasks.size(), 2);
    EXPECT_EQ(saved.subtasks.at(0).title, QStringLiteral("Book tickets"));
    EXPECT_EQ(saved.subtasks.at(1).title, QStringLiteral("Pack"));
    EXPECT_EQ(saved.backgroundColorId, QStringLiteral("3"));
    EXPECT_EQ(saved.plannedDate, todo_editor::tomorrowOf(started));
    ASSERT_TRUE(saved.reminderAt);
    // The difference is in microseconds, hence the division. The reminder was picked a moment
    // before `started` was taken, so the distance can fall slightly short of 3600 seconds; 5
    // seconds of slack cover that.
    EXPECT_NEAR(static_cast<double>(started.microsTo(*saved.reminderAt)) / 1e6, 3600, 5);
    expectNoWarnings();
}

TEST_F(TodoEditorSheetQml, EditsStepsAndPicksADate) {
    // The steps get fixed ids, so their rows, menus and toggles can be addressed by exact name.
    const auto todo = todos->create(
        {.title = QStringLiteral("Stored"),
         .subtasks = {{QStringLiteral("s1"), QStringLiteral("One")}, {QStringLiteral("s2"), QStringLiteral("Two")}}});
    ASSERT_TRUE(todo);
    openEdit(todo->id);
    EXPECT_EQ(item(QStringLiteral("todo-editor-heading"))->property("text").toString(), QStringLiteral("Edit Todo"));
    EXPECT_TRUE(item(QStringLiteral("todo-editor-copy")));
    EXPECT_TRUE(item(QStringLiteral("todo-editor-updated-at")));

    // The first row's menu has no Move Up.
    click(item(QStringLiteral("todo-subtask-menu-s1")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-subtask-delete")) != nullptr; }));
    EXPECT_FALSE(item(QStringLiteral("todo-subtask-move-up")));
    EXPECT_TRUE(item(QStringLiteral("todo-subtask-move-down")));
    click(item(QStringLiteral("todo-subtask-delete")));
    ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("todo-subtask-row-s1")); }));

    // Ticking the remaining step writes at once.
    click(item(QStringLiteral("todo-subtask-toggle-s2")));
    // Index 1 is right although s1 is gone from the form: deleting a step waits for the save,
    // while ticking one is written immediately. The store therefore still holds both steps here
    // and only one at the end.
    EXPECT_TRUE(todos->todoById(todo->id)->subtasks.at(1).completed);

    click(item(QStringLiteral("editor-more-toggle")));
    choose(QStringLiteral("editor-more-planned"), 3);  // Specific date: the picker
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("date-picker-ok")) != nullptr; }));
    const Instant today = Clock::system()->now();
    const Instant nextWeek = todo_editor::addCalendarDays(today, 7);
    const auto f = nextWeek.fields();
    // The day cells are named by date as one number, for example 20250307 for 7 March 2025.
    const int key = f.year * 10000 + f.month * 100 + f.day;
    // Seven days ahead can cross one month border at most, as from 28 March to 4 April, so a
    // single step forward is enough.
    if (f.month != today.fields().month) click(item(QStringLiteral("date-picker-next")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("date-picker-day-%1").arg(key)) != nullptr; }));
    click(item(QStringLiteral("date-picker-day-%1").arg(key)));
    click(item(QStringLiteral("date-picker-ok")));
    ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("date-picker-ok")); }));

    click(item(QStringLiteral("todo-save-button")));
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));
    const Todo stored = *todos->todoById(todo->id);
    ASSERT_EQ(stored.subtasks.size(), 1);
    EXPECT_EQ(stored.subtasks.first().id, QStringLiteral("s2"));
    EXPECT_EQ(stored.plannedDate, nextWeek);
    expectNoWarnings();
}

// Saves the editor: a new todo, an edited todo with More open, the time wheel, the dark palette,
// and Chinese in a narrow window. Runs only when asked:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='TodoEditorSheetQml.Screenshots'
TEST_F(TodoEditorSheetQml, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    // Without a target directory the test counts as skipped and not as passed.
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const auto shoot = [&](const char *name) {
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, QLatin1String(name), 500));
    };
    ASSERT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Work"), QStringLiteral("#work"),
                                    {.backgroundColorId = QStringLiteral("sky")}));
    ASSERT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Home"), QString()));

    open("openNew");
    type(QStringLiteral("Write the quarterly report"));
    shoot("todo-editor-new-en");
    QMetaObject::invokeMethod(sheet, "close");
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));

    const auto todo = todos->create({.title = QStringLiteral("Renew the passport before the summer trip"),
                                     .note = QStringLiteral("Photos are in the drawer"),
                                     .categoryId = lists->categories().first().id,
                                     .backgroundColorId = QStringLiteral("4"),
                                     .plannedDate = todo_editor::tomorrowOf(Clock::system()->now()),
                                     .subtasks = {{QStringLiteral("a"), QStringLiteral("Fill in the form"), true},
                                                  {QStringLiteral("b"), QStringLiteral("Book an appointment")},
                                                  {QStringLiteral("c"), QStringLiteral("Pay the fee")}}});
    ASSERT_TRUE(todo);
    openEdit(todo->id);
    click(item(QStringLiteral("editor-more-toggle")));
    shoot("todo-editor-edit-more-en");
    // Opens the time wheel inside the More section, which is still unfolded from the previous
    // picture.
    choose(QStringLiteral("editor-more-reminder"), 3);  // Specific time: the wheel
    QQuickItem *wheel = item(QStringLiteral("editor-more-time-wheel"));
    ASSERT_TRUE(wheel);
    click(wheel);
    shoot("todo-editor-time-wheel-en");

    // Storing the scheme and applying it are two steps here: the palette is read back from the
    // settings and handed to the theme.
    settings->setColorSchemeId(AppColorSchemeId::night);
    AppTheme::instance()->setPalette(settings->palette(), false);
    shoot("todo-editor-dark-en");

    // The language changes while the sheet stays open, so the pictures also show whether its texts
    // follow.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    // From 900 pixels down to 380, the width of a phone.
    window->resize(380, 860);
    shoot("todo-editor-dark-zh-narrow");
    settings->setColorSchemeId(AppColorSchemeId::xilan);
    AppTheme::instance()->setPalette(settings->palette(), false);
    shoot("todo-editor-light-zh-narrow");
    // Covers the whole run, including the palette, language and size changes made with the sheet
    // open.
    expectNoWarnings();
}
