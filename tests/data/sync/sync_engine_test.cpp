/*
 * Tests SyncEngine's queue, push and pull logic without a network, and the mapper that recognises
 * quota errors by their text. Changes queued through the engine land in an in-memory store's
 * records and outbox. A synchronize pass hands the outbox to a scripted gateway, then pulls pages
 * and merges them into the same store. Tests script the gateway through its two callbacks and then
 * read its call lists, the store and the engine's last-error fields.
 */
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_error_mapper.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace sync_engine_test {

namespace {
const Instant t0 = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42000);

// A backend whose answers each test scripts.
class FakeGateway : public SyncGateway {
public:
    std::function<void(const SyncOperation &)> onPush;  // may throw to refuse
    std::function<SyncPullResult(std::optional<Instant>, std::optional<QString>)> onPull;
    QList<QString> pushed;
    struct PullCall {
        std::optional<Instant> since;
        std::optional<QString> after;
    };
    QList<PullCall> pulls;

    // The expectation of a single operation pins down how the engine calls: one push per change,
    // so a refusal can be tied to one record.
    QCoro::Task<> push(QList<SyncOperation> operations, QString userId) override {
        EXPECT_EQ(operations.size(), 1);
        EXPECT_EQ(userId, QStringLiteral("user1"));
        for (const SyncOperation &op : operations) {
            // The callback runs before the id is recorded. If it throws, the operation does not
            // appear in pushed, so that list holds accepted changes only.
            if (onPush) onPush(op);
            pushed.append(op.id);
        }
        co_return;
    }
    QCoro::Task<SyncPullResult> pull(std::optional<Instant> since, QString, std::optional<QString> after) override {
        pulls.append({since, after});
        if (onPull) co_return onPull(since, after);
        // Without a script the pull returns an empty last page and keeps the given start, so push
        // tests end after one pull.
        co_return SyncPullResult{{}, since.value_or(t0), false, std::nullopt};
    }
};

class SyncEngineTest : public ::testing::Test {
protected:
    std::shared_ptr<PreferenceStore> prefs = PreferenceStore::inMemory();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0);
    std::shared_ptr<SharedPreferencesSyncStore> store = SharedPreferencesSyncStore::create(prefs, clock);
    std::shared_ptr<FakeGateway> gateway = std::make_shared<FakeGateway>();
    // Declared last because its initialiser uses the store, gateway and clock above.
    SyncEngine engine{store, gateway, clock};

    QList<SyncOperation> outbox() { return runTask(store->readOutbox()); }
    QList<SyncRecord> records() { return runTask(store->readRecords()); }
    // With no payload given there is no updatedAt either, so the record's time comes from the
    // stored record or the clock.
    SyncRecord upsert(const QString &id, QJsonObject payload = {}) {
        return runTask(engine.queueUpsert(QStringLiteral("todo"), payload, id));
    }
    void sync(bool push = true, bool reset = false) {
        runTask(engine.synchronize(QStringLiteral("user1"), push, reset));
    }
};

// A record as it would arrive from the server; a deletion time makes it a tombstone.
SyncRecord remote(const QString &id, std::int64_t revision, Instant updated, std::optional<Instant> deleted = {}) {
    return SyncRecord{QStringLiteral("todo"), id, revision, updated, deleted, QJsonObject{{QStringLiteral("id"), id}}};
}
}  // namespace

TEST_F(SyncEngineTest, QueuingBumpsRevisionsAndKeepsOneOperationPerRecord) {
    const SyncRecord first = upsert(QStringLiteral("a"));
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(first.updatedAt, t0);  // no stored record and no payload time: now
    upsert(QStringLiteral("b"));
    clock->advanceSeconds(10);
    const SyncRecord second = upsert(QStringLiteral("a"), {{QStringLiteral("note"), QStringLiteral("x")}});
    EXPECT_EQ(second.revision, 2);
    EXPECT_EQ(second.updatedAt, t0);  // no payload time: the stored one

    const auto ops = outbox();
    ASSERT_EQ(ops.size(), 2);  // re-queued keys move to the end
    EXPECT_EQ(ops[0].id, QStringLiteral("todo:b:1"));
    EXPECT_EQ(ops[1].id, QStringLiteral("todo:a:2"));
    // The operation carries the time of queuing, ten seconds on, although the record it holds
    // keeps t0 as its own time.
    EXPECT_EQ(ops[1].createdAt, t0.addSeconds(10));

    // A payload time is used, local text read as local time and kept in UTC; a bad one is ignored.
    const SyncRecord timed =
        upsert(QStringLiteral("a"), {{QStringLiteral("updatedAt"), QStringLiteral("2025-03-07T18:00:00.000123")}});
    // 18:00 local becomes 10:00 UTC, so this expects a local zone eight hours ahead of UTC. The
    // last digits, 000123, must survive as 123 microseconds.
    EXPECT_EQ(timed.updatedAt, Instant::fromUtcFields(2025, 3, 7, 10, 0, 0, 123));
    EXPECT_TRUE(timed.updatedAt.isUtc());
    const SyncRecord untimed = upsert(QStringLiteral("a"), {{QStringLiteral("updatedAt"), QStringLiteral("soon")}});
    EXPECT_EQ(untimed.updatedAt, timed.updatedAt);
    // Four upserts of "a" give revision 4: the unusable time is ignored, but the change itself
    // still counts.
    EXPECT_EQ(untimed.revision, 4);
    EXPECT_EQ(records().size(), 2);
}

