#include "sample_todos.h"

#include "application/state/todo_controller.h"
#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"

#include <QtCore/QEventLoop>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

namespace {

constexpr int kTodoCount = 10000;
constexpr int kListSize = 2000;

// 10,000 todos; every fifth belongs to the list "legacy_Target" (2,000 todos, a fifth of them
// completed), with importance colours spread over the variants.
QList<Todo> sampleWithTargetList() {
    QList<Todo> todos = makeSampleTodos(kTodoCount);
    for (int i = 0; i < todos.size(); ++i) {
        Todo &t = todos[i];
        t.backgroundColorId = i % 7 == 0 ? std::nullopt : std::optional<QString>(QString::number(i % 6));
        t.sortOrder = (i * 7919) % kTodoCount;
        if (i % 5 == 1) {
            t.categoryId = QStringLiteral("legacy_Target");
            t.categoryIds.clear();
        }
    }
    return todos;
}

QCoro::Task<> finishThenQuitLoop(QCoro::Task<> task, bool *done, QEventLoop *loop) {
    co_await task;
    *done = true;
    loop->quit();
}

void runUntilDone(QCoro::Task<> &&task) {
    bool done = false;
    QEventLoop loop;
    auto runner = finishThenQuitLoop(std::move(task), &done, &loop);
    if (!done) loop.exec();
}

// Completing (and reopening) one todo among 10,000: the edit and its change signal.
void BM_TodoController_CompleteOne(benchmark::State &state) {
    TodoController controller;
    controller.restore(sampleWithTargetList());
    const Todo target = controller.todos().at(kTodoCount / 2);
    int notifications = 0;
    QObject::connect(&controller, &TodoController::changed, [&] { ++notifications; });
    for (auto _ : state) controller.toggleCompleted(target);
    benchmark::DoNotOptimize(notifications);
}

// The same with what the app root does on the notification: hand the whole list to the todo store,
// which encodes it on its worker thread. Timed: the UI thread's part (untilSaved=0) and, separately,
// until the store's save has completed (untilSaved=1). The preferences live in memory here: their
// SQLite writer runs on a background thread of its own and its disk syncs are not what a frame waits for.
void BM_TodoController_CompleteOneAndSave(benchmark::State &state) {
    const bool untilWritten = state.range(0) != 0;
    auto preferences = PreferenceStore::inMemory();
    TodoLocalStore store(preferences);
    TodoController controller;
    controller.restore(sampleWithTargetList());
    const Todo target = controller.todos().at(kTodoCount / 2);
    std::optional<QCoro::Task<>> pendingSave;
    QObject::connect(&controller, &TodoController::changed,
                     [&] { pendingSave.emplace(store.save(controller.todos())); });
    for (auto _ : state) {
        controller.toggleCompleted(target);
        if (!untilWritten) state.PauseTiming();
        runUntilDone(std::move(*pendingSave));
        pendingSave.reset();
        if (!untilWritten) state.ResumeTiming();
    }
    preferences->flushBlocking();
}

// An edit that lands while an earlier save still holds the list: the controller's copy detaches.
void BM_TodoController_CompleteOneWhileSaving(benchmark::State &state) {
    TodoController controller;
    controller.restore(sampleWithTargetList());
    const Todo target = controller.todos().at(kTodoCount / 2);
    for (auto _ : state) {
        ChunkedTodos heldBySave = controller.todos();
        controller.toggleCompleted(target);
        state.PauseTiming();
        heldBySave = {};
        state.ResumeTiming();
    }
}

// The view of one list of 2,000 todos among 10,000: its open and completed todos in view order
// and its progress.
void BM_TodoController_ListView(benchmark::State &state) {
    TodoController controller;
    controller.restore(sampleWithTargetList());
    const TodoViewFilter filter{.categoryId = QStringLiteral("legacy_Target")};
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<Todo> open = controller.activeTodos(filter);
        const QList<Todo> done = controller.completedInList(filter);
        const TodoProgress progress = controller.listProgress(filter);
        shown = open.size() + done.size();
        benchmark::DoNotOptimize(progress);
    }
    if (shown != kListSize) state.SkipWithError("the list does not hold 2,000 todos");
}

}  // namespace

BENCHMARK(BM_TodoController_CompleteOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TodoController_CompleteOneAndSave)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("untilSaved")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TodoController_CompleteOneWhileSaving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TodoController_ListView)->Unit(benchmark::kMillisecond);
