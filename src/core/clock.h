#pragma once

#include "core/instant.h"

#include <memory>

// Where "now" comes from. Everything that stamps or compares times takes a clock so tests can
// fix and move time instead of waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant nowUtc() const = 0;
    Instant now() const { return nowUtc().toLocal(); }  // device-local, as stamps on todos are

    static std::shared_ptr<Clock> system();
};

class SystemClock final : public Clock {
public:
    Instant nowUtc() const override;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(Instant start) : m_now(start.toUtc()) {}
    Instant nowUtc() const override { return m_now; }
    void set(Instant t) { m_now = t.toUtc(); }
    void advanceMicros(std::int64_t us) { m_now = m_now.addMicros(us); }
    void advanceSeconds(std::int64_t s) { advanceMicros(s * 1000000); }

private:
    Instant m_now;
};
