#pragma once

#include "core/instant.h"

#include <optional>

// The time a local change stamps on a record (a todo, a synced document, a worker, a tombstone)
// that already carries `stored`: now, or one microsecond after `stored` when the clock reads no
// later (set back, or a time another device's clock put there). Sync keeps the later version on
// every device, so a change stamped earlier than what it replaces would be dropped everywhere,
// here too once the next pull came. In the zone `now` is in.
inline Instant changeStamp(const Instant &now, const std::optional<Instant> &stored) {
    if (!stored || now.isAfter(*stored)) return now;
    return now.addMicros(now.microsTo(*stored) + 1);
}
