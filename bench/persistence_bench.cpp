#include "data/local/cold_archived_todo_store.h"
#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"
#include "sample_todos.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

// Stores of a full-size list: the archive holds up to 20,000 todos and is written whole; the live
// list is saved whole after every change. Encoding, decoding and file work run on background
// threads: "ui_ms" is the time until the call hands its work over, and the CPU column is all the
// work done on the calling (UI) thread, the resumption included. The wall time on a machine whose
// fresh memory pages are slow to fault in is mostly that, not the stores' own work.

namespace {

template <typename T>
T await(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
}
void await(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }

void BM_ColdArchiveSave20k(benchmark::State &state) {
    QTemporaryDir dir;
    ColdArchivedTodoStore store(dir.path());
    const QList<Todo> todos = makeSampleTodos(20000);
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer ui;
        ui.start();
        auto task = store.save(QStringLiteral("user"), todos);
        uiMs += ui.nsecsElapsed() / 1e6;
        await(std::move(task));
    }
    state.counters["ui_ms"] = benchmark::Counter(uiMs / state.iterations());
}
BENCHMARK(BM_ColdArchiveSave20k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColdArchiveLoad20k(benchmark::State &state) {
    QTemporaryDir dir;
    ColdArchivedTodoStore store(dir.path());
    await(store.save(QStringLiteral("user"), makeSampleTodos(20000)));
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer ui;
        ui.start();
        auto task = store.load(QStringLiteral("user"));
        uiMs += ui.nsecsElapsed() / 1e6;
        QList<Todo> loaded = await(std::move(task));
        state.PauseTiming();  // freeing the list is the caller's business
        if (loaded.size() != 20000) state.SkipWithError("archive did not read back");
        loaded = {};
        state.ResumeTiming();
    }
    state.counters["ui_ms"] = benchmark::Counter(uiMs / state.iterations());
}
BENCHMARK(BM_ColdArchiveLoad20k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Through a real SQLite file; the wall time includes waiting for the background writer.
void BM_TodoLocalStoreSave10k(benchmark::State &state) {
    QTemporaryDir dir;
    auto preferences = PreferenceStore::openSqlite(dir.filePath(QStringLiteral("preferences.sqlite")));
    TodoLocalStore store(preferences);
    const QList<Todo> todos = makeSampleTodos(10000);
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer ui;
        ui.start();
        auto task = store.save(todos);
        uiMs += ui.nsecsElapsed() / 1e6;
        await(std::move(task));
    }
    state.counters["ui_ms"] = benchmark::Counter(uiMs / state.iterations());
}
BENCHMARK(BM_TodoLocalStoreSave10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
