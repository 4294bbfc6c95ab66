/*
 * Computes the wait before another code may be requested.
 */
#include "core/otp_send_cooldown.h"

int OtpSendCooldown::remainingSeconds(const std::optional<Instant> &lastRequestedAt, const Instant &now) {
    if (!lastRequestedAt) return 0;
    const std::int64_t endMs = lastRequestedAt->millisSinceEpoch() + kSeconds * 1000LL;
    const std::int64_t nowMs = now.millisSinceEpoch();
    if (nowMs >= endMs) return 0;
    // Adding 999 rounds up: 1 ms left gives 1, 59,001 ms gives 60.
    return static_cast<int>((endMs - nowMs + 999) / 1000);
}
