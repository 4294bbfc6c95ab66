/*
 * Keeps local changes in a record list and an outbox and reconciles both with the server. Queuing
 * writes the record first, then its outbox operation. A pass pushes the outbox in batches, removes
 * what was handled and only then pulls, merging page after page into the record list. Both lists
 * are changed through store callbacks that edit the list handed to them, so a pass does not write
 * back a copy it read before a network call.
 */
#include "data/sync/sync_engine.h"

#include "core/log_categories.h"
#include "data/sync/sync_error_mapper.h"
#include "domain/sync/change_stamp.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace {
qsizetype indexOfKey(const QList<SyncRecord> &records, const QString &key) {
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].key() == key) return i;
    return -1;
}
}  // namespace

SyncEngine::SyncEngine(std::shared_ptr<LocalSyncStore> store, std::shared_ptr<SyncGateway> gateway,
                       std::shared_ptr<Clock> clock)
    : m_store(std::move(store)), m_gateway(std::move(gateway)), m_clock(clock ? std::move(clock) : Clock::system()) {}

QCoro::Task<SyncRecord> SyncEngine::queueUpsert(QString entityType, OrderedJsonObject payload, QString recordId) {
    const Instant now = m_clock->nowUtc();
    const QString key = syncRecordKey(entityType, recordId);
    std::optional<Instant> payloadTime;
    const QJsonValue stamp = payload.value(QLatin1String("updatedAt"));
    if (stamp.isString() && !stamp.toString().isEmpty())
        if (auto parsed = Instant::tryParse(stamp.toString()); parsed && sync_time::isStorable(*parsed))
            payloadTime = parsed->toUtc();  // a time no server can store would block the push for good

    // Filled inside the callback, where the stored version is known, then reused for the outbox.
    // It starts blank, so the deletion time of a stored tombstone is not carried over and an
    // upsert revives the record.
    SyncRecord record;
    co_await m_store->updateRecords([&](QList<SyncRecord> records) {
        const qsizetype at = indexOfKey(records, key);
        const SyncRecord *stored = at >= 0 ? &records[at] : nullptr;
        record.entityType = entityType;
        record.recordId = recordId;
        record.revision = stored ? stored->revision + 1 : 1;
        // The payload's time wins, then the stored one, then the clock. Stored revision 4 without
        // a usable "updatedAt" becomes revision 5 under its old time.
        record.updatedAt = payloadTime ? *payloadTime : (stored ? stored->updatedAt : now);
        record.payload = payload;
        if (at >= 0)
            records[at] = record;
        else
            records.append(record);
        return records;
    });
    co_await enqueue(record, SyncOperationType::upsert);
    co_return record;
}

QCoro::Task<SyncRecord> SyncEngine::queueDelete(QString todoId) {
    const Instant now = m_clock->nowUtc();
    const QString key = syncRecordKey(QStringLiteral("todo"), todoId);
    SyncRecord record;
    co_await m_store->updateRecords([&](QList<SyncRecord> records) {
        const qsizetype at = indexOfKey(records, key);
        const SyncRecord *stored = at >= 0 ? &records[at] : nullptr;
        record.entityType = QStringLiteral("todo");
        record.recordId = todoId;
        record.revision = stored ? stored->revision + 1 : 1;
        record.updatedAt = changeStamp(now, stored ? std::optional(stored->updatedAt) : std::nullopt);
        record.deletedAt = now;
        record.payload = stored && !stored->payload.isEmpty()
                             ? stored->payload
                             : OrderedJsonObject(QJsonObject{{QStringLiteral("id"), todoId}});
        if (at >= 0)
            records[at] = record;
        else
            records.append(record);
        return records;
    });
    co_await enqueue(record, SyncOperationType::remove);
    co_return record;
}

QCoro::Task<> SyncEngine::enqueue(SyncRecord record, SyncOperationType type) {
    SyncOperation op{SyncOperation::idFor(record), type, record, m_clock->nowUtc()};
    const QString key = record.key();
    co_await m_store->updateOutbox([&](QList<SyncOperation> outbox) {
        // Leaves one operation per record, placed last: an edit followed by a delete before the
        // next push sends only the delete.
        outbox.removeIf([&](const SyncOperation &o) { return o.record.key() == key; });
        outbox.append(op);
        return outbox;
    });
}

