/*
 * Converts sync records and outbox operations to and from JSON, singly and as stored lists, and
 * picks the surviving version of a record. For each type one writeJson defines the form and toJson
 * runs it into a buffer, so a key added there shows up in both. Reading likewise ends in the
 * fromJson overload that takes a JsonObject, where the required keys are checked. The resolver
 * works on two versions already in memory and touches no JSON.
 */
#include "domain/sync/sync_record.h"

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/app_error.h"

#include <QtCore/QJsonDocument>

QString syncRecordKey(const QString &entityType, const QString &recordId) {
    return entityType + QLatin1Char(':') + recordId;
}

void SyncRecord::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("entityType", entityType);
    w.field("recordId", recordId);
    w.field("revision", revision);
    w.field("updatedAt", updatedAt);
    w.field("deletedAt", deletedAt);
    // The payload goes in as its own JSON text. Passing it through a QJsonObject would sort its
    // keys and lose their order.
    w.key("payload");
    w.rawValue(payload.text());
    w.endObject();
}

QString SyncRecord::toString() const {
    QByteArray out;
    JsonWriter w(out);
    writeJson(w);
    return QString::fromUtf8(out);
}

// QJsonObject sorts its keys, so the payload's order is gone in this form. Use writeJson or
// toString where the order matters.
QJsonObject SyncRecord::toJson() const {
    QByteArray out;
    JsonWriter w(out);
    writeJson(w);
    return QJsonDocument::fromJson(out).object();
}

SyncRecord SyncRecord::fromJson(const JsonObject &o) {
    SyncRecord r;
    r.entityType = json::requireString(o, "entityType");
    r.recordId = json::requireString(o, "recordId");
    r.revision = json::requireInteger(o, "revision");
    r.updatedAt = json::requireInstant(o, "updatedAt");
    r.deletedAt = json::optionalInstant(o, "deletedAt");
    r.payload = OrderedJsonObject::fromObject(json::requireObject(o, "payload"));
    return r;
}

SyncRecord SyncRecord::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

QString syncOperationTypeName(SyncOperationType type) {
    return type == SyncOperationType::upsert ? QStringLiteral("upsert") : QStringLiteral("delete");
}

QString SyncOperation::idFor(const SyncRecord &record) {
    return record.key() + QLatin1Char(':') + QString::number(record.revision);
}

void SyncOperation::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("id", id);
    w.field("type", syncOperationTypeName(type));
    w.key("record");
    record.writeJson(w);
    w.field("createdAt", createdAt);
    w.endObject();
}

QJsonObject SyncOperation::toJson() const {
    QByteArray out;
    JsonWriter w(out);
    writeJson(w);
    return QJsonDocument::fromJson(out).object();
}

SyncOperation SyncOperation::fromJson(const JsonObject &o) {
    SyncOperation op;
    op.id = json::requireString(o, "id");
    // The stored word for `remove` is "delete". Any other word throws, which makes
    // decodeSyncOperations fail for the whole list, not just for this element.
    const QString type = json::requireString(o, "type");
    if (type == QLatin1String("upsert"))
        op.type = SyncOperationType::upsert;
    else if (type == QLatin1String("delete"))
        op.type = SyncOperationType::remove;
    else
        throw FormatError(QStringLiteral("\"type\": unknown operation type \"%1\"").arg(type));
    op.record = SyncRecord::fromJson(json::requireObject(o, "record"));
    op.createdAt = json::requireInstant(o, "createdAt");
    return op;
}

SyncOperation SyncOperation::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

QByteArray encodeSyncRecords(const QList<SyncRecord> &records) { return encodeJsonArray(records, 256); }

QList<SyncRecord> decodeSyncRecords(const QByteArray &utf8) {
    const auto doc = JsonDocument::parse(utf8);
    const JsonValue root = doc->root();
    if (!root.isArray()) throw FormatError(QStringLiteral("sync records: expected a JSON array"));
    QList<SyncRecord> out;
    out.reserve(root.toArray().size());
    for (const JsonValue v : root.toArray()) out.append(SyncRecord::fromJson(json::expectObject(v, "record")));
    return out;
}

QByteArray encodeSyncOperations(const QList<SyncOperation> &operations) { return encodeJsonArray(operations); }

QList<SyncOperation> decodeSyncOperations(const QByteArray &utf8) {
    const auto doc = JsonDocument::parse(utf8);
    const JsonValue root = doc->root();
    if (!root.isArray()) throw FormatError(QStringLiteral("sync outbox: expected a JSON array"));
    QList<SyncOperation> out;
    for (const JsonValue v : root.toArray()) out.append(SyncOperation::fromJson(json::expectObject(v, "operation")));
    return out;
}

SyncRecord SyncConflictResolver::resolve(const SyncRecord &local, const SyncRecord &remote) {
    if (local.entityType != remote.entityType || local.recordId != remote.recordId)
        throw ArgumentError(QStringLiteral("只能合并同一同步记录。"));
    // Deletion is compared before time, so a tombstone stamped 10:00 wins over a live version
    // stamped 11:00. Two live versions, or two tombstones, go on to the time checks.
    if (local.isDeleted() != remote.isDeleted()) return local.isDeleted() ? local : remote;
    if (local.updatedAt.isAfter(remote.updatedAt)) return local;
    if (remote.updatedAt.isAfter(local.updatedAt)) return remote;
    // Reached with equal update times only: local revision 3 against remote 4 gives the remote
    // one, 4 against 4 keeps the local one.
    if (remote.revision > local.revision) return remote;
    return local;
}
