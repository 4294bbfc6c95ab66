#include "heavy_store.h"

#include "core/clock.h"
#include "core/json/json_reader.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <malloc.h>

namespace {
// A heavy user's todos, made once per count.
const QList<Todo> &sample(int count) {
    static std::map<int, QList<Todo>> made;
    auto it = made.find(count);
    if (it == made.end())
        it = made.emplace(count, heavy::makeTodos(count, Instant::fromUtcFields(2026, 3, 1, 9))).first;
    return it->second;
}

QJsonValue opt(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue opt(const std::optional<Instant> &v) {
    return v ? QJsonValue(v->toIsoString()) : QJsonValue(QJsonValue::Null);
}

// The same stored form built the plain Qt way, as the baseline.
QJsonObject qtTodo(const Todo &t) {
    QJsonObject o;
    o.insert("id", t.id);
    o.insert("title", t.title);
    o.insert("note", opt(t.note));
    o.insert("estimatedPomodoros", t.estimatedPomodoros);
    o.insert("status", todoStatusName(t.status));
    o.insert("categoryId", t.categoryId);
    o.insert("categoryIds", QJsonArray::fromStringList(t.membershipCategoryIds()));
    o.insert("priority", todoPriorityName(t.priority));
    o.insert("isTobbinTask", t.isTobbinTask);
    o.insert("sortOrder", static_cast<qint64>(t.sortOrder));
    o.insert("createdAt", t.createdAt.toIsoString());
    o.insert("updatedAt", t.updatedAt.toIsoString());
    o.insert("firstCompletedAt", opt(t.firstCompletedAt));
    o.insert("archivedAt", opt(t.archivedAt));
    o.insert("deletedAt", opt(t.deletedAt));
    o.insert("backgroundColorId", opt(t.backgroundColorId));
    o.insert("plannedDate", opt(t.plannedDate));
    o.insert("reminderAt", opt(t.reminderAt));
    o.insert("tobbinExecutionStatus", opt(t.tobbinExecutionStatus()));
    o.insert("tobbinExecutionSummary", opt(t.tobbinExecutionSummary()));
    o.insert("tobbinExecutionReport", opt(t.tobbinExecutionReport()));
    o.insert("tobbinExecutionStartedAt", opt(t.tobbinExecutionStartedAt()));
    o.insert("tobbinExecutionEndedAt", opt(t.tobbinExecutionEndedAt()));
    QJsonArray runs;
    for (const auto &r : t.tobbinExecutionRuns()) {
        runs.append(QJsonObject{{"conversationId", r.conversationId},
                                {"sessionId", r.sessionId},
                                {"status", r.status},
                                {"summary", r.summary},
                                {"finishedAt", r.finishedAt.toIsoString()},
                                {"logPath", opt(r.logPath)},
                                {"agentProvider", opt(r.agentProvider)}});
    }
    o.insert("tobbinExecutionRuns", runs);
    o.insert("tobbinTargetWorkerId", opt(t.tobbinTargetWorkerId()));
    o.insert("tobbinTargetWorkerName", opt(t.tobbinTargetWorkerName()));
    o.insert("tobbinTargetDeviceId", opt(t.tobbinTargetDeviceId()));
    o.insert("tobbinTargetAgentProvider", opt(t.tobbinTargetAgentProvider()));
    o.insert("tobbinTargetSystemPrompt", opt(t.tobbinTargetSystemPrompt()));
    o.insert("tobbinQueuedAt", opt(t.tobbinQueuedAt()));
    o.insert("tobbinQueueOrder", static_cast<qint64>(t.tobbinQueueOrder()));
    o.insert("tobbinPaused", t.tobbinPaused());
    o.insert("tobbinInterruptRequestedAt", opt(t.tobbinInterruptRequestedAt()));
    o.insert("tobbinInterruptStage", opt(t.tobbinInterruptStage()));
    o.insert("tobbinInterruptResult", opt(t.tobbinInterruptResult()));
    o.insert("tobbinResumeAvailable", t.tobbinResumeAvailable());
    o.insert("tobbinSteerRequestedAt", opt(t.tobbinSteerRequestedAt()));
    o.insert("tobbinSteerNote", opt(t.tobbinSteerNote()));
    QJsonArray subs;
    for (const auto &s : t.subtasks) subs.append(s.toJson());
    o.insert("subtasks", subs);
    o.insert("showNewBadge", t.showNewBadge);
    if (t.groupId) o.insert("groupId", *t.groupId);
    return o;
}

// Ours and the baseline alternate within each iteration, so both see the same machine; the counters
// give each one's time and the ratio (goals: writing <= x0.1, reading into records <= x0.5).
void reportAgainstQt(benchmark::State &state, double oursSeconds, double qtSeconds) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursSeconds * 1e3 / n;
    state.counters["qt_ms"] = qtSeconds * 1e3 / n;
    state.counters["x_qt"] = qtSeconds > 0 ? oursSeconds / qtSeconds : 0;
}

double secondsOf(const std::function<void()> &work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The todos as the app holds them after reading the store the start-up bench's seeder writes: its
// text decoded, with the times the system clock gave it.
const QList<Todo> &seededStore(int count) {
    static std::map<int, QList<Todo>> made;
    auto it = made.find(count);
    if (it == made.end())
        it = made.emplace(count, decodeTodoList(encodeTodoList(heavy::makeTodos(count, Clock::system()->now())))).first;
    return it->second;
}

void writeAgainstQt(benchmark::State &state, const QList<Todo> &todos);

// Baseline: serialising an already built QJsonDocument (the cheaper half of the Qt way).
void BM_WriteTodos(benchmark::State &state) { writeAgainstQt(state, sample(static_cast<int>(state.range(0)))); }

// The same on the seeded store's text, read back as the app reads it.
void BM_WriteTodosSeededStore(benchmark::State &state) {
    writeAgainstQt(state, seededStore(static_cast<int>(state.range(0))));
}

void writeAgainstQt(benchmark::State &state, const QList<Todo> &todos) {
    QJsonArray array;
    for (const Todo &t : todos) array.append(qtTodo(t));
    const QJsonDocument doc(array);
    double ours = 0, qt = 0;
    qint64 bytes = 0;
    // Once each before timing: the first run of either faults its buffer's pages in.
    benchmark::DoNotOptimize(encodeTodoList(todos));
    benchmark::DoNotOptimize(doc.toJson(QJsonDocument::Compact));
    for (auto _ : state) {
        ours += secondsOf([&] {
            QByteArray out = encodeTodoList(todos);
            bytes = out.size();
            benchmark::DoNotOptimize(out);
        });
        qt += secondsOf([&] {
            QByteArray out = doc.toJson(QJsonDocument::Compact);
            benchmark::DoNotOptimize(out);
        });
    }
    reportAgainstQt(state, ours, qt);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// Baseline: parsing alone, before any field is read.
void BM_ReadTodos(benchmark::State &state) {
    const QByteArray bytes = encodeTodoList(sample(static_cast<int>(state.range(0))));
    double ours = 0, qt = 0;
    benchmark::DoNotOptimize(decodeTodoList(bytes));
    benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    // What the records hold on the heap, per todo: the load does not move it.
    {
        const auto inUse = [] {
            const struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd;  // small blocks and mapped ones
        };
        const size_t before = inUse();
        const QList<Todo> held = decodeTodoList(bytes);
        // The list's spare room is never touched, so it is not resident.
        const size_t spare = size_t(held.capacity() - held.size()) * sizeof(Todo);
        state.counters["heap_B_per_todo"] =
            static_cast<double>(inUse() - before - spare) / static_cast<double>(held.size());
    }
    for (auto _ : state) {
        ours += secondsOf([&] {
            QList<Todo> todos = decodeTodoList(bytes);
            benchmark::DoNotOptimize(todos);
        });
        qt += secondsOf([&] {
            QJsonDocument doc = QJsonDocument::fromJson(bytes);
            benchmark::DoNotOptimize(doc);
        });
    }
    reportAgainstQt(state, ours, qt);
}
}  // namespace

// A fixed number of rounds: left to itself the library runs a 50,000 list once, and one round under
// a loaded machine says little.
BENCHMARK(BM_WriteTodos)->Arg(10000)->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTodos)->Arg(50000)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTodosSeededStore)->Arg(10000)->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTodosSeededStore)->Arg(50000)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTodos)->Arg(10000)->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTodos)->Arg(50000)->Iterations(6)->Unit(benchmark::kMillisecond);
