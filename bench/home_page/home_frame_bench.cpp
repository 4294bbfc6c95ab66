// The home page's first frame and a drawer count refresh with 10,000 todos in 100 lists, on the
// UI thread, against a bare page of 100 plain rows measured in the same run. The UI thread's
// share of a frame is timed directly: the page's creation (or the change's listeners) and then
// the polish of every item that asks for it (layouts and positioners place their children there).
// The scene graph's sync and render are left out: the render loop runs them on its own thread,
// and under Xvfb the software rasteriser would dwarf everything else. Run under Xvfb
// (bench/home_page_bench.sh). Prints medians, the ratios to the bare page, and the goal: the first
// frame within x1.2 the bare page's.
#include "../frames/frame_timing.h"
#include "../offline_http.h"
#include "../sample_todos.h"

#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "data/local/preference_store.h"
#include "data/remote/tobbin_mutterings_remote_store.h"
#include "features/todos/home/home_page_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

using namespace frame_timing;

const char *kBarePage = R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    required property var settings
    required property var lists
    required property var todos
    width: 500; height: 900
    Flickable {
        anchors.fill: parent
        contentHeight: rows.height
        Column {
            id: rows
            width: parent.width
            spacing: 8
            Repeater {
                model: 100
                delegate: Rectangle {
                    required property int index
                    width: rows.width; height: 56; radius: 14
                    color: AppTheme.cardBackground
                    Label { x: 50; y: 16; text: "List " + parent.index }
                    Label { anchors.right: parent.right; anchors.rightMargin: 16; y: 16; text: "20/100" }
                }
            }
        }
    }
})qml";

const char *kHomePage = R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Home
QuillmereWindow {
    id: root
    required property SettingsController settings
    required property ListsController lists
    required property TodoController todos
    width: 500; height: 900
    HomePage {
        objectName: "homePage"
        anchors.fill: parent
        settings: root.settings
        lists: root.lists
        todos: root.todos
    }
})qml";

struct FrameTimes {
    double create = 0, polish = 0;
    double total() const { return create + polish; }
};

// Creates the window hidden and polishes it, as the first frame would.
std::pair<std::unique_ptr<QQuickWindow>, FrameTimes> firstFrame(QQmlEngine &engine, const char *qml,
                                                                const QVariantMap &properties) {
    FrameTimes times;
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/HomeFrameBench.qml")));
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
    times.create = elapsedMs(timer);
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {nullptr, times};
    }
    window->resize(500, 900);
    timer.restart();
    polishAll(window->contentItem());
    times.polish = elapsedMs(timer);
    return {std::move(window), times};
}

