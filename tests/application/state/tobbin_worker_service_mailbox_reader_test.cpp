/*
 * Drives TobbinWorkersController against real files in a temporary directory, so that the mailbox
 * reader, the worker service and the layout under .tobbin are tried together. The test adds two
 * workers, writes their heartbeat and task files by hand, refreshes and compares the statuses. The
 * service and the controller share one fake clock, which decides how old a heartbeat looks.
 */
#include "application/state/tobbin_worker_service_mailbox_reader.h"
#include "application/state/tobbin_workers_controller.h"
#include "data/local/preference_store.h"
#include "platform/desktop_execution/tobbin_worker_service.h"
#include "support/test_support.h"
#include "platform/desktop_execution/tobbin_mailbox_protocol.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT leaves only this helper, and the test goes on. The file is closed on return, so
// the bytes are written out before a refresh reads them.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(WorkerStatusFromMailbox, RefreshReadsRealWorkspacesThroughTheWorkerService) {
    QTemporaryDir dir;
    auto clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    auto c = std::make_unique<TobbinWorkersController>(PreferenceStore::inMemory(), clock);
    c->setMailboxReader(
        std::make_shared<TobbinWorkerServiceMailboxReader>(std::make_shared<TobbinWorkerService>(clock)));
    const QString busy = dir.filePath("busy");
    const QString quiet = dir.filePath("quiet");
    ASSERT_TRUE(c->upsertTobbinWorker({.name = "Busy", .workspacePath = busy}));
    ASSERT_TRUE(c->upsertTobbinWorker({.name = "Quiet", .workspacePath = quiet}));
    const TobbinWorker busyWorker = c->tobbinWorkers()[0];
    const TobbinWorker quietWorker = c->tobbinWorkers()[1];

    const QString root = busy + "/.tobbin";
    const Instant beat = clock->nowUtc().addSeconds(-3);
    writeFile(root + "/worker." + busyWorker.id + ".heartbeat", beat.toIsoString().toLatin1());
    for (const QString id : {"1", "2"}) {
        writeFile(root + "/running/" + id + ".task",
                  TobbinMailboxProtocol::encodeMap({{"task_id", id}, {"worker_id", busyWorker.id}}).toUtf8());
    }
    // A waiting task beside two running ones: the status stays running and its count stays 2.
    writeFile(root + "/inbox/3.task", TobbinMailboxProtocol::encodeMap({{"task_id", "3"}}).toUtf8());
    // The quiet workspace holds a heartbeat of another worker only.
    writeFile(quiet + "/.tobbin/worker.someone_else.heartbeat", beat.toIsoString().toLatin1());
    // A heartbeat file without a worker id does not count for the quiet worker either.
    writeFile(quiet + "/.tobbin/worker.heartbeat", beat.toIsoString().toLatin1());

    runTask(c->refreshLocalWorkerStatuses());
    const auto busyStatus = c->statusForWorker(busyWorker);
    EXPECT_EQ(busyStatus.presence, TobbinWorkerPresence::onlineRunning);
    EXPECT_EQ(busyStatus.kind, TobbinWorkerStatusKind::running);
    EXPECT_EQ(busyStatus.count, 2);
    EXPECT_EQ(busyStatus.heartbeatAt, beat.toLocal());
    EXPECT_EQ(c->statusForWorker(quietWorker).kind, TobbinWorkerStatusKind::noHeartbeat);
    EXPECT_EQ(c->onlineLocalTobbinWorkers().size(), 1);

    // The heartbeat is now 3 + 20 = 23 seconds old, so the worker no longer shows as running
    // although its task files are still there.
    clock->advanceSeconds(20);
    runTask(c->refreshLocalWorkerStatuses());
    EXPECT_EQ(c->statusForWorker(busyWorker).kind, TobbinWorkerStatusKind::recentHeartbeat);
}
