#include "sample_todos.h"

#include "core/json/json_reader.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <benchmark/benchmark.h>

namespace {
constexpr int kTodoCount = 10000;

const QList<Todo> &sample() {
    static const QList<Todo> todos = makeSampleTodos(kTodoCount);
    return todos;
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
    o.insert("tobbinExecutionStatus", opt(t.tobbinExecutionStatus));
    o.insert("tobbinExecutionSummary", opt(t.tobbinExecutionSummary));
    o.insert("tobbinExecutionReport", opt(t.tobbinExecutionReport));
    o.insert("tobbinExecutionStartedAt", opt(t.tobbinExecutionStartedAt));
    o.insert("tobbinExecutionEndedAt", opt(t.tobbinExecutionEndedAt));
    QJsonArray runs;
    for (const auto &r : t.tobbinExecutionRuns) {
        runs.append(QJsonObject{{"conversationId", r.conversationId},
                                {"sessionId", r.sessionId},
                                {"status", r.status},
                                {"summary", r.summary},
                                {"finishedAt", r.finishedAt.toIsoString()},
                                {"logPath", opt(r.logPath)},
                                {"agentProvider", opt(r.agentProvider)}});
    }
    o.insert("tobbinExecutionRuns", runs);
    o.insert("tobbinTargetWorkerId", opt(t.tobbinTargetWorkerId));
    o.insert("tobbinTargetWorkerName", opt(t.tobbinTargetWorkerName));
    o.insert("tobbinTargetDeviceId", opt(t.tobbinTargetDeviceId));
    o.insert("tobbinTargetAgentProvider", opt(t.tobbinTargetAgentProvider));
    o.insert("tobbinTargetSystemPrompt", opt(t.tobbinTargetSystemPrompt));
    o.insert("tobbinQueuedAt", opt(t.tobbinQueuedAt));
    o.insert("tobbinQueueOrder", static_cast<qint64>(t.tobbinQueueOrder));
    o.insert("tobbinPaused", t.tobbinPaused);
    o.insert("tobbinInterruptRequestedAt", opt(t.tobbinInterruptRequestedAt));
    o.insert("tobbinInterruptStage", opt(t.tobbinInterruptStage));
    o.insert("tobbinInterruptResult", opt(t.tobbinInterruptResult));
    o.insert("tobbinResumeAvailable", t.tobbinResumeAvailable);
    o.insert("tobbinSteerRequestedAt", opt(t.tobbinSteerRequestedAt));
    o.insert("tobbinSteerNote", opt(t.tobbinSteerNote));
    QJsonArray subs;
    for (const auto &s : t.subtasks) subs.append(s.toJson());
    o.insert("subtasks", subs);
    o.insert("showNewBadge", t.showNewBadge);
    if (t.groupId) o.insert("groupId", *t.groupId);
    return o;
}

void BM_WriteTodos_Ours(benchmark::State &state) {
    const auto &todos = sample();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray out = encodeTodoList(todos);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// Baseline: serialising an already built QJsonDocument (the cheaper half of the Qt way).
void BM_WriteTodos_QJsonDocument(benchmark::State &state) {
    QJsonArray array;
    for (const Todo &t : sample()) array.append(qtTodo(t));
    const QJsonDocument doc(array);
    for (auto _ : state) {
        QByteArray out = doc.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(out);
    }
}

void BM_ReadTodos_Ours(benchmark::State &state) {
    const QByteArray bytes = encodeTodoList(sample());
    for (auto _ : state) {
        QList<Todo> todos = decodeTodoList(bytes);
        benchmark::DoNotOptimize(todos);
    }
}

// Baseline: parsing alone, before any field is read.
void BM_ReadTodos_QJsonDocument(benchmark::State &state) {
    const QByteArray bytes = encodeTodoList(sample());
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
}
}  // namespace

BENCHMARK(BM_WriteTodos_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTodos_QJsonDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTodos_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTodos_QJsonDocument)->Unit(benchmark::kMillisecond);
