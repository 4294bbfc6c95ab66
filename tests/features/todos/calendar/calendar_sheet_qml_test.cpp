#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <gtest/gtest.h>

using qml_screen::clickCentre;
using qml_screen::findItem;
using qml_screen::settle;

namespace {

// The calendar sheet in a window over real controllers on an in-memory store, opened on Saturday
// 14 March 2026. The opener's callbacks record what they were given.
class CalendarSheetQml : public ::testing::Test {
protected:
    void SetUp() override {
        settings = qml_screen::englishScreenSettings(true);
        todos = std::make_unique<TodoController>(clock);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Connected before load() creates the component, so warnings raised while the QML is being
        // built are caught as well.
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const auto &e : list) warnings.append(e.toString());
        });
    }
    void TearDown() override {
        // The window goes first: its bindings still point at the controllers, and the language
        // change below should not reach a live screen. Warnings raised while it closes are still
        // counted by the last check.
        window.reset();
        // The unlocks belong to a process-wide instance and would otherwise carry over into the
        // next test.
        PrivateListUnlocks::instance()->resetForTesting();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // Returns with the sheet fully open, so a test can click at once. The size matters to the
    // layout: the screenshot tour takes both wide and narrow windows.
    void load(int width = 1100, int height = 820) {
        QQmlComponent component(&engine);
        // The root window plays the opener. The service handlers copy what they receive into
        // `openedTodo` and `createdFor`, and the `sheet` alias property gives C++ a way to reach
        // the sheet object.
        component.setData(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Calendar
import Quillmere.Testing
QuillmereWindow {
    id: root
    required property SettingsController settings
    required property ListsController lists
    required property TodoController todos
    property string openedTodo
    property string createdFor
    readonly property TodoCalendarSheet sheet: calendar
    visible: true
    TodoCalendarSheet {
        id: calendar
        todoController: root.todos
        listsController: root.lists
        services: FakeScreenServices {
            onEditRequested: todoId => root.openedTodo = todoId
            onNewTodoForDayRequested: (year, month, day) => root.createdFor = year + "-" + month + "-" + day
        }
    }
})qml",
                          QUrl(QStringLiteral("qrc:/CalendarSheetTest.qml")));
        // Required properties have to be set during creation, so they are passed here and not
        // assigned afterwards. The cast gives null both when creation fails and when the root is
        // not a window; the component's error text then explains the first case.
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(settings.get())},
                                                   {QStringLiteral("lists"), QVariant::fromValue(lists.get())},
                                                   {QStringLiteral("todos"), QVariant::fromValue(todos.get())}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->resize(width, height);
        // Clicks and screenshots need a window that is really on screen.
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        sheet = window->property("sheet").value<QObject *>();
        // Called by name, since the sheet is known here only as a QObject.
        QMetaObject::invokeMethod(sheet, "open");
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
    }
    // Searches afresh on every call and gives null when nothing matches. Keeping the pointer would
    // be risky, as the sheet may rebuild its items when the day, month or tab changes.
    QQuickItem *item(const QString &name) { return findItem(window->contentItem(), name); }
    // Waits for the item to appear, or to go.
    bool shown(const QString &name) { return waitUntil([&] { return item(name) != nullptr; }); }
    bool gone(const QString &name) { return waitUntil([&] { return item(name) == nullptr; }); }
    // Waits for the item first, because it may appear only after an earlier click has taken
    // effect.
    void click(const QString &name) {
        ASSERT_TRUE(shown(name)) << name.toStdString();
        clickCentre(window.get(), item(name));
    }
    // A missing item yields a marker text with its name, so a failed comparison says which item
    // was absent instead of crashing.
    QString text(const QString &name) {
        QQuickItem *target = item(name);
        return target ? target->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // The item's text once it reads `want`, else the last it read.
    QString textOnce(const QString &name, const QString &want) {
        // The result of the wait is ignored on purpose: after a timeout the caller's comparison
        // fails and prints the text that was really there.
        waitUntil([&] { return text(name) == want; });
        return text(name);
    }
    // A newly saved list is the last one in categories(), which is how its generated id is found.
    QString addList(const QString &name) {
        EXPECT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), name, {}, {}));
        return lists->categories().last().id;
    }
    Todo todo(const QString &id, const QString &title, const QString &list, int day, int createdDay,
              std::optional<int> completedDay = std::nullopt) {
        Todo t;
        t.id = id;
        t.title = title;
        t.categoryId = list;
        t.plannedDate = Instant::fromLocalFields(2026, 3, day);
        t.createdAt = t.updatedAt = Instant::fromLocalFields(2026, 3, createdDay, 8, id.size());
        if (completedDay) {
            t.firstCompletedAt = Instant::fromLocalFields(2026, 3, *completedDay, 17, id.size());
            t.status = TodoStatus::completed;
        }
        t.subtasks = {{id + QStringLiteral("_s"), QStringLiteral("Check the details"), false}};
        return t;
    }
    // A month of sample todos: some planned, some created and completed on the 14th.
    void seed() {
        const QString work = addList(QStringLiteral("Work"));
        const QString home = addList(QStringLiteral("Home"));
        const QString study = addList(QStringLiteral("Study"));
        QList<Todo> list;
        list << todo("a", "Draft the quarterly plan", work, 14, 14, 14)
             << todo("bb", "Call the plumber about the kitchen tap", home, 14, 12)
             << todo("ccc", "Read chapter three", study, 14, 14) << todo("dddd", "Book train tickets", home, 14, 10, 14)
             << todo("e", "Team retrospective", work, 10, 9) << todo("ff", "Water the plants", home, 10, 9)
             << todo("g", "Renew the library card", study, 18, 13) << todo("hh", "Pay the rent", home, 31, 13)
             << todo("i", "Prepare slides", work, 3, 1, 4);
        todos->restore(list);
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2026, 3, 14, 10));
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    QQmlEngine engine;
    // Declared after the engine and the controllers, so it is destroyed before them even without
    // the reset in TearDown.
    std::unique_ptr<QQuickWindow> window;
    // Owned by the window and invalid once that is reset.
    QObject *sheet = nullptr;
    QStringList warnings;
};

}  // namespace

