#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <compare>
#include <cstdint>
#include <optional>

// A point in time with microsecond precision and a local/UTC flag.
// The flag says how the time is shown and written: a local time is written as the
// device's wall-clock time without an offset, a UTC time ends in "Z". Comparisons of
// order use the instant; equality also compares the flag (a local and a UTC value
// for the same instant are different values, as they write differently).
// Packed: 9 bytes instead of 16, so that the seven times of a todo held by the thousand sit side by
// side without a padded word each.
class [[gnu::packed]] Instant {
public:
    struct Fields {
        int year = 1970;
        int month = 1;  // 1..12
        int day = 1;    // 1..31
        int hour = 0;
        int minute = 0;
        int second = 0;
        int microsecond = 0;  // 0..999999
        int weekday = 4;      // 1 = Monday .. 7 = Sunday
    };

    constexpr Instant() = default;

    static constexpr Instant fromMicrosUtc(std::int64_t micros) { return Instant(micros, true); }
    static constexpr Instant fromMicrosLocal(std::int64_t micros) { return Instant(micros, false); }
    static Instant fromUtcFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                 int microsecond = 0);
    // Wall-clock fields in the device's time zone.
    static Instant fromLocalFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                   int microsecond = 0);
    static Instant fromQDateTime(const QDateTime &dt);

    // ISO-8601: "2024-03-05", "2024-03-05T09:07:02.125250", a blank in place of "T",
    // "Z" or an offset ("+08:00", "+0800", "+08") for UTC. Without a zone the text is a local time.
    static std::optional<Instant> tryParse(QStringView text);
    static std::optional<Instant> tryParse(const char *utf8, qsizetype length);
    // Throws FormatError naming the text.
    static Instant parse(QStringView text);

    constexpr std::int64_t microsSinceEpoch() const { return m_micros; }
    std::int64_t millisSinceEpoch() const;
    constexpr bool isUtc() const { return m_zone == kUtc; }
    Instant toUtc() const { return Instant(m_micros, true); }
    Instant toLocal() const { return Instant(m_micros, false); }

    Fields fields() const;  // in the value's own zone
    // Offset of the device's zone at this instant, in seconds (0 for UTC values).
    int offsetSeconds() const;

    Instant addMicros(std::int64_t micros) const { return Instant(m_micros + micros, isUtc()); }
    Instant addSeconds(std::int64_t seconds) const { return addMicros(seconds * 1000000); }
    std::int64_t microsTo(const Instant &later) const { return later.m_micros - m_micros; }

    bool isBefore(const Instant &o) const { return m_micros < o.m_micros; }
    bool isAfter(const Instant &o) const { return m_micros > o.m_micros; }
    bool isAtSameMomentAs(const Instant &o) const { return m_micros == o.m_micros; }
    friend bool operator==(const Instant &, const Instant &) = default;

    // "2024-03-05T09:07:02.125", "...125250" when the microseconds are not zero, "Z" for UTC.
    QString toIsoString() const;
    // Appends the ISO text to a UTF-8 buffer; returns the number of bytes written (at most 32).
    int writeIso(char *out) const;
    QDateTime toQDateTime() const;  // millisecond precision

private:
    friend class OptionalInstant;
    // The zone byte has room for a third value, which OptionalInstant uses for "none": an optional
    // time then costs no more than a time.
    enum Zone : std::uint8_t { kLocal, kUtc, kNone };
    constexpr Instant(std::int64_t micros, bool utc) : m_micros(micros), m_zone(utc ? kUtc : kLocal) {}
    std::int64_t m_micros = 0;
    std::uint8_t m_zone = kUtc;
};

// std::optional<Instant> in the size of an Instant (9 bytes instead of 10), for records held by the
// thousand. It reads and assigns like the optional it stands for and converts to it.
class OptionalInstant {
public:
    constexpr OptionalInstant() noexcept { m_value.m_zone = Instant::kNone; }
    constexpr OptionalInstant(std::nullopt_t) noexcept : OptionalInstant() {}
    constexpr OptionalInstant(const Instant &v) noexcept : m_value(v) {}
    constexpr OptionalInstant(const std::optional<Instant> &v) noexcept : OptionalInstant() {
        if (v) m_value = *v;
    }
    constexpr operator std::optional<Instant>() const {
        return has_value() ? std::optional<Instant>(m_value) : std::nullopt;
    }

    constexpr bool has_value() const noexcept { return m_value.m_zone != Instant::kNone; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    constexpr const Instant &operator*() const noexcept { return m_value; }
    constexpr const Instant *operator->() const noexcept { return &m_value; }
    const Instant &value() const {
        if (!has_value()) throw std::bad_optional_access();
        return m_value;
    }
    constexpr Instant value_or(const Instant &fallback) const { return has_value() ? m_value : fallback; }
    constexpr void reset() noexcept { *this = OptionalInstant(); }
    constexpr Instant &emplace(const Instant &v) noexcept { return m_value = v; }

    // Every "none" holds the same bytes, so comparing the values compares the optionals.
    friend bool operator==(const OptionalInstant &, const OptionalInstant &) = default;
    friend constexpr bool operator==(const OptionalInstant &a, std::nullopt_t) { return !a.has_value(); }
    friend constexpr bool operator==(const OptionalInstant &a, const Instant &b) {
        return a.has_value() && a.m_value == b;
    }
    friend constexpr bool operator==(const OptionalInstant &a, const std::optional<Instant> &b) {
        return a == OptionalInstant(b);
    }

private:
    Instant m_value;
};
static_assert(sizeof(Instant) == 9 && sizeof(OptionalInstant) == sizeof(Instant));

// Day and second arithmetic shared by the time code.
namespace civil {
std::int64_t daysFromCivil(int y, int m, int d);
void civilFromDays(std::int64_t z, int &y, int &m, int &d);
int daysInMonth(int y, int m);
}

// The device's time zone, with a per-day cache: converting thousands of stored local
// times must not cost a time-zone query each.
namespace local_zone {
int offsetSecondsAtUtc(std::int64_t utcSeconds);
std::int64_t utcSecondsFromWall(std::int64_t wallSeconds);
// Forget cached offsets (tests that change TZ call this).
void reset();
}
