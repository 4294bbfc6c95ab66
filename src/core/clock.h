#pragma once

#include "core/instant.h"

#include <cstdint>
#include <memory>

// Where "now" comes from. Everything that stamps or compares times takes a clock so tests can
// fix and move time instead of waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant nowUtc() const = 0;
    Instant now() const { return nowUtc().toLocal(); }  // device-local, as stamps on todos are
    // Microseconds on this machine's monotonic clock, from an arbitrary start: what has passed
    // between two readings, whatever the wall clock was set to meanwhile.
    virtual std::int64_t monotonicMicros() const = 0;

    static std::shared_ptr<Clock> system();
};

class SystemClock final : public Clock {
public:
    Instant nowUtc() const override;
    std::int64_t monotonicMicros() const override;
};

// set() and a step back move the wall clock alone, as a user or a time server does; a step ahead
// is time passing, which moves both.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Instant start) : m_now(start.toUtc()) {}
    Instant nowUtc() const override { return m_now; }
    std::int64_t monotonicMicros() const override { return m_monotonic; }
    void set(Instant t) { m_now = t.toUtc(); }
    void advanceMicros(std::int64_t us) {
        m_now = m_now.addMicros(us);
        if (us > 0) m_monotonic += us;
    }
    void advanceSeconds(std::int64_t s) { advanceMicros(s * 1000000); }

private:
    Instant m_now;
    std::int64_t m_monotonic = 0;
};
