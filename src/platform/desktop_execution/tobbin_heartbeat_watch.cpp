/*
 * Keeps the last stamp seen for each cleaned path and derives its age from monotonic readings,
 * under one mutex.
 */
#include "platform/desktop_execution/tobbin_heartbeat_watch.h"

#include <QtCore/QDir>
#include <algorithm>

std::optional<std::int64_t> TobbinHeartbeatWatch::look(const QString &path, const std::optional<Instant> &stamp,
                                                       const Instant &wallNow, std::int64_t monotonicNow) {
    const QString key = QDir::cleanPath(path);
    const std::lock_guard lock(m_mutex);
    if (!stamp) {
        m_seen.remove(key);
        return std::nullopt;
    }
    const auto seen = m_seen.find(key);
    if (seen != m_seen.end() && seen->stamp == *stamp) {
        // Looks run on several threads, each with the reading taken when it started.
        seen->lookedAt = std::max(seen->lookedAt, monotonicNow);
        // Age 2 s when first seen at 100 s gives 7 s at 105 s.
        return seen->ageWhenSeen + std::max<std::int64_t>(0, monotonicNow - seen->seenAt);
    }
    const std::int64_t byStamp = std::max<std::int64_t>(0, stamp->microsTo(wallNow));
    // The smaller bound wins: a new stamp 3600 s old by the wall clock, last looked at 5 s ago,
    // gets 5 s.
    const std::int64_t age =
        seen == m_seen.end() ? byStamp : std::min(byStamp, std::max<std::int64_t>(0, monotonicNow - seen->lookedAt));
    m_seen.insert(key, Seen{*stamp, age, monotonicNow, monotonicNow});
    return age;
}
