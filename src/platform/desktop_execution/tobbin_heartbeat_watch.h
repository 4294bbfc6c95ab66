#pragma once

#include "core/instant.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <cstdint>
#include <mutex>
#include <optional>

// How old each local heartbeat is, by what this machine's monotonic clock has seen of it. A worker
// stamps its heartbeat with the wall clock, so after the clock is moved (an hour back, a day ahead)
// its last stamp would look expired, or stamped ahead, until its next beat, and the app would take
// a live worker for gone and delete the running copy its run needs.
//
// A stamp seen before ages on the monotonic clock from the age it had when first seen. A stamp that
// changed since the last look was written after that look, so it is at most that old. Only a stamp
// seen for the first time (at start, or a new file) is taken at its word; one ahead of the wall
// clock then counts as just written, and still expires once it has gone unchanged for long enough.
// The monotonic clock stands still while the machine sleeps, like the worker.
//
// Safe to use from the file-work threads at once.
class TobbinHeartbeatWatch {
public:
    // The heartbeat file's age in microseconds (never negative) when it holds `stamp`, looked at
    // when the wall clock read `wallNow` and the monotonic clock `monotonicNow`; none forgets the
    // file (it is gone or unreadable).
    std::optional<std::int64_t> look(const QString &path, const std::optional<Instant> &stamp, const Instant &wallNow,
                                     std::int64_t monotonicNow);

private:
    struct Seen {
        Instant stamp;
        std::int64_t ageWhenSeen = 0;
        std::int64_t seenAt = 0;    // monotonic
        std::int64_t lookedAt = 0;  // monotonic, the latest look
    };
    std::mutex m_mutex;
    QHash<QString, Seen> m_seen;
};