// Picking a day, a tab and a todo; the create button and the daily report work from the sheet.
TEST_F(CalendarSheetQml, PicksDaysOpensTodosAndTheReport) {
    seed();
    load();
    EXPECT_EQ(text("calendar-month-title"), QStringLiteral("3/2026"));
    EXPECT_EQ(text("calendar-day-heading"), QStringLiteral("Today · Saturday"));
    ASSERT_TRUE(item("calendar-day-marker-2026-3-10"));
    EXPECT_FALSE(item("calendar-day-marker-2026-3-11"));
    ASSERT_TRUE(item("calendar-todo-a"));

    click(QStringLiteral("calendar-day-2026-3-10"));
    EXPECT_EQ(textOnce("calendar-day-heading", "3/10 · Tuesday"), QStringLiteral("3/10 · Tuesday"));
    // The title drops "Today" because the picked day is not today.
    EXPECT_EQ(text("calendar-tab-planned"), QStringLiteral("Scheduled"));
    click(QStringLiteral("calendar-todo-ff"));
    EXPECT_TRUE(waitUntil([&] { return window->property("openedTodo").toString() == QStringLiteral("ff"); }));
    click(QStringLiteral("calendar-create-todo"));
    EXPECT_TRUE(waitUntil([&] { return window->property("createdFor").toString() == QStringLiteral("2026-3-10"); }))
        << window->property("createdFor").toString().toStdString();

    click(QStringLiteral("calendar-next-month"));
    EXPECT_EQ(textOnce("calendar-month-title", "4/2026"), QStringLiteral("4/2026"));
    // Brings back the 14th as well as its month, which the completed tab and the report below
    // depend on.
    click(QStringLiteral("calendar-today"));
    EXPECT_EQ(textOnce("calendar-month-title", "3/2026"), QStringLiteral("3/2026"));
    click(QStringLiteral("calendar-tab-completed"));
    EXPECT_TRUE(shown("calendar-todo-dddd"));
    // bb is planned for the 14th but never completed, so it has to leave when the tab changes.
    EXPECT_TRUE(gone("calendar-todo-bb"));

    click(QStringLiteral("calendar-daily-report"));
    ASSERT_TRUE(shown("daily-report-sheet"));
    EXPECT_EQ(textOnce("daily-report-summary", "2 completed · 2 created"), QStringLiteral("2 completed · 2 created"));
    ASSERT_TRUE(shown("daily-report-completed-body"));
    // The same button folds and unfolds. Only the completed section may react, so the created one
    // is checked while this one is folded.
    click(QStringLiteral("daily-report-completed-collapse"));
    EXPECT_TRUE(gone("daily-report-completed-body"));
    EXPECT_TRUE(item("daily-report-created-body"));
    click(QStringLiteral("daily-report-completed-collapse"));
    EXPECT_TRUE(shown("daily-report-completed-body"));

    // Unticking every list leaves an empty, filtered report.
    click(QStringLiteral("daily-report-filter"));
    ASSERT_TRUE(shown("daily-report-filter-category-dropdown"));
    click(QStringLiteral("daily-report-filter-category-dropdown"));
    for (const Todo &t : todos->todos()) {
        if (t.id != QLatin1String("a") && t.id != QLatin1String("ccc") && t.id != QLatin1String("dddd")) continue;
        const QString box = QStringLiteral("daily-report-filter-") + t.categoryId;
        ASSERT_TRUE(shown(box)) << box.toStdString();
        // A click toggles, so clicking a box that is already clear would tick it again.
        if (item(box)->property("checked").toBool()) {
            click(box);
            EXPECT_TRUE(waitUntil([&] { return !item(box)->property("checked").toBool(); })) << box.toStdString();
        }
    }
    EXPECT_EQ(textOnce("daily-report-filter-summary", "No lists selected"), QStringLiteral("No lists selected"));
    click(QStringLiteral("daily-report-filter-ok"));
    EXPECT_EQ(textOnce("daily-report-empty", "No completed or created items under the current filter"),
              QStringLiteral("No completed or created items under the current filter"));
    // An empty report cannot be shared, but the filter has to stay usable, or the user could not
    // undo the choice that emptied it.
    EXPECT_FALSE(item("daily-report-share")->isEnabled());
    EXPECT_TRUE(item("daily-report-filter")->isEnabled());
}

