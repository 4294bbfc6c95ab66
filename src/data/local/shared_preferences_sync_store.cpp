/*
 * Turns the outbox, the records list and the cursor into text values of one preference store and
 * back. Reads fetch the text, reuse the list decoded earlier if it is still the same text, and
 * otherwise decode it. Text that fails to decode goes through setAside and the caller gets an
 * empty result. The tasks are thin wrappers that finish once the store has taken the value in
 * memory, so a caller that needs it on disk must still flush the store.
 */
#include "data/local/shared_preferences_sync_store.h"

#include "core/log_categories.h"
#include "data/local/preference_store.h"
#include "core/app_error.h"

std::shared_ptr<SharedPreferencesSyncStore> SharedPreferencesSyncStore::create(std::shared_ptr<PreferenceStore> prefs,
                                                                               std::shared_ptr<Clock> clock) {
    if (!prefs) throw StateError(QStringLiteral("No preference store is available for the sync state."));
    return std::make_shared<SharedPreferencesSyncStore>(std::move(prefs), std::move(clock));
}

// A null clock is replaced by the system clock here, but a null store is refused only in create().
SharedPreferencesSyncStore::SharedPreferencesSyncStore(std::shared_ptr<PreferenceStore> prefs,
                                                       std::shared_ptr<Clock> clock)
    : m_prefs(std::move(prefs)), m_clock(clock ? std::move(clock) : Clock::system()) {}

// The copy is written before the original is removed, so the text stays under at least one key if
// the writes stop between the two.
void SharedPreferencesSyncStore::setAside(const QString &key, const QString &text, const QString &reason) {
    const QString asideKey = key + QStringLiteral(".unreadable.") + m_clock->nowUtc().toIsoString();
    m_prefs->setString(asideKey, text);
    m_prefs->remove(key);
    // An unreadable cursor raises no requeue request: with the key gone, cursorNow() returns none
    // from then on, until a new cursor is saved.
    if (key != kCursorKey) {
        m_prefs->setBool(kRequeueKey, true);
        // Without the records the cursor would skip everything they held.
        if (key == kRecordsKey) m_prefs->remove(kCursorKey);
    }
    qCWarning(lcSync).noquote() << "Sync state" << key << "could not be read and was kept as" << asideKey << ":"
                                << reason;
}

QList<SyncOperation> SharedPreferencesSyncStore::outboxNow() {
    const auto text = m_prefs->getString(kOutboxKey);
    if (!text) return {};
    if (m_outbox.matches(*text)) return m_outbox.list;
    try {
        // Decoding runs before the assignment, so when it throws, m_outbox keeps its former pair,
        // whose text no longer matches the store.
        m_outbox = {*text, decodeSyncOperations(text->toUtf8())};
        return m_outbox.list;
    } catch (const QuillmereException &e) {
        setAside(kOutboxKey, *text, e.message());
        return {};
    }
}

QList<SyncRecord> SharedPreferencesSyncStore::recordsNow() {
    const auto text = m_prefs->getString(kRecordsKey);
    if (!text) return {};
    if (m_records.matches(*text)) return m_records.list;
    try {
        m_records = {*text, decodeSyncRecords(text->toUtf8())};
        return m_records.list;
    } catch (const QuillmereException &e) {
        setAside(kRecordsKey, *text, e.message());
        return {};
    }
}

std::optional<Instant> SharedPreferencesSyncStore::cursorNow() {
    const auto text = m_prefs->getString(kCursorKey);
    if (!text) return std::nullopt;
    if (auto parsed = Instant::tryParse(*text)) return parsed;
    setAside(kCursorKey, *text, QStringLiteral("not an ISO-8601 time"));
    return std::nullopt;
}

void SharedPreferencesSyncStore::writeOutbox(const QList<SyncOperation> &operations) {
    // The string kept here is the one handed to the store, so both share a buffer and the next
    // outboxNow() returns this list without decoding.
    m_outbox = {QString::fromUtf8(encodeSyncOperations(operations)), operations};
    m_prefs->setString(kOutboxKey, m_outbox.text);
}

void SharedPreferencesSyncStore::writeRecords(const QList<SyncRecord> &records) {
    m_records = {QString::fromUtf8(encodeSyncRecords(records)), records};
    m_prefs->setString(kRecordsKey, m_records.text);
}

QCoro::Task<QList<SyncOperation>> SharedPreferencesSyncStore::readOutbox() { co_return outboxNow(); }

QCoro::Task<> SharedPreferencesSyncStore::saveOutbox(QList<SyncOperation> operations) {
    writeOutbox(operations);
    co_return;
}

QCoro::Task<> SharedPreferencesSyncStore::updateOutbox(OutboxEdit edit) {
    // If the stored outbox was unreadable, the edit starts from an empty list. An edit that throws
    // leaves the stored outbox unwritten.
    writeOutbox(edit(outboxNow()));
    co_return;
}

QCoro::Task<QList<SyncRecord>> SharedPreferencesSyncStore::readRecords() { co_return recordsNow(); }

QCoro::Task<> SharedPreferencesSyncStore::saveRecord(SyncRecord record) {
    QList<SyncRecord> records = recordsNow();
    const QString key = record.key();
    // A record with the same key is replaced where it stands, keeping the list's order; a new key
    // goes to the end.
    auto it = std::find_if(records.begin(), records.end(), [&](const SyncRecord &r) { return r.key() == key; });
    if (it != records.end())
        *it = std::move(record);
    else
        records.append(std::move(record));
    writeRecords(records);
    co_return;
}

QCoro::Task<> SharedPreferencesSyncStore::updateRecords(RecordsEdit edit) {
    writeRecords(edit(recordsNow()));
    co_return;
}

QCoro::Task<std::optional<Instant>> SharedPreferencesSyncStore::readCursor() { co_return cursorNow(); }

QCoro::Task<> SharedPreferencesSyncStore::saveCursor(Instant cursor) {
    m_prefs->setString(kCursorKey, cursor.toIsoString());
    co_return;
}

QCoro::Task<> SharedPreferencesSyncStore::replaceSnapshot(std::optional<Instant> cursor, QList<SyncOperation> outbox,
                                                          QList<SyncRecord> records) {
    // The cursor goes last because writes reach the disk in order: a crash in between can leave
    // the old cursor beside new records, which repeats work, rather than a new cursor beside old
    // records, which would skip changes.
    writeRecords(records);
    writeOutbox(outbox);
    if (cursor)
        m_prefs->setString(kCursorKey, cursor->toIsoString());
    else
        m_prefs->remove(kCursorKey);
    co_return;
}

QCoro::Task<bool> SharedPreferencesSyncStore::takeRequeueRequest() {
    // An absent flag, or a value of another type, counts as no request. Removing the flag makes
    // the next call return false unless setAside has raised it again.
    const bool requested = m_prefs->getBool(kRequeueKey).value_or(false);
    if (requested) m_prefs->remove(kRequeueKey);
    co_return requested;
}
