#pragma once

#include "core/instant.h"

#include <optional>

// The user's manual refresh and the supervisor's status check share one cooldown of 5 s.
struct ManualRefreshCooldown {
    static constexpr std::int64_t kCooldownMicros = 5'000'000;
    // True when nothing ran yet or `now` is at least 5 s after `last`.
    static bool allows(const std::optional<Instant> &last, const Instant &now) {
        return !last || now.microsSinceEpoch() - last->microsSinceEpoch() >= kCooldownMicros;
    }
};
