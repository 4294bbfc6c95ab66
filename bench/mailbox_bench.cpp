#include "platform/desktop_execution/tobbin_conversation_index.h"
#include "platform/desktop_execution/tobbin_mailbox_protocol.h"
#include "platform/desktop_execution/tobbin_worker_service.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

// A busy workspace: 50 task files (inbox and running, root and two session mailboxes), heartbeats,
// 1,000 run logs of about 4 KB and a conversation file per todo. The mailbox work runs on pool
// threads while the calling (UI) thread keeps turning its event loop. "ui_stall_ms" is the longest
// gap between two turns of that loop during one call; the reference "inline_ms" is the call's wall
// time, which is how long the screen would freeze if the work ran on the UI thread.
// "stall_per_inline" is their ratio, "stall_per_frame" the stall against a 16.7 ms frame.

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

struct Workspace {
    QTemporaryDir dir;
    QString path = dir.path() + "/ws";

    Workspace() {
        const QString root = path + "/.tobbin";
        const QStringList mailboxes = {root, root + "/sessions/" + TobbinSessionMailbox::encodeSessionSegment("th-1"),
                                       root + "/sessions/" + TobbinSessionMailbox::encodeSessionSegment("th-2")};
        writeFile(root + "/worker.w1.heartbeat", Instant::fromMicrosUtc(0).toIsoString().toLatin1());
        for (int i = 0; i < 50; ++i) {
            const QString id = QString::number(1000 + i);
            const QString folder = i % 3 == 0 ? "running" : "inbox";
            writeFile(mailboxes[i % 3] + "/" + folder + "/" + id + ".task",
                      TobbinMailboxProtocol::encodeMap({{"task_id", id}, {"title", "Task " + id}, {"worker_id", "w1"}})
                          .toUtf8());
        }
        const QByteArray body = QByteArray(
            "{\"type\":\"prompt\",\"title\":\"Fix the build\",\"content\":\"Fix the build\\n\\nand the "
            "tests\",\"agent_provider\":\"codex\"}\n");
        for (int i = 0; i < 1000; ++i) {
            const QString id = QString::number(1000 + i % 50);
            QByteArray text = body;
            while (text.size() < 4000)
                text +=
                    "{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"working on it\"}}\n";
            writeFile(mailboxes[i % 3] + "/logs/" + id + "-" + QString::number(i) + ".log", text);
            TobbinConversationIndex::appendNow(
                path, id,
                TobbinExecutionRun{"c" + QString::number(i), "th-" + QString::number(i % 7), "completed", "done",
                                   Instant::fromMicrosUtc(i), QString("logs/x.log"), QString("codex")});
        }
    }
};

Workspace &workspace() {
    static Workspace w;
    return w;
}

// Runs the task to completion while timing the gaps between event-loop turns.
template <typename T>
void measure(benchmark::State &state, const std::function<QCoro::Task<T>()> &start) {
    double stall = 0, inlineMs = 0;
    for (auto _ : state) {
        QElapsedTimer wall, gap;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed());
            gap.restart();
        });
        wall.start();
        gap.start();
        tick.start();
        auto task = start();
        longest = std::max(longest, gap.nsecsElapsed());  // the call itself, until it hands over
        gap.restart();
        QCoro::waitFor(std::move(task));
        tick.stop();
        inlineMs += wall.nsecsElapsed() / 1e6;
        stall += longest / 1e6;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ui_stall_ms"] = stall / n;
    state.counters["inline_ms"] = inlineMs / n;
    state.counters["stall_per_inline"] = stall / inlineMs;
    state.counters["stall_per_frame"] = stall / n / 16.7;
}

void BM_MailboxPollRead(benchmark::State &state) {
    const TobbinWorkerService service;
    const QString ws = workspace().path;
    measure<TobbinMailboxSnapshot>(state, [&]() -> QCoro::Task<TobbinMailboxSnapshot> {
        co_await service.readOutstandingExecutions(ws);
        co_await service.readRunningTaskIdsHeldByLiveWorkers(ws);
        co_await service.consumeResults(ws, TobbinAgentProvider::codex, QString("w1"));
        co_return co_await service.readMailboxSnapshot(ws, QString("w1"));
    });
}
BENCHMARK(BM_MailboxPollRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorkerLogSessions1000(benchmark::State &state) {
    const TobbinWorkerService service;
    const QString ws = workspace().path;
    measure<QList<TobbinWorkerLogSession>>(
        state, [&] { return service.listWorkerLogSessions(ws, TobbinAgentProvider::codex, QString()); });
}
BENCHMARK(BM_WorkerLogSessions1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
