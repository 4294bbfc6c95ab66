#pragma once

#include "core/instant.h"

struct Todo;

// Which todos may be moved into the cold archive by hand, and which are moved automatically.
struct ColdArchivePolicy {
    static constexpr std::int64_t kAutoArchiveAfterSeconds = 7 * 24 * 3600;

    // Not deleted, and completed or archived.
    static bool canManualColdArchive(const Todo &todo);
    // Not deleted, completed, not busy with the supervisor, and both first completed and last
    // changed at least 7 days before `now` (exactly 7 days counts): a todo brought back from the
    // archive, or edited after its completion, stays a week from then.
    static bool shouldAutoColdArchive(const Todo &todo, const Instant &now);
    // The supervisor has it queued or running.
    static bool isTobbinBusy(const Todo &todo);
};
