#include "data/local/cold_archived_todo_store.h"
#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

// Stores of a full-size list: the archive holds up to 20,000 todos and is written whole; the live
// list is saved whole after every change. "ui_ms" is the part that runs on the calling (UI) thread:
// the time until the call hands its work to a background writer.

namespace {

QList<Todo> makeTodos(int count) {
    QList<Todo> out;
    out.reserve(count);
    const Instant base = Instant::fromLocalFields(2025, 1, 2, 3, 4, 5, 123456);
    for (int i = 0; i < count; ++i) {
        Todo t;
        t.id = QString::number(1736000000000000LL + i);
        t.title = QStringLiteral("Completed todo number %1 · 已完成的待办").arg(i);
        t.note = QStringLiteral("A note of a few words that spans\ntwo lines.");
        t.status = TodoStatus::completed;
        t.categoryIds = {kDefaultCategoryId};
        t.sortOrder = i;
        t.createdAt = base.addSeconds(i);
        t.updatedAt = base.addSeconds(i + 3600);
        t.firstCompletedAt = t.updatedAt;
        t.archivedAt = t.updatedAt.addSeconds(7 * 86400);
        t.backgroundColorId = QStringLiteral("2");
        t.subtasks = {TodoSubtask{t.id + QStringLiteral("_0"), QStringLiteral("First step"), true},
                      TodoSubtask{t.id + QStringLiteral("_1"), QStringLiteral("Second step"), true}};
        out.append(t);
    }
    return out;
}

template <typename T>
T await(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
}
void await(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }

void BM_ColdArchiveSave20k(benchmark::State &state) {
    QTemporaryDir dir;
    ColdArchivedTodoStore store(dir.path());
    const QList<Todo> todos = makeTodos(20000);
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
    await(store.save(QStringLiteral("user"), makeTodos(20000)));
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer ui;
        ui.start();
        auto task = store.load(QStringLiteral("user"));
        uiMs += ui.nsecsElapsed() / 1e6;
        const QList<Todo> loaded = await(std::move(task));
        if (loaded.size() != 20000) state.SkipWithError("archive did not read back");
    }
    state.counters["ui_ms"] = benchmark::Counter(uiMs / state.iterations());
}
BENCHMARK(BM_ColdArchiveLoad20k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Through a real SQLite file; the wall time includes waiting for the background writer.
void BM_TodoLocalStoreSave10k(benchmark::State &state) {
    QTemporaryDir dir;
    auto preferences = PreferenceStore::openSqlite(dir.filePath(QStringLiteral("preferences.sqlite")));
    TodoLocalStore store(preferences);
    const QList<Todo> todos = makeTodos(10000);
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

namespace {
void BM_ProbeEncode10k(benchmark::State &state) {
    const QList<Todo> todos = makeTodos(10000);
    for (auto _ : state) benchmark::DoNotOptimize(encodeTodoList(todos));
}
BENCHMARK(BM_ProbeEncode10k)->Unit(benchmark::kMillisecond);
void BM_ProbeMake10k(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(makeTodos(10000));
}
BENCHMARK(BM_ProbeMake10k)->Unit(benchmark::kMillisecond);
}

namespace {
void BM_ProbeParts(benchmark::State &state) {
    QTemporaryDir dir;
    auto preferences = PreferenceStore::openSqlite(dir.filePath(QStringLiteral("preferences.sqlite")));
    const QList<Todo> todos = makeTodos(10000);
    double a = 0, b = 0, c = 0;
    for (auto _ : state) {
        QElapsedTimer t; t.start();
        QByteArray bytes = encodeTodoList(todos);
        a += t.nsecsElapsed() / 1e6; t.restart();
        QString s = QString::fromUtf8(bytes);
        b += t.nsecsElapsed() / 1e6; t.restart();
        preferences->setString(QStringLiteral("todos.v1"), s);
        c += t.nsecsElapsed() / 1e6;
        preferences->flushBlocking();
    }
    state.counters["encode"] = a / state.iterations();
    state.counters["utf16"] = b / state.iterations();
    state.counters["set"] = c / state.iterations();
    state.counters["bytes"] = encodeTodoList(todos).size();
}
BENCHMARK(BM_ProbeParts)->Unit(benchmark::kMillisecond)->UseRealTime();
}
#include "core/json/json_reader.h"
namespace {
void BM_ProbeArchiveEncode20k(benchmark::State &state) {
    const QList<Todo> todos = makeTodos(20000);
    for (auto _ : state) benchmark::DoNotOptimize(ColdArchivedTodoStore::encodeFile(QStringLiteral("u"), Instant::fromMicrosUtc(0), todos));
    state.counters["bytes"] = ColdArchivedTodoStore::encodeFile(QStringLiteral("u"), Instant::fromMicrosUtc(0), todos).size();
}
BENCHMARK(BM_ProbeArchiveEncode20k)->Unit(benchmark::kMillisecond);
void BM_ProbeArchiveDecode20k(benchmark::State &state) {
    const QByteArray bytes = ColdArchivedTodoStore::encodeFile(QStringLiteral("u"), Instant::fromMicrosUtc(0), makeTodos(20000));
    for (auto _ : state) {
        auto doc = JsonDocument::parse(bytes);
        QList<Todo> out;
        for (const JsonValue v : doc->root().toObject().value("todos")->toArray()) out.append(Todo::fromJson(v.toObject()));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ProbeArchiveDecode20k)->Unit(benchmark::kMillisecond);
}
