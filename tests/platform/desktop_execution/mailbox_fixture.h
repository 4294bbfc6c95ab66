#pragma once

#include "core/clock.h"
#include "platform/desktop_execution/tobbin_mailbox_protocol.h"
#include "platform/desktop_execution/tobbin_worker_service.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A real workspace folder in a temporary directory, a fixed clock and a worker service over both.
class MailboxFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ws = dir.path() + "/workspace";
    QString root = ws + "/.tobbin";
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    TobbinWorkerService service{clock};

    static void write(const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool exists(const QString &path) { return QFileInfo::exists(path); }
    static QStringList entries(const QString &folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A heartbeat file of the worker (shared when no id) stamped `age` seconds ago.
    void beat(const std::optional<QString> &workerId, std::int64_t ageSeconds) {
        const QString name =
            workerId ? TobbinWorkerService::workerHeartbeatFileName(*workerId) : QString("worker.heartbeat");
        const Instant at = clock->nowUtc().addSeconds(-ageSeconds);
        write(root + "/" + name, at.toIsoString().toLatin1());
    }
    // A task file for `taskId` in the folder ("inbox" or "running") of the mailbox at `mailboxPath`.
    static void task(const QString &mailboxPath, const QString &folder, const QString &taskId,
                     const std::optional<QString> &workerId = std::nullopt) {
        QList<std::pair<QString, QString>> entries{{"version", "1"}, {"task_id", taskId}, {"title", "T" + taskId}};
        if (workerId) entries.append({"worker_id", *workerId});
        write(mailboxPath + "/" + folder + "/" + taskId + ".task", TobbinMailboxProtocol::encodeMap(entries).toUtf8());
    }
    QString sessionMailbox(const QString &sessionId) const {
        return root + "/sessions/" + TobbinSessionMailbox::encodeSessionSegment(sessionId);
    }
};
