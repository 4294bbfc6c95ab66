#pragma once

#include "core/instant.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <optional>

class Clock;
class JsonObject;
class JsonWriter;

// A worker's verdict. Stored by value name.
enum class TobbinWorkerPresence { unknown, offline, stale, onlineIdle, onlineRunning };

QString tobbinWorkerPresenceName(TobbinWorkerPresence presence);
std::optional<TobbinWorkerPresence> tobbinWorkerPresenceFromName(const QString &name);

// Why a worker has its verdict.
enum class TobbinWorkerStatusKind {
    noWorker,
    noHeartbeat,
    running,
    heartbeatExpired,
    recentHeartbeat,
    inboxWaiting,
    idle,
    unavailable,
    summaryRunning,
    summaryIdle,
    summaryStale,
    summaryOffline,
};

QString tobbinWorkerStatusKindName(TobbinWorkerStatusKind kind);

namespace tobbin_presence {
inline constexpr std::int64_t kExpiredAfterMicros = 300LL * 1000 * 1000;     // a pulled or local heartbeat
inline constexpr std::int64_t kFreshWithinMicros = 60LL * 1000 * 1000;       // a pulled heartbeat, and isOnline
inline constexpr std::int64_t kLocalFreshWithinMicros = 15LL * 1000 * 1000;  // a heartbeat read from a local mailbox
// A local heartbeat more than 300 s old (TobbinMailboxSnapshot::heartbeatAge), or stamped more than
// 300 s ahead of a clock it is compared with: a clock that jumped must not keep a dead worker (and
// the task it held) alive for ever.
bool isLocalHeartbeatExpired(std::int64_t ageMicros);
}  // namespace tobbin_presence

// One worker's status: the verdict, why, and the numbers and times behind it.
struct TobbinWorkerStatusDescription {
    TobbinWorkerPresence presence = TobbinWorkerPresence::unknown;
    TobbinWorkerStatusKind kind = TobbinWorkerStatusKind::noWorker;
    std::int64_t count = 0;               // what goes with the kind: tasks running or waiting, workers online or stale
    std::int64_t runningWorkerCount = 0;  // only in summaryRunning
    std::optional<Instant> heartbeatAt;   // local time
    std::optional<Instant> evaluatedAt;   // the moment the verdict was taken for; none means now
    // Why the worker's last start stopped before taking tasks, in the worker's words; only without
    // a heartbeat.
    std::optional<QString> notReadyReason;
    // A local heartbeat's moment on the monotonic clock (TobbinMailboxSnapshot): with it, isOnline
    // ages the heartbeat on that clock, whatever the wall clock was set to since.
    std::optional<std::int64_t> heartbeatMonotonicAt;
    // A local mailbox's folders passed over (TobbinMailboxSnapshot).
    QStringList passedOverFolders;

    static TobbinWorkerStatusDescription noWorker();
    static TobbinWorkerStatusDescription noHeartbeat();
    static TobbinWorkerStatusDescription unavailable();
    static TobbinWorkerStatusDescription summaryOffline();

    // The presence alone says online (onlineIdle or onlineRunning), however old the heartbeat: what
    // a worker card's dot and Start button follow. Availability for new work is isOnline().
    bool hasOnlinePresence() const {
        return presence == TobbinWorkerPresence::onlineIdle || presence == TobbinWorkerPresence::onlineRunning;
    }
    // Available: online presence, and a heartbeat (when there is one) at most 60 s before
    // evaluatedAt (or now; a local one by the monotonic clock).
    bool isOnline(const Clock &clock) const;
    bool isOnline() const;

    friend bool operator==(const TobbinWorkerStatusDescription &, const TobbinWorkerStatusDescription &) = default;
};

// One worker's heartbeat as its desktop published it (entity "tobbin_worker", record id
// "<deviceId>__<workerId>").
struct TobbinWorkerPresenceRecord {
    static inline const QString kDefaultDeviceName = QStringLiteral("桌面执行端");
    static inline const QString kDefaultPlatform = QStringLiteral("unknown");
    // What this desktop publishes about itself.
    static inline const QString kDesktopDeviceName = QStringLiteral("Windows PC");
    static inline const QString kDesktopPlatform = QStringLiteral("windows");