TEST_F(SyncEngineTest, DeletesMakeTombstonesThatAnUpsertRevives) {
    // Deleting a record the store has never held still makes a tombstone, with a payload of just
    // the id, so that the deletion can reach other devices.
    const SyncRecord fresh = runTask(engine.queueDelete(QStringLiteral("never")));
    EXPECT_EQ(fresh.revision, 1);
    EXPECT_EQ(fresh.payload, (QJsonObject{{QStringLiteral("id"), QStringLiteral("never")}}));
    EXPECT_EQ(fresh.deletedAt, fresh.updatedAt);
    EXPECT_EQ(outbox().last().type, SyncOperationType::remove);

    upsert(QStringLiteral("kept"), {{QStringLiteral("title"), QStringLiteral("t")}});
    clock->advanceSeconds(1);
    const SyncRecord tomb = runTask(engine.queueDelete(QStringLiteral("kept")));
    EXPECT_EQ(tomb.revision, 2);
    // The tombstone keeps the last content, while its time is the clock's and not the stored one.
    EXPECT_EQ(tomb.payload.value(QStringLiteral("title")).toString(), QStringLiteral("t"));
    EXPECT_EQ(tomb.updatedAt, t0.addSeconds(1));
    const SyncRecord revived = upsert(QStringLiteral("kept"));
    EXPECT_FALSE(revived.isDeleted());
    // Create, delete and revive count 1, 2, 3. Going on from the tombstone's revision lets the
    // revived version rank above it locally.
    EXPECT_EQ(revived.revision, 3);
}

TEST_F(SyncEngineTest, PushesInBatchesOfOneHundredAndRewritesTheOutboxBetween) {
    for (int i = 0; i < 150; ++i) upsert(QString::number(i));
    QList<qsizetype> outboxSizeAtEachPush;
    // Reads the stored outbox from inside a push, which shows when the engine rewrites it.
    gateway->onPush = [&](const SyncOperation &) { outboxSizeAtEachPush.append(runTask(store->readOutbox()).size()); };
    sync();
    ASSERT_EQ(gateway->pushed.size(), 150);
    // Index 99 is the 100th push, the last of the first batch; index 100 opens the second, when
    // 150 - 100 = 50 are left.
    EXPECT_EQ(outboxSizeAtEachPush[99], 150);  // the first batch runs on the full outbox
    EXPECT_EQ(outboxSizeAtEachPush[100], 50);  // then it was rewritten without the 100
    EXPECT_TRUE(outbox().isEmpty());
    // One pull for the whole pass, not one per batch.
    EXPECT_EQ(gateway->pulls.size(), 1);
}

