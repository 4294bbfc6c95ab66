#pragma once

#include "data/sync/pocketbase_client.h"
#include "data/sync/shared_future.h"
#include "data/sync/sync_gateway.h"

#include <QtCore/QJsonObject>
#include <memory>
#include <optional>

// The sync backend on a PocketBase server: one row of "sync_records" per owner, entity type and
// record id. A push replaces a row only when the pushed version is newer; a pull lists the rows
// whose server-side update time is at or after the cursor; a row it cannot read is skipped.
class PocketBaseSyncGateway final : public SyncGateway {
public:
    static inline const QString kCollection = QStringLiteral("sync_records");
    static constexpr int kMaxOperationsPerPush = 100;
    static constexpr int kPullPageSize = 500;

    explicit PocketBaseSyncGateway(SharedFuture<std::shared_ptr<PocketBaseClient>> client);
    explicit PocketBaseSyncGateway(std::shared_ptr<PocketBaseClient> client);

    QCoro::Task<> push(QList<SyncOperation> operations, QString userId) override;
    QCoro::Task<SyncPullResult> pull(std::optional<Instant> since, QString userId,
                                     std::optional<QString> afterRowId = std::nullopt) override;

    // Whether a pushed record replaces the server row (none: yes): a tombstone beats a live row and
    // never the other way round; then the later update time; then the higher revision. A row whose
    // time or revision cannot be read is replaced.
    static bool replacesRow(const SyncRecord &pushed, const std::optional<QJsonObject> &row);
    // The revision to write over the row (none: the record's, at least 1).
    static std::int64_t revisionToWrite(const SyncRecord &pushed, const std::optional<QJsonObject> &row);
    // A server row as a record. Throws FormatError for a missing or unreadable time or revision.
    static SyncRecord recordFromRow(const QJsonObject &row);
    // A 400 whose field errors or message speak of uniqueness.
    static bool isUniquenessConflict(const PocketBaseClientError &error);

private:
    QCoro::Task<std::shared_ptr<PocketBaseClient>> signedInClient();
    QCoro::Task<std::optional<QJsonObject>> findRow(PocketBaseClient &client, QString userId, SyncRecord record);
    // Throws SyncRecordRejected for a record the server can never take.
    QCoro::Task<> pushOne(PocketBaseClient &client, SyncOperation op, QString userId);
    QCoro::Task<> writeOne(PocketBaseClient &client, SyncOperation op, QString userId);

    SharedFuture<std::shared_ptr<PocketBaseClient>> m_client;
};
