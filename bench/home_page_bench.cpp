#include "offline_http.h"
#include "sample_todos.h"

#include "application/state/models/todo_category_list_model.h"
#include "application/state/recently_updated_groups.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "data/local/preference_store.h"
#include "data/remote/tobbin_mutterings_remote_store.h"
#include "features/todos/home/home_list_model.h"
#include "features/todos/home/home_page_view_model.h"

#include <QtCore/QElapsedTimer>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>
#include <memory>

// The home page's UI-thread work with 10,000 todos in 100 lists: building its figures and list
// models (the first frame) and one todo change (the drawer's counts, the supervisor card, the
// tiles' progress and the grid previews follow). Each reports its time against the 16.7 ms of one
// frame ("x_frame") and against the naive way measured in the same run, a controller query per
// figure ("x_naive", below 1 is faster).

namespace {

struct HomeFixture {
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists;
    std::unique_ptr<TodoController> todos;

    HomeFixture() {
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
        lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
        for (int i = 0; i < 100; ++i) lists->saveCategory("list_alt", QStringLiteral("List %1").arg(i), "");
        QList<Todo> sample = makeSampleTodos(10000);
        for (int i = 0; i < sample.size(); ++i) {
            sample[i].categoryId = lists->categories().at(i % 100).id;
            sample[i].categoryIds.clear();
        }
        todos = std::make_unique<TodoController>();
        todos->restore(sample);
        HomePageViewModel::setDefaultMutteringsStore(
            std::make_shared<TobbinMutteringsRemoteStore>(std::make_shared<OfflineHttp>()));
    }
};

// One controller query per figure, the way the figures would be taken one by one.
double naiveFiguresMs(const HomeFixture &f) {
    QElapsedTimer timer;
    timer.start();
    QSet<QString> named;
    for (const TodoCategory &list : f.lists->categories()) named.insert(list.id);
    benchmark::DoNotOptimize(f.todos->listProgress({.isTobbinTask = true}));
    benchmark::DoNotOptimize(f.todos->listProgress({.onlyToday = true}));
    benchmark::DoNotOptimize(f.todos->listProgress({.minImportance = 5}));
    benchmark::DoNotOptimize(f.todos->listProgress({.orphanOutsideCategoryIds = named}));
    benchmark::DoNotOptimize(f.todos->activeTodos({.isTobbinTask = true}));
    benchmark::DoNotOptimize(f.todos->recentlyUpdatedGroups(std::chrono::hours(2)).activeRemaining());
    return timer.nsecsElapsed() / 1e6;
}

// What the home page builds over the controllers: its view model and the tiles' models.
struct HomeModels {
    HomePageViewModel vm;
    TodoCategoryListModel lists;
    HomeListModel cards;

    HomeModels(const HomeFixture &f, int previewCount) {
        vm.setSettings(f.settings.get());
        vm.setLists(f.lists.get());
        vm.setTodos(f.todos.get());
        vm.setWindowWidth(1200);
        lists.setLists(f.lists.get());
        lists.setTodos(f.todos.get());
        lists.setSection(QStringLiteral("expanded"));
        cards.setLists(&lists);
        cards.setTodos(f.todos.get());
        cards.setPreviewCount(previewCount);
    }
};

void report(benchmark::State &state, double totalMs, double naiveMs) {
    const double perIteration = totalMs / double(state.iterations());
    state.counters["ms"] = perIteration;
    state.counters["x_frame"] = perIteration / 16.7;
    state.counters["x_naive"] = perIteration / naiveMs;
}

void BM_HomeFirstFrame(benchmark::State &state) {
    HomeFixture f;
    const double naive = naiveFiguresMs(f);
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        HomeModels home(f, 5);
        benchmark::DoNotOptimize(home.vm.tobbinOpenCount());
        total += timer.nsecsElapsed() / 1e6;
    }
    report(state, total, naive);
}
BENCHMARK(BM_HomeFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HomeCountRefreshAfterOneChange(benchmark::State &state) {
    HomeFixture f;
    const double naive = naiveFiguresMs(f);
    HomeModels home(f, 2);
    const QString id = f.todos->todos().at(4321).id;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        f.todos->toggleCompleted(id);  // every listener of the change runs here
        benchmark::DoNotOptimize(home.vm.todayOpenCount());
        total += timer.nsecsElapsed() / 1e6;
    }
    report(state, total, naive);
}
BENCHMARK(BM_HomeCountRefreshAfterOneChange)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
