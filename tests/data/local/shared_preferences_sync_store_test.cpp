/*
 * Drives SharedPreferencesSyncStore through its outbox, records and cursor, and looks at the same
 * PreferenceStore directly to see what was written or to plant values the sync store did not
 * write. Reads go back to the preferences each time, so planted text shows up in the next read.
 * Text that cannot be parsed moves to a time-stamped key, reads as empty and leaves a requeue
 * request that can be taken once. The last test repeats the round trip over a SQLite file.
 */
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "core/app_error.h"
#include "support/debug_log_catcher.h"
#include "support/test_support.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The last argument is in microseconds: 42000 gives the .042 seen in the stored cursor text.
const Instant t0 = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42000);

// Entity type, time and payload shape are fixed, so two records differ only by id and revision and
// whole lists can be compared with ==.
SyncRecord rec(const QString &id, std::int64_t revision) {
    return SyncRecord{QStringLiteral("todo"), id, revision, t0, std::nullopt, QJsonObject{{QStringLiteral("id"), id}}};
}

// Each test gets a fresh fixture. The order of the members matters: store is built from prefs and
// clock, so both must be declared before it. Tests keep hold of both to write behind the store's
// back and to move its time.
class SyncStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<PreferenceStore> prefs = PreferenceStore::inMemory();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0);
    std::shared_ptr<SharedPreferencesSyncStore> store = SharedPreferencesSyncStore::create(prefs, clock);
};
}  // namespace

TEST_F(SyncStoreTest, FreshStoreIsEmptyAndSaveRecordReplacesInPlace) {
    EXPECT_TRUE(runTask(store->readOutbox()).isEmpty());
    EXPECT_TRUE(runTask(store->readRecords()).isEmpty());
    EXPECT_FALSE(runTask(store->readCursor()).has_value());
    // A missing preference store is refused at creation, not at the first read or write.
    EXPECT_THROW(SharedPreferencesSyncStore::create(nullptr), StateError);

    runTask(store->saveRecord(rec(QStringLiteral("a"), 1)));
    runTask(store->saveRecord(rec(QStringLiteral("b"), 1)));
    // Saving "a" again must overwrite its slot and not append: a1, b1 becomes a2, b1, so the size
    // stays 2 and "a" stays first.
    runTask(store->saveRecord(rec(QStringLiteral("a"), 2)));
    const auto records = runTask(store->readRecords());
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].recordId, QStringLiteral("a"));
    EXPECT_EQ(records[0].revision, 2);
    EXPECT_EQ(records[1].recordId, QStringLiteral("b"));

    // An empty outbox is stored as an empty array; the key is not removed, unlike an absent
    // cursor.
    runTask(store->saveOutbox({}));
    EXPECT_EQ(prefs->getString(SharedPreferencesSyncStore::kOutboxKey), QStringLiteral("[]"));

    // A value written to the preference store by anyone else is what the next read sees.
    prefs->setString(SharedPreferencesSyncStore::kRecordsKey,
                     QString::fromUtf8(encodeSyncRecords({rec(QStringLiteral("z"), 9)})));
    EXPECT_EQ(runTask(store->readRecords()), QList<SyncRecord>{rec(QStringLiteral("z"), 9)});
}

TEST_F(SyncStoreTest, ReplaceSnapshotWritesAllAndAbsentCursorRemovesKey) {
    // Saved first so that the snapshot below, which carries no cursor, has a key to remove.
    runTask(store->saveCursor(t0));
    EXPECT_EQ(prefs->getString(SharedPreferencesSyncStore::kCursorKey), QStringLiteral("2025-03-07T09:05:03.042Z"));
    const SyncRecord r = rec(QStringLiteral("x"), 3);
    const SyncOperation op{SyncOperation::idFor(r), SyncOperationType::upsert, r, t0};
    runTask(store->replaceSnapshot(std::nullopt, {op}, {r}));
    EXPECT_FALSE(prefs->containsKey(SharedPreferencesSyncStore::kCursorKey));
    EXPECT_FALSE(runTask(store->readCursor()).has_value());
    EXPECT_EQ(runTask(store->readOutbox()), QList<SyncOperation>{op});
    EXPECT_EQ(runTask(store->readRecords()), QList<SyncRecord>{r});
}

TEST_F(SyncStoreTest, UnreadableValuesAreKeptAsideAndRaiseOneRequeueRequest) {
    runTask(store->saveCursor(t0));
    // The array is never closed, so this is not valid JSON. The outbox value below is valid JSON
    // but an object where a list is needed; both count as unreadable.
    prefs->setString(SharedPreferencesSyncStore::kRecordsKey, QStringLiteral("[{\"entityType\":1}"));
    prefs->setString(SharedPreferencesSyncStore::kOutboxKey, QStringLiteral("{}"));
    // Moves the time from 09:05:03.042 to 09:05:08.042, so the suffix checked below proves that
    // the key carries the time of the failed read and not the cursor's value, t0.
    clock->advanceSeconds(5);

    DebugLogCatcher log;
    EXPECT_TRUE(runTask(store->readRecords()).isEmpty());
    EXPECT_TRUE(runTask(store->readOutbox()).isEmpty());
    // One warning for each of the two keys.
    EXPECT_EQ(log.warnings(QStringLiteral("quillmere.sync")).filter(QStringLiteral("could not be read")).size(), 2);
    const QString suffix = QStringLiteral(".unreadable.2025-03-07T09:05:08.042Z");
    EXPECT_EQ(prefs->getString(SharedPreferencesSyncStore::kRecordsKey + suffix),
              QStringLiteral("[{\"entityType\":1}"));
    EXPECT_EQ(prefs->getString(SharedPreferencesSyncStore::kOutboxKey + suffix), QStringLiteral("{}"));
    // Records are rebuilt from a full pull: the cursor is dropped with them.
    EXPECT_FALSE(runTask(store->readCursor()).has_value());
    // Two unreadable values were met, yet they add up to a single request, and taking it clears
    // it: the second call returns false.
    EXPECT_TRUE(runTask(store->takeRequeueRequest()));
    EXPECT_FALSE(runTask(store->takeRequeueRequest()));

    // The store works on from empty values.
    runTask(store->saveRecord(rec(QStringLiteral("a"), 1)));
    EXPECT_EQ(runTask(store->readRecords()).size(), 1);

    // An unreadable cursor alone only means a full pull.
    prefs->setString(SharedPreferencesSyncStore::kCursorKey, QStringLiteral("yesterday"));
    // Text that is not a time reads as no cursor, and unlike bad records or a bad outbox it raises
    // no requeue request.
    EXPECT_FALSE(runTask(store->readCursor()).has_value());
    EXPECT_FALSE(runTask(store->takeRequeueRequest()));
}

TEST(SyncStorePersistence, SurvivesReopeningTheSqliteFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
    const SyncRecord r = rec(QStringLiteral("x"), 2);
    {
        auto prefs = PreferenceStore::openSqlite(path);
        auto store = SharedPreferencesSyncStore::create(prefs);
        runTask(store->saveRecord(r));
        runTask(store->saveCursor(t0));
        // Waits for the queued writes to reach the file; the block then lets go of both stores, so
        // the reads below come from a newly opened file.
        prefs->flushBlocking();
    }
    auto store = SharedPreferencesSyncStore::create(PreferenceStore::openSqlite(path));
    EXPECT_EQ(runTask(store->readRecords()), QList<SyncRecord>{r});
    EXPECT_EQ(runTask(store->readCursor()), t0);
}