// The selected day's fill holds its markers whole: each dot lies inside the fill's rounded end,
// where the fill's colour turns it into a mark of its own.
TEST_F(CalendarSheetQml, TheSelectedDaysFillHoldsItsMarkers) {
    seed();
    load();
    // No click is needed: the sheet opens with today, the 14th, selected.
    QQuickItem *cell = item(QStringLiteral("calendar-day-2026-3-14"));
    ASSERT_TRUE(cell);
    QQuickItem *fill = qml_screen::findVisibleItem(cell, QStringLiteral("calendar-day-selection"));
    QQuickItem *markers = qml_screen::findVisibleItem(cell, QStringLiteral("calendar-day-marker-2026-3-14"));
    ASSERT_TRUE(fill && markers);
    // Both the fill and the dots are mapped to scene coordinates, since they have different
    // parents and could not be compared otherwise.
    const QRectF shape = fill->mapRectToScene(QRectF(0, 0, fill->width(), fill->height()));
    // A radius above half the width is cut to half, so a 40 wide fill with radius 100 counts as
    // having radius 20.
    const qreal radius = std::min(fill->property("radius").toReal(), shape.width() / 2);
    // Inside the fill's rounded rectangle.
    const auto inside = [&](QPointF p) {
        if (!shape.contains(p)) return false;
        // dx and dy measure how far the point lies beyond the centres of the corner circles, and
        // are 0 along the straight parts. In a 40 by 60 fill with radius 20, a point 15 right of
        // and 25 below the centre gives dx 15 and dy 15; 450 is more than 400, so it is outside
        // although the plain rectangle contains it.
        const qreal dx = std::max(0.0, std::abs(p.x() - shape.center().x()) - (shape.width() / 2 - radius));
        const qreal dy = std::max(0.0, std::abs(p.y() - shape.center().y()) - (shape.height() / 2 - radius));
        return dx * dx + dy * dy <= radius * radius;
    };
    int dots = 0;
    for (QQuickItem *dot : markers->childItems()) {
        // Skips children that draw nothing, such as a Repeater, which is itself a child item.
        if (!dot->isVisible() || dot->width() == 0) continue;
        ++dots;
        const QRectF at = dot->mapRectToScene(QRectF(0, 0, dot->width(), dot->height()));
        // The rounded shape is convex, so with all four corners inside the whole dot is inside.
        for (const QPointF corner : {at.bottomLeft(), at.bottomRight(), at.topLeft(), at.topRight()})
            EXPECT_TRUE(inside(corner)) << "a marker at " << corner.x() << "," << corner.y() << " reaches out of the fill "
                                        << shape.x() << "," << shape.y() << " " << shape.width() << "x" << shape.height();
    }
    EXPECT_EQ(dots, 3);
}