    QString deviceId;
    QString deviceName;
    QString platform;
    Instant heartbeatAt;
    TobbinWorkerPresence presence = TobbinWorkerPresence::offline;
    std::optional<QString> agentProvider;
    std::int64_t runningTaskCount = 0;
    std::int64_t inboxTaskCount = 0;
    std::optional<QString> workerId;  // none in records of older versions
    std::optional<QString> workerName;

    static QString syncRecordId(const QString &deviceId, const QString &workerId) {
        return deviceId + QStringLiteral("__") + workerId;
    }

    // All ten keys in order; the heartbeat in UTC; absent optional texts as null.
    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    // Throws FormatError when "deviceId" or "heartbeatAt" is missing, the heartbeat is not an
    // ISO-8601 time, or a value has the wrong type. An unknown presence reads as offline.
    static TobbinWorkerPresenceRecord fromJson(const JsonObject &o);
    static TobbinWorkerPresenceRecord fromJson(const QJsonObject &o);

    // The verdict of one pulled record at the reference time (now when none is given).
    static TobbinWorkerStatusDescription describeRecord(const TobbinWorkerPresenceRecord &record,
                                                        const std::optional<Instant> &reference, const Clock &clock);
    static TobbinWorkerStatusDescription describeRecord(const TobbinWorkerPresenceRecord &record,
                                                        const std::optional<Instant> &reference = std::nullopt);
    // The newest of the worker's records; with allowLegacy, records without a worker id count
    // when the worker has none of its own.
    static TobbinWorkerStatusDescription describeForWorker(const QList<TobbinWorkerPresenceRecord> &records,
                                                           bool allowLegacy, const std::optional<Instant> &reference,
                                                           const QString &workerId, const Clock &clock);
    static TobbinWorkerStatusDescription describeForWorker(const QList<TobbinWorkerPresenceRecord> &records,
                                                           bool allowLegacy, const std::optional<Instant> &reference,
                                                           const QString &workerId);
    static TobbinWorkerStatusDescription describeSummary(const QList<TobbinWorkerStatusDescription> &descriptions);

    friend bool operator==(const TobbinWorkerPresenceRecord &, const TobbinWorkerPresenceRecord &) = default;
};

// What a workspace mailbox holds for one worker, as the worker service reads it.
struct TobbinMailboxSnapshot {
    std::optional<Instant> heartbeatAt;
    QStringList runningTaskIds;
    QStringList inboxTaskIds;
    std::optional<QString> notReadyReason;  // the worker's note of why its last start stopped
    // When the heartbeat was written on this machine's monotonic clock (Clock::monotonicMicros), as
    // far as the worker service has seen it change; none: its stamp against the wall clock tells.
    std::optional<std::int64_t> heartbeatMonotonicAt;
    // The mailbox's folders that are no real folders (a link a repository shipped), relative to the
    // workspace: the worker service passes them over. Read for a worker's own snapshot only.
    QStringList passedOverFolders;

    // The heartbeat's age now, none without a heartbeat.
    std::optional<std::int64_t> heartbeatAge(const Clock &clock) const;

    friend bool operator==(const TobbinMailboxSnapshot &, const TobbinMailboxSnapshot &) = default;
};

// The status of a local worker from its mailbox: no heartbeat gives noHeartbeat; older than 300 s
// (or more than 300 s ahead) heartbeatExpired and older than 15 s recentHeartbeat (both stale);
// otherwise running, inboxWaiting or idle. The age is the snapshot's (heartbeatAge). Carries the
// heartbeat in local time and its monotonic moment, the folders passed over, and no reference
// time. Never throws.
TobbinWorkerStatusDescription describeMailboxSnapshot(const TobbinMailboxSnapshot &snapshot, const Clock &clock);
