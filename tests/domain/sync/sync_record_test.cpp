/*
 * Checks the JSON forms of sync records and of the operations that carry them, and the rule that
 * picks one of two versions of a record. Reading is strict: a missing required key or a value of
 * the wrong type throws FormatError, with no default filled in. Conflicts are settled by
 * tombstone, then update time, then revision, and last in favour of the local side. A payload read
 * from text keeps its key order, while comparing payloads ignores it.
 */
#include "core/app_error.h"
#include "domain/sync/sync_record.h"

#include <gtest/gtest.h>

namespace sync_record_test {

namespace {
// Builds a live record unless a deletion time is given. The payload holds just the id.
SyncRecord rec(QString type, QString id, std::int64_t revision, Instant updated, std::optional<Instant> deleted = {}) {
    return SyncRecord{type, id, revision, updated, deleted, QJsonObject{{QStringLiteral("id"), id}}};
}
const Instant t0 = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42000);
const Instant t1 = t0.addSeconds(1);
}  // namespace

TEST(SyncRecordJson, RoundTripsInKeyOrderWithMicrosecondsAndNullDeletion) {
    // t0 already carries 42000 microseconds, so adding 123 prints as .042123.
    SyncRecord r = rec(QStringLiteral("todo"), QStringLiteral("1712"), 7, t0.addMicros(123));
    // QJsonObject sorts its keys, so n is written before title although it was inserted second.
    r.payload = QJsonObject{{QStringLiteral("title"), QStringLiteral("写报告")}, {QStringLiteral("n"), 3}};
    EXPECT_EQ(r.toString(), QStringLiteral(R"({"entityType":"todo","recordId":"1712","revision":7,)"
                                           R"("updatedAt":"2025-03-07T09:05:03.042123Z","deletedAt":null,)"
                                           R"("payload":{"n":3,"title":"写报告"}})"));
    EXPECT_EQ(SyncRecord::fromJson(r.toJson()), r);
    EXPECT_EQ(r.key(), QStringLiteral("todo:1712"));

    // deletedAt is written as null for a live record but may be missing on reading; both mean not
    // deleted.
    QJsonObject missingDeleted = r.toJson();
    missingDeleted.remove(QStringLiteral("deletedAt"));
    EXPECT_FALSE(SyncRecord::fromJson(missingDeleted).isDeleted());

    const SyncRecord tomb = rec(QStringLiteral("todo"), QStringLiteral("1"), 2, t0, t1);
    EXPECT_EQ(SyncRecord::fromJson(tomb.toJson()).deletedAt, t1);
}

TEST(SyncRecordJson, RequiredKeysAndTypesAreChecked) {
    const QJsonObject good = rec(QStringLiteral("todo"), QStringLiteral("1"), 1, t0).toJson();
    for (const char *key : {"entityType", "recordId", "revision", "updatedAt", "payload"}) {
        QJsonObject bad = good;
        bad.remove(QString::fromLatin1(key));
        EXPECT_THROW(SyncRecord::fromJson(bad), FormatError) << key;
    }
    QJsonObject realRevision = good;
    realRevision.insert(QStringLiteral("revision"), 1.5);
    EXPECT_THROW(SyncRecord::fromJson(realRevision), FormatError);
    QJsonObject payloadList = good;
    payloadList.insert(QStringLiteral("payload"), QJsonArray());
    EXPECT_THROW(SyncRecord::fromJson(payloadList), FormatError);
}

TEST(SyncOperationJson, RoundTripsAndRejectsUnknownTypes) {
    const SyncRecord r = rec(QStringLiteral("todo_categories"), QStringLiteral("default"), 7, t0);
    const SyncOperation op{SyncOperation::idFor(r), SyncOperationType::remove, r, t1};
    // The revision is part of the operation id, so a later revision of the same record gets a
    // different id.
    EXPECT_EQ(op.id, QStringLiteral("todo_categories:default:7"));
    const QJsonObject json = op.toJson();
    // The remove type is called "delete" in the JSON.
    EXPECT_EQ(json.value(QStringLiteral("type")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(SyncOperation::fromJson(json), op);
    QJsonObject bad = json;
    bad.insert(QStringLiteral("type"), QStringLiteral("patch"));
    EXPECT_THROW(SyncOperation::fromJson(bad), FormatError);
    // Two equal operations both come back: the list form does not merge repeats.
    EXPECT_EQ(decodeSyncOperations(encodeSyncOperations({op, op})), (QList<SyncOperation>{op, op}));
}

TEST(SyncConflictResolver, TombstonesThenTimeThenRevisionThenLocal) {
    const QString todo = QStringLiteral("todo");
    const QString id = QStringLiteral("1");
    // A tombstone wins over a later live version, on either side.
    const SyncRecord liveLater = rec(todo, id, 9, t1);
    const SyncRecord oldTomb = rec(todo, id, 1, t0, t0);
    EXPECT_EQ(SyncConflictResolver::resolve(liveLater, oldTomb), oldTomb);
    EXPECT_EQ(SyncConflictResolver::resolve(oldTomb, liveLater), oldTomb);
    // Later update time wins.
    EXPECT_EQ(SyncConflictResolver::resolve(rec(todo, id, 5, t0), rec(todo, id, 1, t1)).revision, 1);
    // Equal times: higher revision, then the local one.
    SyncRecord local = rec(todo, id, 3, t0);
    SyncRecord remote = rec(todo, id, 4, t0);
    EXPECT_EQ(SyncConflictResolver::resolve(local, remote), remote);
    // Time and revision are now equal, so only the different payload shows which side was chosen.
    remote.revision = 3;
    remote.payload = QJsonObject{{QStringLiteral("remote"), true}};
    EXPECT_EQ(SyncConflictResolver::resolve(local, remote), local);

    try {
        // Versions of two different records cannot be merged; FAIL is reached only if nothing is
        // thrown.
        SyncConflictResolver::resolve(rec(todo, QStringLiteral("1"), 1, t0), rec(todo, QStringLiteral("2"), 1, t0));
        FAIL();
    } catch (const ArgumentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("只能合并同一同步记录。"));
    }
}

TEST(SyncRecordJson, PayloadKeepsItsKeyOrderInTheStoredForms) {
    SyncRecord r = rec(QStringLiteral("todo"), QStringLiteral("1"), 1, t0);
    // These keys are not in sorted order, and one string holds an escaped quote, so a detour
    // through QJsonObject would change the text.
    const QByteArray payload = R"({"title":"写报告","n":3,"list":[{"z":1,"a":"x\"y"}],"groupId":null})";
    r.payload = OrderedJsonObject::fromJsonText(payload);
    EXPECT_EQ(r.payload.text(), payload);
    // value(0) gives a default record when the list is empty, so a failed decode shows up as a
    // mismatch instead of an out-of-range access.
    EXPECT_EQ(decodeSyncRecords(encodeSyncRecords({r})).value(0).payload.text(), payload);
    const SyncOperation op{SyncOperation::idFor(r), SyncOperationType::upsert, r, t1};
    EXPECT_EQ(decodeSyncOperations(encodeSyncOperations({op})).value(0).record.payload.text(), payload);
    // Equal members in another order are the same payload.
    EXPECT_EQ(r.payload, OrderedJsonObject(r.payload.toQt()));
}

}  // namespace sync_record_test
