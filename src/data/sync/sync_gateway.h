#pragma once

#include "core/instant.h"
#include "domain/sync/sync_record.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <optional>

// One page of records that changed on the server.
struct SyncPullResult {
    QList<SyncRecord> records;  // in the server's order
    Instant cursor;             // where the next pull starts
    bool hasMore = false;       // more changed records wait beyond this page
    // The server id of the last row at `cursor`, when the backend can continue after it: rows that
    // share one server time are then paged through instead of being listed again.
    std::optional<QString> cursorRowId;
};

// A cloud backend of the sync engine.
class SyncGateway {
public:
    virtual ~SyncGateway() = default;

    // Writes the operations for the user. Fails with an error whose text carries the server's
    // rejection code when the server refuses a write.
    virtual QCoro::Task<> push(QList<SyncOperation> operations, QString userId) = 0;

    // The user's records changed on the server at or after `since` (all when absent), one page.
    // With `afterRowId` (a cursorRowId this gateway returned for `since`) rows at exactly `since`
    // are listed only past that row.
    virtual QCoro::Task<SyncPullResult> pull(std::optional<Instant> since, QString userId,
                                             std::optional<QString> afterRowId = std::nullopt) = 0;
};