TEST_F(SyncEngineTest, ChangesQueuedDuringAPushAreNeitherLostNorDuplicated) {
    upsert(QStringLiteral("a"));
    bool queued = false;
    gateway->onPush = [&](const SyncOperation &op) {
        // Without this guard the callback would queue a new version on every push, and the outbox
        // would never run empty.
        if (queued) return;
        queued = true;
        EXPECT_EQ(op.id, QStringLiteral("todo:a:1"));
        upsert(QStringLiteral("a"));  // a newer version of the record being pushed
        upsert(QStringLiteral("b"));
    };
    sync();
    // The changes queued meanwhile go out in the same pass, once each.
    EXPECT_EQ(gateway->pushed,
              (QList<QString>{QStringLiteral("todo:a:1"), QStringLiteral("todo:a:2"), QStringLiteral("todo:b:1")}));
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(SyncEngineTest, RecognisedRejectionsDropTheChangeAndTheRestGoesOn) {
    for (const char *id : {"a", "b", "c"}) upsert(QString::fromLatin1(id));
    gateway->onPush = [](const SyncOperation &op) {
        // The code sits inside a longer server message, so the engine must find it within the
        // text. Since the refusal is recognised, "b" leaves the outbox and "c" is still tried.
        if (op.record.recordId == QLatin1String("b"))
            throw StateError(QStringLiteral("ClientResponseError 400: {\"message\":\"CONTENT_TOO_LONG:note\"}"));
    };
    sync();
    EXPECT_EQ(gateway->pushed, (QList<QString>{QStringLiteral("todo:a:1"), QStringLiteral("todo:c:1")}));
    EXPECT_EQ(engine.lastQuotaError(), AppErrorCode::todoNoteTooLong);
    EXPECT_EQ(engine.lastRejectedRecord(), (SyncRecordRef{QStringLiteral("todo"), QStringLiteral("b")}));
    EXPECT_TRUE(outbox().isEmpty());

    // The next pass starts clean.
    sync();
    EXPECT_FALSE(engine.lastQuotaError().has_value());
    EXPECT_FALSE(engine.lastRejectedRecord().has_value());
}

TEST_F(SyncEngineTest, StorageQuotaStopsPushingButStillPulls) {
    for (const char *id : {"a", "b", "c", "d"}) upsert(QString::fromLatin1(id));
    // Two kinds of refusal in one pass: the list-count one for "a" drops that change and goes on,
    // the storage one for "c" ends the pushing.
    gateway->onPush = [](const SyncOperation &op) {
        if (op.record.recordId == QLatin1String("a"))
            throw StateError(QStringLiteral("SYNC_QUOTA_EXCEEDED: too many lists"));
        if (op.record.recordId == QLatin1String("c")) throw StateError(QStringLiteral("STORAGE_QUOTA_EXCEEDED"));
    };
    sync();
    EXPECT_EQ(gateway->pushed, QList<QString>{QStringLiteral("todo:b:1")});
    // The later error replaces the one recorded for "a".
    EXPECT_EQ(engine.lastQuotaError(), AppErrorCode::storageQuotaExceeded);
    // The rejected record of the earlier list-count refusal stays named; the quota one is not.
    EXPECT_EQ(engine.lastRejectedRecord(), (SyncRecordRef{QStringLiteral("todo"), QStringLiteral("a")}));
    const auto left = outbox();
    // "c" was refused and "d" was never tried. Both stay queued in order, so they can go out once
    // there is room.
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].record.recordId, QStringLiteral("c"));
    EXPECT_EQ(left[1].record.recordId, QStringLiteral("d"));
    EXPECT_EQ(gateway->pulls.size(), 1);
}

TEST_F(SyncEngineTest, AnUnrecognisedPushFailureEndsThePassWithoutPulling) {
    for (const char *id : {"a", "b", "c"}) upsert(QString::fromLatin1(id));
    // The failure comes after "a" and "b" went through, so it shows what becomes of a batch that
    // breaks off halfway.
    gateway->onPush = [](const SyncOperation &op) {
        if (op.record.recordId == QLatin1String("c")) throw StateError(QStringLiteral("network down"));
    };
    try {
        sync();
        FAIL();
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("network down"));
    }
    // The outbox is rewritten only after a batch, so the two accepted changes are still in it.
    // Sending them again costs a lookup, as the gateway writes nothing for a version the server
    // already has.
    EXPECT_EQ(outbox().size(), 3);  // pushing a and b again later is harmless
    EXPECT_TRUE(gateway->pulls.isEmpty());
    // No pull ran, so no cursor may be saved; the next pass still starts from the beginning.
    EXPECT_FALSE(runTask(store->readCursor()).has_value());
}

TEST(SyncErrorMapper, FirstRecognisedCodeDecides) {
    using sync_error_mapper::syncQuotaErrorCode;
    // The rows fix the precedence and the limits: the storage code wins when both quota codes
    // appear, a field that is not known ("avatar") falls back to the title error, and lower-case
    // text is not recognised.
    const std::pair<const char *, std::optional<AppErrorCode>> table[] = {
        {"STORAGE_QUOTA_EXCEEDED and SYNC_QUOTA_EXCEEDED", AppErrorCode::storageQuotaExceeded},
        {"x SYNC_QUOTA_EXCEEDED", AppErrorCode::syncQuotaListExceeded},
        {"CONTENT_TOO_LONG:title", AppErrorCode::todoTitleTooLong},
        {"CONTENT_TOO_LONG:note", AppErrorCode::todoNoteTooLong},
        {"CONTENT_TOO_LONG:subtaskTitle", AppErrorCode::todoSubtaskTitleTooLong},
        {"CONTENT_TOO_LONG:tobbinTargetSystemPrompt", AppErrorCode::tobbinGoalTooLong},
        {"CONTENT_TOO_LONG:listName", AppErrorCode::categoryNameInvalid},
        {"CONTENT_TOO_LONG:avatar", AppErrorCode::todoTitleTooLong},
        {"content_too_long:note", std::nullopt},
        {"Failed to create record.", std::nullopt},
    };
    for (const auto &[text, code] : table) EXPECT_EQ(syncQuotaErrorCode(QString::fromLatin1(text)), code) << text;
    // The overload for exceptions takes the text from the exception itself, here a standard one.
    EXPECT_EQ(syncQuotaErrorCode(std::make_exception_ptr(std::runtime_error("CONTENT_TOO_LONG:note"))),
              AppErrorCode::todoNoteTooLong);
}

