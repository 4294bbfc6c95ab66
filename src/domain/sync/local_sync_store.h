#pragma once

#include "core/instant.h"
#include "domain/sync/sync_record.h"

#include <QtCore/QList>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

// The local sync state: the outbox, the last known version of every record and the pull cursor.
//
// The update* operations are read-modify-write sequences that no other change of the same value
// can interleave with, so an operation queued while a sync pass rewrites the outbox is neither lost
// nor duplicated.
class LocalSyncStore {
public:
    using OutboxEdit = std::function<QList<SyncOperation>(QList<SyncOperation>)>;
    using RecordsEdit = std::function<QList<SyncRecord>(QList<SyncRecord>)>;

    virtual ~LocalSyncStore() = default;

    virtual QCoro::Task<QList<SyncOperation>> readOutbox() = 0;
    virtual QCoro::Task<> saveOutbox(QList<SyncOperation> operations) = 0;
    virtual QCoro::Task<> updateOutbox(OutboxEdit edit) = 0;

    virtual QCoro::Task<QList<SyncRecord>> readRecords() = 0;
    // Replaces the record with the same key in its place, or appends it.
    virtual QCoro::Task<> saveRecord(SyncRecord record) = 0;
    virtual QCoro::Task<> updateRecords(RecordsEdit edit) = 0;

    virtual QCoro::Task<std::optional<Instant>> readCursor() = 0;
    virtual QCoro::Task<> saveCursor(Instant cursor) = 0;

    // Writes the records, then the outbox, then the cursor (none removes it). Used when the signed-in
    // account changes; it must not overlap a sync pass.
    virtual QCoro::Task<> replaceSnapshot(std::optional<Instant> cursor, QList<SyncOperation> outbox,
                                          QList<SyncRecord> records) = 0;

    // True once after the store found a stored outbox or records list it could not read and started
    // over without it: the owner of the local data must then queue every local entity again, or
    // changes that were only in the lost value never reach the server. Reading it clears it.
    virtual QCoro::Task<bool> takeRequeueRequest() = 0;
};
