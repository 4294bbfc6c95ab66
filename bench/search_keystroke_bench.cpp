#include "heavy_store.h"

#include "application/state/lists_controller.h"
#include "application/state/todo_controller.h"
#include "data/local/preference_store.h"
#include "features/todos/lists/todo_search_model.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <ctime>
#include <memory>

// One keystroke in the global search over a heavy user's todos, on the English user's store
// (store:0) and on the Chinese user's (store:1): typing "report" a letter at a time, then "报告",
// then deleting back to nothing; on the Chinese store two characters common in its titles, then
// deleting them, each keystroke's UI-thread work until the
// results model holds its rows. Against one frame (16.7 ms, "x_frame") and against the least a
// keystroke must do, measured alternately in the same run ("x_ref"): lower-case every title and
// test it for the query. Before the first key the event loop runs, as it does while the page
// opens and the user starts typing; its longest turn is printed too ("idle_turn_ms"). The worst
// keystroke's UI-thread CPU time ("worst_cpu_ms") moves less with the machine's load than its
// wall time.

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename Todos>
QStringList keystrokes(heavy::Store store, const Todos &todos) {
    QStringList out;
    if (store == heavy::Store::chinese) {
        const QStringList typed = heavy::chineseQuery(todos);
        return {typed[0], typed[0] + typed[1], typed[0], QString()};
    }
    const QString typed = QStringLiteral("report");
    for (int i = 1; i <= typed.size(); ++i) out.append(typed.left(i));
    for (int i = typed.size() - 1; i >= 0; --i) out.append(typed.left(i));
    out << QStringLiteral("报") << QStringLiteral("报告") << QStringLiteral("报") << QString();
    return out;
}

void BM_SearchKeystroke(benchmark::State &state) {
    const int count = int(state.range(0));
    const auto store = static_cast<heavy::Store>(state.range(1));
    auto lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    lists->replaceCategoriesForAccountSwitch(heavy::makeLists(store));
    TodoController todos;
    todos.restore(heavy::makeTodos(count, todos.now(), store));
    QStringList titles;
    for (const Todo &t : todos.todos()) titles.append(t.title);
    TodoSearchModel search;
    search.setTodos(&todos);
    search.setLists(lists.get());
    const QStringList keys = keystrokes(store, todos.todos());
    double total = 0, reference = 0, worst = 0, worstCpu = 0, idleTurn = 0;
    qsizetype matched = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 100; ++turn) {
            QElapsedTimer timer;
            timer.start();
            QCoreApplication::processEvents();
            idleTurn = std::max(idleTurn, timer.nsecsElapsed() / 1e6);
        }
        for (const QString &key : keys) {
            QElapsedTimer timer;
            timer.start();
            const QString needle = key.trimmed().toLower();
            qsizetype hits = 0;
            for (const QString &title : std::as_const(titles)) hits += title.toLower().contains(needle);
            benchmark::DoNotOptimize(hits);
            reference += timer.nsecsElapsed() / 1e6;
            timer.restart();
            const double cpuBefore = threadCpuMs();
            search.setQuery(key);
            const double ms = timer.nsecsElapsed() / 1e6;
            worstCpu = std::max(worstCpu, threadCpuMs() - cpuBefore);
            total += ms;
            worst = std::max(worst, ms);
            matched += search.count();
        }
    }
    benchmark::DoNotOptimize(matched);
    const double strokes = double(state.iterations()) * double(keys.size());
    state.counters["ms"] = total / strokes;
    state.counters["worst_ms"] = worst;
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["x_frame"] = worst / 16.7;
    state.counters["x_ref"] = total / reference;
    state.counters["idle_turn_ms"] = idleTurn;
}
BENCHMARK(BM_SearchKeystroke)
    ->ArgsProduct({{10000, 50000}, {int(heavy::Store::english), int(heavy::Store::chinese)}})
    ->ArgNames({"todos", "store"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