TEST_F(SyncEngineTest, PullMergesByTheConflictRuleAndStoresTheCursor) {
    // Dated 8 March, a day after the remote version of the same record, so the local one must win
    // although its revision is 1 against 5.
    upsert(QStringLiteral("mine"), {{QStringLiteral("updatedAt"), QStringLiteral("2025-03-08T00:00:00Z")}});
    const Instant page1Cursor = t0.addSeconds(60);
    const Instant page2Cursor = t0.addSeconds(120);
    // The start selects the page: none gives page one, which promises more, and any start gives
    // the last page. The engine gets there only by passing on the cursor of page one.
    gateway->onPull = [&](std::optional<Instant> since, std::optional<QString>) -> SyncPullResult {
        if (!since)
            return {{remote(QStringLiteral("mine"), 5, t0), remote(QStringLiteral("theirs"), 2, t0)},
                    page1Cursor,
                    true,
                    std::nullopt};
        // The same record as on page one, now deleted and one revision higher, so the merge has to
        // work across pages too.
        return {{remote(QStringLiteral("theirs"), 3, t0, t0)}, page2Cursor, false, std::nullopt};
    };
    // Pushing is off, so "mine" stays in the outbox and the result shows the merge alone.
    sync(false);
    EXPECT_TRUE(gateway->pushed.isEmpty());
    const auto stored = records();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].revision, 1);    // the newer local version stays
    EXPECT_TRUE(stored[1].isDeleted());  // the tombstone wins
    EXPECT_EQ(runTask(store->readCursor()), page2Cursor);

    // The next pass starts at the stored cursor; resetCursor starts from nothing again.
    gateway->pulls.clear();
    sync();
    EXPECT_EQ(gateway->pulls.first().since, page2Cursor);
    gateway->pulls.clear();
    // After the reset the pass runs through both pages again and ends at the same cursor.
    sync(true, true);
    EXPECT_FALSE(gateway->pulls.first().since.has_value());
    EXPECT_EQ(runTask(store->readCursor()), page2Cursor);
}

TEST_F(SyncEngineTest, PullStopsWhenTheCursorStopsMovingAndPagesOnWhileRowIdsAdvance) {
    // Gives the pull a start, which the script below dereferences.
    runTask(store->saveCursor(t0));
    // A page full of rows at the very start time, with nothing to continue after: stop, don't loop.
    gateway->onPull = [&](std::optional<Instant> since, std::optional<QString>) -> SyncPullResult {
        // Promises more but returns the same cursor and no row id. Asking again would send the
        // identical request, so the engine has to stop despite hasMore.
        return {{remote(QStringLiteral("x"), 1, t0)}, *since, true, std::nullopt};
    };
    sync(false);
    EXPECT_EQ(gateway->pulls.size(), 1);

    // A backend that names the last row pages through rows sharing one time.
    gateway->pulls.clear();
    gateway->onPull = [&](std::optional<Instant> since, std::optional<QString> after) -> SyncPullResult {
        // The row id doubles as the page number. No id means page 0, and pages 0 to 2 promise more
        // and name the next page, so page 3 is the fourth and last.
        const int page = after ? after->toInt() : 0;
        return {{remote(QString::number(page), 1, t0)}, t0, page < 3, QString::number(page + 1)};
    };
    sync(false);
    ASSERT_EQ(gateway->pulls.size(), 4);
    EXPECT_FALSE(gateway->pulls[0].after.has_value());
    EXPECT_EQ(gateway->pulls[3].after, QStringLiteral("3"));
    // The time never moved from t0; the changing row id alone counted as progress and kept the
    // paging going.
    EXPECT_EQ(gateway->pulls[3].since, t0);
}

}  // namespace sync_engine_test
