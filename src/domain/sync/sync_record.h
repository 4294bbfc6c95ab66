#pragma once

#include "core/instant.h"
#include "core/json/ordered_json_object.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <cstdint>
#include <optional>

class JsonObject;
class JsonWriter;

// "todo:1712000000000000": the identity of a record across versions.
QString syncRecordKey(const QString &entityType, const QString &recordId);

// One version of one synchronised entity. The payload is the entity's own data, opaque here; it
// keeps its key order from the writer through the store to the server.
struct SyncRecord {
    QString entityType;
    QString recordId;
    std::int64_t revision = 0;
    Instant updatedAt;
    std::optional<Instant> deletedAt;  // set on a tombstone
    OrderedJsonObject payload;

    QString key() const { return syncRecordKey(entityType, recordId); }
    bool isDeleted() const { return deletedAt.has_value(); }

    // {"entityType","recordId","revision","updatedAt","deletedAt" (null when live),"payload"}
    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    QString toString() const;  // the JSON form as text
    // Throws FormatError when a required key is missing or mistyped.
    static SyncRecord fromJson(const JsonObject &o);
    static SyncRecord fromJson(const QJsonObject &o);

    friend bool operator==(const SyncRecord &, const SyncRecord &) = default;
};

enum class SyncOperationType { upsert, remove };
QString syncOperationTypeName(SyncOperationType type);  // "upsert", "delete"

// One pending outbox change. The id is the record's key, ":" and its revision.
struct SyncOperation {
    QString id;
    SyncOperationType type = SyncOperationType::upsert;
    SyncRecord record;
    Instant createdAt;

    static QString idFor(const SyncRecord &record);

    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    static SyncOperation fromJson(const JsonObject &o);
    static SyncOperation fromJson(const QJsonObject &o);

    friend bool operator==(const SyncOperation &, const SyncOperation &) = default;
};

// Which record the server refused.
struct SyncRecordRef {
    QString entityType;
    QString recordId;
    friend bool operator==(const SyncRecordRef &, const SyncRecordRef &) = default;
};

// Whole lists in their stored forms (JSON arrays). Decoding fails on the first bad element.
QByteArray encodeSyncRecords(const QList<SyncRecord> &records);
QList<SyncRecord> decodeSyncRecords(const QByteArray &utf8);
QByteArray encodeSyncOperations(const QList<SyncOperation> &operations);
QList<SyncOperation> decodeSyncOperations(const QByteArray &utf8);

// Which of two versions of the same record survives: a tombstone beats a live version, then the
// later update time, then the higher revision, then the local one.
class SyncConflictResolver {
public:
    // Throws ArgumentError when the keys differ.
    static SyncRecord resolve(const SyncRecord &local, const SyncRecord &remote);
};
