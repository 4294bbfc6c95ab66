// The home page's first frame and a drawer count refresh with 10,000 todos in 100 lists, against a
// bare page of the same screen measured in the same run: its rows in view (tiles, or grid cards with
// their preview lines) as plain rectangles and labels. A first frame is timed as the user waits for
// it, from the page's creation until its window's first frame is swapped: the UI thread's creation,
// polish and sync, and the render thread's work, which with software GL under Xvfb is most of it.
// Run under Xvfb (bench/home_page_bench.sh). Prints medians, the CPU time of the UI and render
// threads, the ratios to the bare page, and the goal: the first frame within x1.2 the bare page's.
#include "../frames/frame_timing.h"
#include "../offline_http.h"
#include "../sample_todos.h"

#include "app/scene_graph_settings.h"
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
#include <atomic>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>

namespace {

using namespace frame_timing;

// The same screen drawn the barest way: the lists' rows (or cards, with their preview lines) as plain
// rectangles and labels in a view that builds the rows in view only, from where the home page's first
// row lies, so that as many rows show with the same text.
const char *kBarePage = R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    id: root
    required property var settings
    required property var lists
    required property var todos
    required property var rows
    required property real top
    required property bool grid
    required property int columns
    required property real cellHeight
    width: 500; height: 900
    ListView {
        y: root.top
        width: parent.width; height: parent.height - root.top
        visible: !root.grid
        model: root.grid ? null : root.rows
        spacing: 8
        delegate: Rectangle {
            required property var modelData
            width: ListView.view.width; height: 56; radius: 14
            color: AppTheme.cardBackground
            Label { x: 50; y: 16; text: parent.modelData.name }
            Label { anchors.right: parent.right; anchors.rightMargin: 16; y: 16; text: parent.modelData.progress }
        }
    }
    GridView {
        y: root.top
        width: parent.width; height: parent.height - root.top
        visible: root.grid
        model: root.grid ? root.rows : null
        cellWidth: width / root.columns
        cellHeight: root.cellHeight
        delegate: Rectangle {
            id: card
            required property var modelData
            width: GridView.view.cellWidth - 8; height: GridView.view.cellHeight - 8; radius: 14
            color: AppTheme.cardBackground
            Column {
                x: 12; y: 12
                width: card.width - 48
                Label { text: card.modelData.name }
                Label { text: card.modelData.progress }
                Repeater {
                    model: card.modelData.previews
                    Label {
                        required property string modelData
                        width: parent.width; elide: Text.ElideRight; text: "•  " + modelData
                    }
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

// CPU time used by the calling thread or the whole process: the load moves it much less than the time
// on the clock.
double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }

// What the user waits for: from the page's creation until its window's first frame is swapped,
// and where the CPU went meanwhile. Each window has a render thread of its own, made as it is
// shown, so the render thread's CPU time as it swaps is all its work for that frame (the GL
// context, the glyphs and textures, the drawing); the rest of the process's CPU time meanwhile is
// mostly the software rasteriser's threads, which draw at the swap.
struct FirstFrame {
    double create = 0, total = 0, uiCpu = 0, renderCpu = 0, otherCpu = 0;
};

std::pair<std::unique_ptr<QQuickWindow>, FirstFrame> firstFrame(QQmlEngine &engine, const char *qml,
                                                                const QVariantMap &properties) {
    FirstFrame frame;
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/HomeFrameBench.qml")));
    QElapsedTimer timer;
    timer.start();
    const double uiCpuBefore = threadCpuMs();
    const double processCpuBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
    frame.create = elapsedMs(timer);
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {nullptr, frame};
    }
    std::atomic<double> swappedAt{-1}, renderCpu{0}, processCpu{0};
    QEventLoop loop;
    QObject::connect(
        window.get(), &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (swappedAt.load() >= 0) return;
            renderCpu = threadCpuMs();
            processCpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
            swappedAt = elapsedMs(timer);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    window->show();
    loop.exec();
    frame.total = swappedAt;
    frame.uiCpu = threadCpuMs() - uiCpuBefore;
    frame.renderCpu = renderCpu;
    frame.otherCpu = processCpu - processCpuBefore - frame.uiCpu - frame.renderCpu;
    return {std::move(window), frame};
}

// One marker a page, for instruction counts that the machine's load does not move:
// valgrind --tool=callgrind --separate-threads=yes --toggle-collect='*markHomeListFrame*' (or
// markBareFrame, markHomeGridFrame, markHomeListCountingFrame).
__attribute__((noipa)) std::pair<std::unique_ptr<QQuickWindow>, FirstFrame>
markBareFrame(QQmlEngine &engine, const QVariantMap &properties) {
    return firstFrame(engine, kBarePage, properties);
}
__attribute__((noipa)) std::pair<std::unique_ptr<QQuickWindow>, FirstFrame>
markHomeListFrame(QQmlEngine &engine, const QVariantMap &properties) {
    return firstFrame(engine, kHomePage, properties);
}
__attribute__((noipa)) std::pair<std::unique_ptr<QQuickWindow>, FirstFrame>
markHomeListCountingFrame(QQmlEngine &engine, const QVariantMap &properties) {
    return firstFrame(engine, kHomePage, properties);
}
__attribute__((noipa)) std::pair<std::unique_ptr<QQuickWindow>, FirstFrame>
markHomeGridFrame(QQmlEngine &engine, const QVariantMap &properties) {
    return firstFrame(engine, kHomePage, properties);
}

// The lists as the bare page shows them: name, progress and the first open todos' titles.
QVariantList bareRows(const ListsController &lists, const TodoController &todos, int previews) {
    QHash<QString, int> done, total;
    QHash<QString, QStringList> titles;
    for (const Todo &todo : todos.todos()) {
        ++total[todo.categoryId];
        if (todo.status == TodoStatus::completed)
            ++done[todo.categoryId];
        else if (titles[todo.categoryId].size() < previews)
            titles[todo.categoryId].append(todo.title);
    }
    QVariantList rows;
    for (const TodoCategory &list : lists.categories())
        rows.append(QVariantMap{{"name", list.name},
                                {"progress",
                                 QStringLiteral("%1/%2").arg(done.value(list.id)).arg(total.value(list.id))},
                                {"previews", titles.value(list.id)}});
    return rows;
}

// Where the home page's first row (tile or card) lies in its window.
double firstRowTop(QQuickWindow *window, const QString &name) {
    QQuickItem *row = findItem(window->contentItem(), name);
    return row ? row->mapToScene(QPointF(0, 0)).y() : 0;
}

}  // namespace

int main(int argc, char **argv) {
    applySceneGraphSettings();  // as the app draws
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
    QVariantMap properties{{"settings", QVariant::fromValue(&settings)},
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
    const auto useList = [&] { settings.setHomeListsLayoutMode(HomeListsLayoutMode::list); };
    const auto useGrid = [&] {
        settings.setHomeListsLayoutMode(HomeListsLayoutMode::grid);
        settings.setHomeListsGridSize(HomeListsGridSize::large);
    };

    // The bare pages show the rows from where the home page's first row lies, with its grid's cells.
    double listTop = 0, gridTop = 0;
    int columns = 2, previews = 0;
    double cellHeight = 0;
    {
        useList();
        countAhead();
        auto list = firstFrame(engine, kHomePage, properties);
        listTop = firstRowTop(list.first.get(), QStringLiteral("list-") + lists.categories().first().id);
        useGrid();
        countAhead();
        auto grid = firstFrame(engine, kHomePage, properties);
        gridTop = firstRowTop(grid.first.get(), QStringLiteral("grid-") + lists.categories().first().id);
        const QObject *vm = findItem(grid.first->contentItem(), QStringLiteral("homePage"))
                                ->property("viewModel")
                                .value<QObject *>();
        columns = vm->property("gridColumns").toInt();
        previews = vm->property("previewLineCount").toInt();
        cellHeight = vm->property("gridTileHeight").toInt() + vm->property("gridSpacing").toInt();
    }
    const QVariantList rows = bareRows(lists, todos, previews);
    QVariantMap bareList = properties, bareGrid = properties;
    bareList.insert({{"rows", rows}, {"top", listTop}, {"grid", false}, {"columns", columns},
                     {"cellHeight", cellHeight}});
    bareGrid.insert({{"rows", rows}, {"top", gridTop}, {"grid", true}, {"columns", columns},
                     {"cellHeight", cellHeight}});

    // First frames, alternating so that all see the same machine; the first of each warms caches.
    // The page is also made with no count ahead (it counts on the UI thread, as after a change of
    // language or of the unlocked lists).
    QList<FirstFrame> bareListFrames, bareGridFrames, homeFrames, countingFrames, gridFrames;
    // Each page starts with the garbage of the pages before it collected and deleted, and the
    // window before it gone with its render thread, so that none pays for another's.
    const auto settle = [&] {
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto keep = [&](QList<FirstFrame> &into, auto made, int run) {
        made.first.reset();
        if (run > 0) into.append(made.second);
        settle();
    };
    for (int run = 0; run <= runs; ++run) {
        useList();
        settle();
        keep(bareListFrames, markBareFrame(engine, bareList), run);
        countAhead();
        keep(homeFrames, markHomeListFrame(engine, properties), run);
        keep(countingFrames, markHomeListCountingFrame(engine, properties), run);
        useGrid();
        keep(bareGridFrames, markBareFrame(engine, bareGrid), run);
        countAhead();
        keep(gridFrames, markHomeGridFrame(engine, properties), run);
        wait(10);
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
    useList();
    auto bare = firstFrame(engine, kBarePage, bareList);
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

    const auto of = [](const QList<FirstFrame> &frames, double FirstFrame::*field) {
        QList<double> values;
        for (const FirstFrame &f : frames) values.append(f.*field);
        return median(values);
    };
    const auto line = [&](const char *name, const QList<FirstFrame> &frames) {
        std::printf("%-26s create %6.2f ms  shown %6.2f ms  CPU: UI %6.2f ms, render %6.2f ms, other %6.2f ms\n",
                    name, of(frames, &FirstFrame::create), of(frames, &FirstFrame::total),
                    of(frames, &FirstFrame::uiCpu), of(frames, &FirstFrame::renderCpu),
                    of(frames, &FirstFrame::otherCpu));
    };
    std::printf("first frame shown (page made until its window's first frame is swapped), 10,000 todos in 100 lists, "
                "median of %d\n",
                runs);
    line("bare list page", bareListFrames);
    line("home page, list", homeFrames);
    line("home list, no count ahead", countingFrames);
    line("bare grid page", bareGridFrames);
    line("home page, grid large", gridFrames);
    // Ratios of medians of each run's ratio: a pair measured side by side sees the same machine.
    const auto ratio = [](const QList<FirstFrame> &home, const QList<FirstFrame> &bare, double FirstFrame::*field) {
        QList<double> values;
        for (qsizetype i = 0; i < home.size(); ++i) values.append(home.at(i).*field / bare.at(i).*field);
        return median(values);
    };
    const double list = ratio(homeFrames, bareListFrames, &FirstFrame::total);
    const double grid = ratio(gridFrames, bareGridFrames, &FirstFrame::total);
    std::printf("ratio to bare, shown: list x%.2f  grid x%.2f  list with no count ahead x%.2f\n", list, grid,
                ratio(countingFrames, bareListFrames, &FirstFrame::total));
    std::printf("ratio to bare, CPU: list UI x%.2f render x%.2f other x%.2f  grid UI x%.2f render x%.2f other x%.2f\n",
                ratio(homeFrames, bareListFrames, &FirstFrame::uiCpu),
                ratio(homeFrames, bareListFrames, &FirstFrame::renderCpu),
                ratio(homeFrames, bareListFrames, &FirstFrame::otherCpu),
                ratio(gridFrames, bareGridFrames, &FirstFrame::uiCpu),
                ratio(gridFrames, bareGridFrames, &FirstFrame::renderCpu),
                ratio(gridFrames, bareGridFrames, &FirstFrame::otherCpu));
    const auto goal = [&](double r) { return r <= 1.2 ? "met" : "missed"; };
    std::printf("goal first frame <= x1.2 the bare page's: list x%.2f %s, grid x%.2f %s\n", list, goal(list), grid,
                goal(grid));
    std::printf("count refresh (one todo completed, drawer open): home %.2f ms, bare %.2f ms, ratio x%.2f\n",
                homeRefresh, bareRefresh, homeRefresh / bareRefresh);
    std::printf("goal count refresh <= 16.7 ms: %s\n", homeRefresh <= 16.7 ? "met" : "missed");
    std::printf("figure tally: %.1f B of heap per todo\n", tallyBytesPerTodo);
    return 0;
}
