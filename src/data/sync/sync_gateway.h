#pragma once

#include "core/app_error.h"
#include "core/instant.h"
#include "domain/sync/sync_record.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QCoro/QCoroTask>
#include <optional>

// One page of records that changed on the server.
struct SyncPullResult {
    QList<SyncRecord> records;  // in the server's order
    // Where the next pull starts: the server time of the last row, else the start time. Absent when
    // neither is known: it is never taken from this device's clock, which may run ahead of the server.
    std::optional<Instant> cursor;
    bool hasMore = false;  // more changed records wait beyond this page
    // The server id of the last row at `cursor`, when the backend can continue after it: rows that
    // share one server time are then paged through instead of being listed again.
    std::optional<QString> cursorRowId;
    // Rows that could not be read (an empty or unreadable time, say), by server id: skipped so that
    // one bad row cannot stop every pull.
    QStringList unreadableRows;
};

// A write the server will never accept as it stands (a field beyond its limits, an id or a date it
// cannot hold). The engine drops the operation and records it as rejected instead of retrying it on
// every pass. The text keeps the server's reply.
class SyncRecordRejected : public QuillmereException {
public:
    using QuillmereException::QuillmereException;
};

namespace sync_time {
// Whether a server can store the time: the servers keep four-digit years, and the first instant of
// year 1 reads back as "no time".
inline bool isStorable(const Instant &time) {
    constexpr std::int64_t kFirst = -62135596800LL * 1000000;     // 0001-01-01T00:00:00Z
    constexpr std::int64_t kLast = 253402300800LL * 1000000 - 1;  // 9999-12-31T23:59:59.999999Z
    return time.microsSinceEpoch() > kFirst && time.microsSinceEpoch() <= kLast;
}
}  // namespace sync_time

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