// One marker a page, for instruction counts that the machine's load does not move:
// valgrind --tool=callgrind --toggle-collect='*markHomeListFrame*' (or markBareFrame, markHomeGridFrame,
// markHomeListCountingFrame).
__attribute__((noipa)) std::pair<std::unique_ptr<QQuickWindow>, FrameTimes>
markBareFrame(QQmlEngine &engine, const QVariantMap &properties) {
    return firstFrame(engine, kBarePage, properties);
}
__attribute__((noipa)) std::pair<std::unique_ptr<QQuickWindow>, FrameTimes>
markHomeListFrame(QQmlEngine &engine, const QVariantMap &properties) {
    return firstFrame(engine, kHomePage, properties);
}
__attribute__((noipa)) std::pair<std::unique_ptr<QQuickWindow>, FrameTimes>
markHomeListCountingFrame(QQmlEngine &engine, const QVariantMap &properties) {
    return firstFrame(engine, kHomePage, properties);
}
__attribute__((noipa)) std::pair<std::unique_ptr<QQuickWindow>, FrameTimes>
markHomeGridFrame(QQmlEngine &engine, const QVariantMap &properties) {
    return firstFrame(engine, kHomePage, properties);
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    HomePageViewModel::setDefaultMutteringsStore(
        std::make_shared<TobbinMutteringsRemoteStore>(std::make_shared<OfflineHttp>()));

    SettingsController settings(PreferenceStore::inMemory());
    ListsController lists(PreferenceStore::inMemory());
    for (int i = 0; i < 100; ++i) lists.saveCategory("list_alt", QStringLiteral("List %1").arg(i), "");
    AppTheme::instance()->setPalette(settings.palette(), false);
    QList<Todo> sample = makeSampleTodos(10000);
    for (int i = 0; i < sample.size(); ++i) {
        sample[i].categoryId = lists.categories().at(i % 100).id;
        sample[i].categoryIds.clear();
    }
    TodoController todos;
    todos.restore(sample);
    const QVariantMap properties{{"settings", QVariant::fromValue(&settings)},
                                 {"lists", QVariant::fromValue(&lists)},
                                 {"todos", QVariant::fromValue(&todos)}};

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // QUILLMERE_BENCH_RUNS shortens a run under valgrind.
    const int runs = qEnvironmentVariableIntValue("QUILLMERE_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("QUILLMERE_BENCH_RUNS")
                         : 7;

    // As at start-up, where the figures are counted where the stored todos are decoded, while the UI
    // thread makes the window: here before the page is made.
    const auto countAhead = [&] {
        HomeFiguresAhead::counter(HomeCountInputs::of(&lists, &settings), todos.now())(todos.todos());
    };

    // First frames, alternating so that all see the same machine; the first of each warms caches.
    // The page is also made with no count ahead (it counts on the UI thread, as after a change of
    // language or of the unlocked lists).
    QList<double> bareCreate, bareFrame, homeCreate, homeFrame, countingCreate, countingFrame, homeGridCreate,
        homeGridFrame;
    // Each page starts with the garbage of the pages before it collected and deleted, so that none
    // pays for another's.
    const auto settle = [&] {
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (int run = 0; run <= runs; ++run) {
        settings.setHomeListsLayoutMode(HomeListsLayoutMode::list);
        settle();
        auto bare = markBareFrame(engine, properties);
        countAhead();
        settle();
        auto home = markHomeListFrame(engine, properties);
        bare.first.reset();
        home.first.reset();
        settle();
        auto counting = markHomeListCountingFrame(engine, properties);
        counting.first.reset();
        settings.setHomeListsLayoutMode(HomeListsLayoutMode::grid);
        settings.setHomeListsGridSize(HomeListsGridSize::large);
        countAhead();
        settle();
        auto grid = markHomeGridFrame(engine, properties);
        grid.first.reset();
        wait(10);
        if (run == 0) continue;
        bareCreate.append(bare.second.create);
        bareFrame.append(bare.second.polish);
        homeCreate.append(home.second.create);
        homeFrame.append(home.second.polish);
        countingCreate.append(counting.second.create);
        countingFrame.append(counting.second.polish);
        homeGridCreate.append(grid.second.create);
        homeGridFrame.append(grid.second.polish);
    }

    // A count refresh: one todo completed and reopened while the drawer shows its counts; the
    // change's listeners and the next polish. The reference changes the same todo under the bare
    // page (the controller's own work).
    const QString id = todos.todos().at(4321).id;
    const auto refresh = [&](QQuickWindow *window) {
        QList<double> out;
        for (int i = 0; i < 2 * runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            todos.toggleCompleted(id);
            polishAll(window->contentItem());
            out.append(elapsedMs(timer));
            wait(5);
        }
        return median(out);
    };
    settings.setHomeListsLayoutMode(HomeListsLayoutMode::list);
    auto bare = firstFrame(engine, kBarePage, properties);
    const double bareRefresh = refresh(bare.first.get());
    bare.first.reset();
    auto home = firstFrame(engine, kHomePage, properties);
    QQuickItem *page = findItem(home.first->contentItem(), QStringLiteral("homePage"));
    QMetaObject::invokeMethod(page, "openDrawer");
    wait(400);
    const double homeRefresh = refresh(home.first.get());

    // What the page's tally keeps on the heap per todo (its share of the app's memory per todo).
    double tallyBytesPerTodo = 0;
    {
        const auto inUse = [] {
            const struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd;
        };
        const HomeCountInputs inputs = HomeCountInputs::of(&lists, &settings);
        const size_t before = inUse();
        HomeFigureTally tally;
        tally.reset(todos.todos(), inputs.namedListIds, inputs.lockedListIds, todos.now(),
                    inputs.recentlyUpdatedWindowMinutes);
        tallyBytesPerTodo = double(inUse() - before) / double(todos.todos().size());
    }

    const auto line = [](const char *name, const QList<double> &create, const QList<double> &frame) {
        std::printf("%-22s create %6.2f ms  polish %6.2f ms  total %6.2f ms\n", name, median(create), median(frame),
                    median(create) + median(frame));
        return median(create) + median(frame);
    };
    std::printf("first frame, 10,000 todos in 100 lists, median of %d\n", runs);
    const double bareTotal = line("bare page (100 rows)", bareCreate, bareFrame);
    const double homeTotal = line("home page, list", homeCreate, homeFrame);
    const double gridTotal = line("home page, grid large", homeGridCreate, homeGridFrame);
    const double countingTotal = line("home list, no count ahead", countingCreate, countingFrame);
    std::printf("ratio to bare  list x%.2f  grid x%.2f  list with no count ahead x%.2f\n", homeTotal / bareTotal,
                gridTotal / bareTotal, countingTotal / bareTotal);
    const auto goal = [&](double total) { return total / bareTotal <= 1.2 ? "met" : "missed"; };
    std::printf("goal first frame <= x1.2 the bare page's: list x%.2f %s, grid x%.2f %s\n", homeTotal / bareTotal,
                goal(homeTotal), gridTotal / bareTotal, goal(gridTotal));
    std::printf("count refresh (one todo completed, drawer open): home %.2f ms, bare %.2f ms, ratio x%.2f\n",
                homeRefresh, bareRefresh, homeRefresh / bareRefresh);
    std::printf("goal count refresh <= 16.7 ms: %s\n", homeRefresh <= 16.7 ? "met" : "missed");
    std::printf("figure tally: %.1f B of heap per todo\n", tallyBytesPerTodo);
    return 0;
}