// The screenshot tour of the calendar, the report with a filter and the poster (overflow, empty):
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_also_run_disabled_tests --gtest_filter='CalendarSheetQml.Screenshots'
TEST_F(CalendarSheetQml, DISABLED_Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    seed();
    load();
    // Two colour schemes, two languages and two widths give eight pictures, named like
    // calendar-narrow-dark-zh.
    for (const bool dark : {false, true}) {
        settings->setColorSchemeId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan);
        for (const bool chinese : {false, true}) {
            LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                    : AppLocalizations::english());
            const QString suffix = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", chinese ? "zh" : "en");
            window->resize(1100, 820);
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "calendar-wide-" + suffix));
            window->resize(400, 820);
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "calendar-narrow-" + suffix));
        }
    }
    // The loop ends on the night scheme, in Chinese and narrow, so all three are set back before
    // the report is opened.
    settings->setColorSchemeId(AppColorSchemeId::xilan);
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    window->resize(1100, 820);
    click(QStringLiteral("calendar-daily-report"));
    // Lets the report finish opening, so the picture does not catch it halfway.
    settle(350);
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "daily-report-wide-en"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    window->resize(360, 820);
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "daily-report-narrow-zh"));
    click(QStringLiteral("daily-report-completed-collapse"));
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "daily-report-narrow-zh-folded"));
    // Unfolds the section again for the pictures that follow.
    click(QStringLiteral("daily-report-completed-collapse"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    window->resize(1100, 820);
    click(QStringLiteral("daily-report-filter"));
    settle(250);
    click(QStringLiteral("daily-report-filter-category-dropdown"));
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "daily-report-filter-dialog-en"));
    click(QStringLiteral("daily-report-filter-include-subtasks"));
    // These clicks change the subtask option and the first list; OK then closes the dialog so that
    // the filtered report can be pictured.
    click(QStringLiteral("daily-report-filter-") + lists->categories().first().id);
    click(QStringLiteral("daily-report-filter-ok"));
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "daily-report-filtered-en"));
    click(QStringLiteral("daily-report-share"));
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "share-preview-daily-report-en"));
    // The preview stays open while the window shrinks, so this picture shows the same poster in
    // the narrow layout.
    window->resize(400, 820);
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "share-preview-daily-report-narrow-en"));
}
