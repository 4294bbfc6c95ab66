#pragma once

#include "core/clock.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/tobbin/tobbin_worker_presence.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;
class ReadySignal;
class TobbinWorkerMailboxReader;

// Named arguments of TobbinWorkersController::upsertTobbinWorker.
struct TobbinWorkerEdit {
    TobbinAgentProvider agentProvider = TobbinAgentProvider::cursorAgent;
    bool clearWorkspacePath = false;
    bool enabled = true;
    std::optional<QString> id;  // none or blank adds a worker
    QString name;
    QString systemPrompt;
    std::optional<QString> workspacePath;  // none or blank keeps the stored path
};

// The supervisor's workers with their live status. One instance for the whole run.
//
// The workers are stored whole under one key and read at construction (the store is in memory
// already), so there is nothing to wait for. Every change ends with `changed()`; the
// root and the screens follow `tobbinWorkersChanged` and `tobbinWorkerStatusChanged`.
//
// Validation failures of edits do not throw: the operation answers false, leaves the name of an
// AppErrorCode in lastErrorKey() and notifies.
class TobbinWorkersController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(QString lastErrorKey READ lastErrorKeyText NOTIFY lastErrorKeyChanged)
    Q_PROPERTY(bool checkingTobbinStatus READ checkingTobbinStatus NOTIFY checkingTobbinStatusChanged)

public:
    struct Keys {
        static const QString tobbinWorkers, tobbinWorkspacePath, tobbinAgentProvider;
    };

    // The store may be null: the workers then start empty and nothing is written.
    explicit TobbinWorkersController(std::shared_ptr<PreferenceStore> store,
                                     std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);
    ~TobbinWorkersController() override;

    // ---- services ----------------------------------------------------------------------------------
    // Reads the local workers' mailboxes for refreshLocalWorkerStatuses().
    void setMailboxReader(std::shared_ptr<TobbinWorkerMailboxReader> reader) { m_mailboxReader = std::move(reader); }
    // This installation's device id, which a worker saved here without a home device takes.
    void setDeviceIdProvider(std::function<QCoro::Task<QString>()> provider) {
        m_deviceIdProvider = std::move(provider);
    }
    // The bound on each worker's mailbox read during a status refresh (2 s).
    void setWorkerStatusProbeTimeout(std::chrono::milliseconds timeout) { m_probeTimeout = timeout; }
    std::chrono::milliseconds workerStatusProbeTimeout() const { return m_probeTimeout; }

    // ---- workers -------------------------------------------------------------------------------------
    const QList<TobbinWorker> &tobbinWorkers() const { return m_workers; }
    const QList<TobbinWorkerPresenceRecord> &tobbinWorkerPresenceRecords() const { return m_presenceRecords; }
    const std::optional<Instant> &tobbinWorkerPresenceFetchedAt() const { return m_presenceFetchedAt; }

    // False with "workerNameEmptyOrTooLong", "workerPromptTooLong" or "workerNameDuplicate".
    bool upsertTobbinWorker(const TobbinWorkerEdit &edit);
    bool deleteTobbinWorker(const QString &id);
    std::optional<TobbinWorker> tobbinWorkerById(const QString &id) const;
    void replaceTobbinWorkers(const QList<TobbinWorker> &workers);
    void replaceTobbinWorkersForAccountSwitch(const QList<TobbinWorker> &workers);
    QList<TobbinWorker> enabledTobbinWorkers() const;
    QList<TobbinWorker> availableTobbinWorkers() const;
    QList<TobbinWorker> localRunnableTobbinWorkers() const;
    QList<TobbinWorker> onlineLocalTobbinWorkers() const;
    bool hasConfiguredTobbinWorker() const { return !m_workers.isEmpty(); }
    // Equal ignoring updatedAt.
    static bool tobbinWorkersEqual(const QList<TobbinWorker> &a, const QList<TobbinWorker> &b);

    // ---- live status ---------------------------------------------------------------------------------
    TobbinWorkerStatusDescription statusForWorker(const TobbinWorker &worker) const;
    bool isTobbinWorkerOnline(const TobbinWorker &worker) const { return statusForWorker(worker).isOnline(*m_clock); }
    void updateTobbinWorkerSnapshot(const QString &workerId, const TobbinMailboxSnapshot &snapshot);
    void updateTobbinWorkerUnavailable(const QString &workerId);
    void updateTobbinWorkerPresenceRecords(const QList<TobbinWorkerPresenceRecord> &records,
                                           const std::optional<Instant> &fetchedAt);
    // Probes each local runnable worker's mailbox in turn, each bounded by the probe timeout.
    // Never fails.
    QCoro::Task<> refreshLocalWorkerStatuses();
    bool checkingTobbinStatus() const { return m_checkingTobbinStatus; }
    const std::optional<QString> &checkingTobbinWorkerId() const { return m_checkingTobbinWorkerId; }
    void setCheckingTobbinStatus(bool checking, const std::optional<QString> &workerId = std::nullopt);

    // The last validation failure (an AppErrorCode name); none after a successful edit.
    const std::optional<QString> &lastErrorKey() const { return m_lastErrorKey; }
    QString lastErrorKeyText() const { return m_lastErrorKey.value_or(QString()); }

signals:
    // Any change at all, after the signals of what moved.
    void changed();
    void lastErrorKeyChanged();
    void checkingTobbinStatusChanged();
    // The workers moved; their live status has a signal of its own.
    void tobbinWorkersChanged();
    void tobbinWorkerStatusChanged();
    // A local edit of the workers (not one that came from sync), for the root to queue for sync.
    void tobbinWorkersEdited();

private:
    QList<TobbinWorker> loadTobbinWorkers(PreferenceStore &store);
    void persistTobbinWorkers(bool queueSync);
    void setLastErrorKey(std::optional<QString> key);
    QCoro::Task<> fillHomeDevice(QString workerId);
    static QCoro::Task<> probeWorker(QPointer<TobbinWorkersController> self,
                                     std::shared_ptr<TobbinWorkerMailboxReader> reader, TobbinWorker worker,
                                     std::shared_ptr<ReadySignal> done, std::shared_ptr<bool> timedOut);

    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<TobbinWorkerMailboxReader> m_mailboxReader;
    std::function<QCoro::Task<QString>()> m_deviceIdProvider;
    std::chrono::milliseconds m_probeTimeout{2000};

    QList<TobbinWorker> m_workers;
    QList<TobbinWorkerPresenceRecord> m_presenceRecords;
    std::optional<Instant> m_presenceFetchedAt;
    QHash<QString, TobbinWorkerStatusDescription> m_workerStatus;
    QHash<QString, QStringList> m_passedOverLogged;  // by worker: the folders the log has named
    bool m_checkingTobbinStatus = false;
    std::optional<QString> m_checkingTobbinWorkerId;
    std::optional<QString> m_lastErrorKey;
};
