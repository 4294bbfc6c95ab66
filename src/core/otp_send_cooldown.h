#pragma once

#include "core/instant.h"

#include <optional>

// After an e-mailed code was requested, the next request is allowed 60 seconds later.
struct OtpSendCooldown {
    static constexpr int kSeconds = 60;
    // Whole seconds left (1..60, rounded up), 0 when no code was requested or the time is up.
    static int remainingSeconds(const std::optional<Instant> &lastRequestedAt, const Instant &now);
};
