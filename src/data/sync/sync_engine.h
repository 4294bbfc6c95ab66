#pragma once

#include "core/clock.h"
#include "data/sync/sync_gateway.h"
#include "core/app_error.h"
#include "domain/sync/local_sync_store.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

// Turns local changes into outbox operations and runs sync passes: push the outbox one operation
// per request, then pull what changed on the server since the cursor and merge it by the conflict
// rule. It knows no entity types; payloads are opaque.
//
// Passes must not overlap (the caller runs one at a time); queuing may happen during a pass.
class SyncEngine {
public:
    static constexpr int kPushBatchSize = 100;

    SyncEngine(std::shared_ptr<LocalSyncStore> store, std::shared_ptr<SyncGateway> gateway,
               std::shared_ptr<Clock> clock = Clock::system());

    // Stores a new version of the record (revision + 1) and queues an upsert for it, replacing any
    // pending operation of the same record.
    QCoro::Task<SyncRecord> queueUpsert(QString entityType, OrderedJsonObject payload, QString recordId);
    // Stores a tombstone of the todo and queues a delete for it.
    QCoro::Task<SyncRecord> queueDelete(QString todoId);

    QCoro::Task<> synchronize(QString userId, bool pushOutbox = true, bool resetCursor = false);

    // Describe the last pass; cleared when a pass starts.
    const std::optional<AppErrorCode> &lastQuotaError() const { return m_lastQuotaError; }
    // Also a change the server can never take (SyncRecordRejected), with no quota error.
    const std::optional<SyncRecordRef> &lastRejectedRecord() const { return m_lastRejectedRecord; }
    // Server rows of the last pull that could not be read and were skipped, by server id.
    const QStringList &lastUnreadableRows() const { return m_lastUnreadableRows; }

    // True once after the store lost an unreadable outbox or records list: queue every local entity
    // again (see LocalSyncStore::takeRequeueRequest).
    QCoro::Task<bool> takeRequeueRequest() { return m_store->takeRequeueRequest(); }

    LocalSyncStore &store() const { return *m_store; }

private:
    QCoro::Task<> enqueue(SyncRecord record, SyncOperationType type);
    QCoro::Task<QList<QString>> pushBatch(QList<SyncOperation> batch, QString userId);
    QCoro::Task<> pull(QString userId, bool resetCursor);

    std::shared_ptr<LocalSyncStore> m_store;
    std::shared_ptr<SyncGateway> m_gateway;
    std::shared_ptr<Clock> m_clock;
    std::optional<AppErrorCode> m_lastQuotaError;
    std::optional<SyncRecordRef> m_lastRejectedRecord;
    QStringList m_lastUnreadableRows;
};
