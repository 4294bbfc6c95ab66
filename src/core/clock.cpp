/*
 * Reads the wall clock for dates and the steady clock for durations, both in microseconds.
 */
#include "core/clock.h"

#include <chrono>

Instant SystemClock::nowUtc() const {
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return Instant::fromMicrosUtc(us);
}

std::int64_t SystemClock::monotonicMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<Clock> Clock::system() {
    // Made on the first call and shared by later callers.
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
