#pragma once

#include "core/clock.h"
#include "domain/sync/local_sync_store.h"

#include <QtCore/QString>
#include <memory>

class PreferenceStore;

// The sync state in the preference store, under "sync.outbox.v1", "sync.records.v1" and
// "sync.cursor.v1". Every operation reads or writes the store, and each runs to its end without
// suspending, so two read-modify-write sequences never interleave. The decoded lists are kept only
// while the stored text is the very text they came from (same shared buffer), so a value written
// by anyone else is always decoded afresh.
//
// A stored value that cannot be read does not block sync: its text is kept aside under the same key
// followed by ".unreadable." and the UTC time, and the store starts over without it. For the outbox
// or the records list a requeue request is raised (takeRequeueRequest), kept under
// "sync.requeue.v1" until taken; losing the records list also drops the cursor so the next pull
// rebuilds them from the server.
class SharedPreferencesSyncStore final : public LocalSyncStore {
public:
    static inline const QString kOutboxKey = QStringLiteral("sync.outbox.v1");
    static inline const QString kRecordsKey = QStringLiteral("sync.records.v1");
    static inline const QString kCursorKey = QStringLiteral("sync.cursor.v1");
    static inline const QString kRequeueKey = QStringLiteral("sync.requeue.v1");

    // Throws StateError when no preference store is given.
    static std::shared_ptr<SharedPreferencesSyncStore> create(std::shared_ptr<PreferenceStore> prefs,
                                                              std::shared_ptr<Clock> clock = Clock::system());

    SharedPreferencesSyncStore(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<Clock> clock);

    QCoro::Task<QList<SyncOperation>> readOutbox() override;
    QCoro::Task<> saveOutbox(QList<SyncOperation> operations) override;
    QCoro::Task<> updateOutbox(OutboxEdit edit) override;
    QCoro::Task<QList<SyncRecord>> readRecords() override;
    QCoro::Task<> saveRecord(SyncRecord record) override;
    QCoro::Task<> updateRecords(RecordsEdit edit) override;
    QCoro::Task<std::optional<Instant>> readCursor() override;
    QCoro::Task<> saveCursor(Instant cursor) override;
    QCoro::Task<> replaceSnapshot(std::optional<Instant> cursor, QList<SyncOperation> outbox,
                                  QList<SyncRecord> records) override;
    QCoro::Task<bool> takeRequeueRequest() override;

    // The synchronous steps behind the tasks above.
    QList<SyncOperation> outboxNow();
    QList<SyncRecord> recordsNow();
    std::optional<Instant> cursorNow();
    void writeOutbox(const QList<SyncOperation> &operations);
    void writeRecords(const QList<SyncRecord> &records);

private:
    template <typename T>
    struct Decoded {
        QString text;  // holds the stored buffer, so its address cannot be reused meanwhile
        QList<T> list;
        bool matches(const QString &stored) const {
            return !text.isNull() && stored.constData() == text.constData() && stored.size() == text.size();
        }
    };

    void setAside(const QString &key, const QString &text, const QString &reason);

    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<Clock> m_clock;
    Decoded<SyncOperation> m_outbox;
    Decoded<SyncRecord> m_records;
};
