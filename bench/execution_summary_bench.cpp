#include "domain/tobbin/tobbin_execution_summary.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {
// A Cursor Agent run of about `bytes` UTF-8 bytes: the prompt line, rounds of a message and a
// tool call that reads a file, and the final result that joins every message without a
// separator (the hardest case for removing repeats).
QString cursorLog(qsizetype bytes) {
    const QString fileText = QString(QStringLiteral("line of source code \\\"quoted\\\" ")).repeated(24);
    QString log =
        QStringLiteral(
            R"({"type":"prompt","title":"Refactor","content":"Refactor the parser","agent_provider":"cursorAgent"})") +
        u'\n';
    log += QStringLiteral(R"({"type":"system","subtype":"init","session_id":"bench-1","model":"auto"})") + u'\n';
    QString joined;
    for (int round = 0; log.size() < bytes; ++round) {
        const QString message =
            QStringLiteral("Step %1: reading parser_%1.cpp and updating the call sites.").arg(round);
        joined += message;
        log +=
            QStringLiteral(
                R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"%1"}]},"session_id":"bench-1"})")
                .arg(message) +
            u'\n';
        log +=
            QStringLiteral(
                R"({"type":"tool_call","subtype":"completed","call_id":"c%1","tool_call":{"readToolCall":{"args":{"path":"parser_%1.cpp"},"result":{"success":{"content":"%2"}}}},"session_id":"bench-1"})")
                .arg(round)
                .arg(fileText) +
            u'\n';
    }
    log +=
        QStringLiteral(R"({"type":"result","subtype":"success","is_error":false,"result":"%1","session_id":"bench-1"})")
            .arg(joined) +
        u'\n';
    return log;
}

// This thread's CPU time: on a shared machine wall time mostly measures the neighbours.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double bestMs(const QString &log, int runs) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpuMs();
        const TobbinRunOutcome outcome =
            TobbinExecutionSummary::summarizeRun(log, QStringLiteral("failed"), QString(), std::nullopt);
        benchmark::DoNotOptimize(outcome);
        best = std::min(best, threadCpuMs() - start);
    }
    return best;
}

// Summarising a consumed result reads the whole log; time should grow in step with its size.
void BM_ExecutionSummary_5MBvs50MB(benchmark::State &state) {
    const QString small = cursorLog(5 * 1000 * 1000);
    const QString large = cursorLog(50 * 1000 * 1000);
    double smallMs = 0;
    double largeMs = 0;
    for (auto _ : state) {
        smallMs = bestMs(small, 3);
        largeMs = bestMs(large, 3);
    }
    state.counters["ms_5MB"] = smallMs;
    state.counters["ms_50MB"] = largeMs;
    state.counters["ratio_50_to_5"] = largeMs / smallMs;  // linear growth: about 10, at most 12
}
BENCHMARK(BM_ExecutionSummary_5MBvs50MB)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