QCoro::Task<> SyncEngine::synchronize(QString userId, bool pushOutbox, bool resetCursor) {
    m_lastQuotaError.reset();
    m_lastRejectedRecord.reset();

    if (pushOutbox) {
        while (true) {
            const QList<SyncOperation> outbox = co_await m_store->readOutbox();
            if (outbox.isEmpty()) break;
            const QList<QString> handled = co_await pushBatch(outbox.mid(0, kPushBatchSize), userId);
            const QSet<QString> done(handled.begin(), handled.end());
            qsizetype left = 0;
            co_await m_store->updateOutbox([&](QList<SyncOperation> ops) {
                // Removing by id from the current outbox keeps operations queued under other ids
                // during the push. They count in left too, so the loop goes round again for them.
                ops.removeIf([&](const SyncOperation &o) { return done.contains(o.id); });
                left = ops.size();
                return ops;
            });
            if (left == 0 || m_lastQuotaError == AppErrorCode::storageQuotaExceeded) break;
            // An outbox that stops shrinking would loop forever.
            if (handled.isEmpty()) break;
        }
    }

    co_await pull(userId, resetCursor);
}

QCoro::Task<QList<QString>> SyncEngine::pushBatch(QList<SyncOperation> batch, QString userId) {
    QList<QString> handled;
    for (const SyncOperation &op : batch) {
        std::exception_ptr failure;
        bool refused = false;
        QList<SyncOperation> single;
        single.append(op);
        try {
            co_await m_gateway->push(single, userId);
        } catch (const SyncRecordRejected &) {
            failure = std::current_exception();
            refused = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            handled.append(op.id);
            continue;
        }
        const auto code = sync_error_mapper::syncQuotaErrorCode(failure);
        // An error that is neither a quota code nor a rejection, such as a lost connection, ends
        // the pass before the pull. The ids handled so far are not returned, so this batch stays
        // queued and is pushed again.
        if (!code && !refused) std::rethrow_exception(failure);
        if (code) m_lastQuotaError = code;
        // Stops before the id is added, so this operation and those after it stay queued, while
        // the pull still runs. Any other refusal, such as a title that is too long, is recorded
        // below and leaves the outbox.
        if (code == AppErrorCode::storageQuotaExceeded) break;
        if (!code)
            qCWarning(lcSync).noquote() << "Sync dropped a change the server cannot take:"
                                        << sync_error_mapper::errorText(failure);
        m_lastRejectedRecord = SyncRecordRef{op.record.entityType, op.record.recordId};
        handled.append(op.id);
    }
    co_return handled;
}

QCoro::Task<> SyncEngine::pull(QString userId, bool resetCursor) {
    std::optional<Instant> start;
    if (!resetCursor) start = co_await m_store->readCursor();
    std::optional<QString> after;
    // The position to save, while start is the position to ask for. It is written only after the
    // last page, so a pull that fails midway begins again from the old cursor.
    std::optional<Instant> cursor = start;
    m_lastUnreadableRows.clear();
    while (true) {
        SyncPullResult page = co_await m_gateway->pull(start, userId, after);
        m_lastUnreadableRows += page.unreadableRows;
        if (!page.records.isEmpty()) {
            co_await m_store->updateRecords([&](QList<SyncRecord> records) {
                QHash<QString, qsizetype> index;
                index.reserve(records.size() + page.records.size());
                // Positions stay valid because records are only replaced or appended. New keys are
                // indexed as well, so a record listed twice in one page is merged instead of
                // stored twice.
                for (qsizetype i = 0; i < records.size(); ++i) index.insert(records[i].key(), i);
                for (const SyncRecord &pulled : page.records) {
                    const QString key = pulled.key();
                    const auto it = index.constFind(key);
                    if (it != index.cend()) {
                        records[*it] = SyncConflictResolver::resolve(records[*it], pulled);
                    } else {
                        index.insert(key, records.size());
                        records.append(pulled);
                    }
                }
                return records;
            });
        }
        if (page.cursor) cursor = page.cursor;
        if (!page.hasMore || !page.cursor) break;
        // Either part may advance. If a page ends at time T, row "a", and the next at T, row "b",
        // only the row moved and paging goes on; T and "a" again, or T without a row id, ends it.
        const bool timeMoved = !start || !page.cursor->isAtSameMomentAs(*start);
        const bool rowMoved = page.cursorRowId && page.cursorRowId != after;
        if (!timeMoved && !rowMoved) break;  // the cursor stopped moving
        start = page.cursor;
        after = page.cursorRowId;
    }
    // No cursor yet (nothing pulled on a first pass) stays none: the next pull starts from the top.
    if (cursor) co_await m_store->saveCursor(*cursor);
}
