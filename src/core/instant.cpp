/*
 * Converts between a count of microseconds since 1970 and calendar fields, QDateTime and ISO text.
 * An Instant holds that count, taken in UTC, and a flag that says whether its fields are shown in
 * UTC or in local time. The civil functions do the calendar arithmetic without any zone;
 * local_zone supplies offsets from a cache shared by the process and guarded by a mutex. Writing
 * goes from count to offset to fields to text, and parsing goes the other way, checking the fields
 * before it builds the count.
 */
#include "core/instant.h"

#include "core/app_error.h"

#include <QtCore/QTimeZone>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace civil {
// Howard Hinnant's algorithms: proleptic Gregorian calendar, no time-zone involvement.
std::int64_t daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so the leap day falls at the end and January and February
    // belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years as well: y = -1 gives era -1 and yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The fraction gives the days before the month, counted from March: for April it is (153 * 1 +
    // 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2000-03-01, era is 5 and doe is 0, so the result is 730485 - 719468 = 11017.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil. Day 0 becomes 719468, which is era 4 and doe 135080; from that
// follow yoe 369, doy 306 and mp 10, which is 1 January of the March-based year 1969, hence 1970.
void civilFromDays(std::int64_t z, int &y, int &m, int &d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before the division; otherwise the last days of a March-based
    // year could be counted into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// The month must be 1..12, as it indexes the table; parseIso checks it before calling.
int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2) {
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[m - 1];
}
}  // namespace civil

namespace {
constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kSecondsPerDay = 86400;

// Plain division truncates toward zero. Rounding down puts times before 1970 in the right second
// and day: floorDiv(-1, 86400) is -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

namespace local_zone {
namespace {
// Function-local so the cache works even when a local time is made during static initialisation.
struct ZoneCache {
    std::mutex mutex;
    std::unordered_map<std::int64_t, std::pair<int, int>> dayOffsets;  // utc day -> offsets at start and end
    bool zoneRead = false;
    QTimeZone zone;
};

ZoneCache &cache() {
    static ZoneCache c;
    return c;
}

// The caller must hold the cache's mutex, since the first call after a start or a reset stores the
// zone.
int queryOffset(ZoneCache &c, std::int64_t utcSeconds) {
    if (!c.zoneRead) {
        c.zone = QTimeZone::systemTimeZone();
        c.zoneRead = true;
    }
    // Without a valid system zone, local time is the same as UTC.
    if (!c.zone.isValid()) return 0;
    return c.zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, QTimeZone::utc()));
}
}  // namespace

int offsetSecondsAtUtc(std::int64_t utcSeconds) {
    ZoneCache &c = cache();
    std::lock_guard lock(c.mutex);
    const std::int64_t day = floorDiv(utcSeconds, kSecondsPerDay);
    auto it = c.dayOffsets.find(day);
    // Two queries, for the first and last second of the UTC day, serve later lookups on that day
    // as long as both offsets are equal.
    if (it == c.dayOffsets.end()) {
        const int start = queryOffset(c, day * kSecondsPerDay);
        const int end = queryOffset(c, day * kSecondsPerDay + kSecondsPerDay - 1);
        it = c.dayOffsets.emplace(day, std::make_pair(start, end)).first;
    }
    if (it->second.first == it->second.second) return it->second.first;
    return queryOffset(c, utcSeconds);  // a transition falls on this day
}

// The offset depends on the UTC time being sought, so it is found in two steps. Say a zone goes
// from +1 to +2 hours at 01:00 UTC and the wall shows 01:30 that day. Read as UTC, 01:30 gives the
// guess +2, which leads to 23:30 UTC the day before; the offset there is +1, so the result is
// 00:30 UTC.
std::int64_t utcSecondsFromWall(std::int64_t wallSeconds) {
    const int guess = offsetSecondsAtUtc(wallSeconds);
    const int second = offsetSecondsAtUtc(wallSeconds - guess);
    return wallSeconds - second;
}

// Offsets and zone are dropped together, since offsets left from the old zone would be mixed with
// those of the new one.
void reset() {
    ZoneCache &c = cache();
    std::lock_guard lock(c.mutex);
    c.dayOffsets.clear();
    c.zoneRead = false;
}
}  // namespace local_zone

Instant Instant::fromUtcFields(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    const std::int64_t days = civil::daysFromCivil(year, month, day);
    const std::int64_t secs = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return Instant(secs * kMicrosPerSecond + microsecond, true);
}

Instant Instant::fromLocalFields(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    const std::int64_t days = civil::daysFromCivil(year, month, day);
    const std::int64_t wall = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    // Only whole seconds pass through the zone; the microseconds are added afterwards. The false
    // flag marks the result as local.
    return Instant(local_zone::utcSecondsFromWall(wall) * kMicrosPerSecond + microsecond, false);
}

// The moment is kept to the millisecond. A date with a fixed offset becomes UTC and loses the
// offset; one in a named time zone becomes local.
Instant Instant::fromQDateTime(const QDateTime &dt) {
    const std::int64_t micros = dt.toMSecsSinceEpoch() * 1000;
    return Instant(micros, dt.timeSpec() == Qt::UTC || dt.timeSpec() == Qt::OffsetFromUTC);
}

std::int64_t Instant::millisSinceEpoch() const { return floorDiv(m_micros, 1000); }

int Instant::offsetSeconds() const {
    if (isUtc()) return 0;
    return local_zone::offsetSecondsAtUtc(floorDiv(m_micros, kMicrosPerSecond));
}

Instant::Fields Instant::fields() const {
    std::int64_t secs = floorDiv(m_micros, kMicrosPerSecond);
    // Stays within 0..999999 because secs was rounded down: a count of -1 gives secs -1 and micro
    // 999999, the last microsecond before 1970.
    const int micro = static_cast<int>(m_micros - secs * kMicrosPerSecond);
    // From here on secs is wall time, which the day and the time of day are taken from.
    secs += offsetSeconds();
    const std::int64_t days = floorDiv(secs, kSecondsPerDay);
    const int secOfDay = static_cast<int>(secs - days * kSecondsPerDay);
    Fields f;
    civil::civilFromDays(days, f.year, f.month, f.day);
    f.hour = secOfDay / 3600;
    f.minute = (secOfDay / 60) % 60;
    f.second = secOfDay % 60;
    f.microsecond = micro;
    // 1970-01-01 was a Thursday (4).
    f.weekday = static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
    return f;
}

namespace {
// Expects 0..99, as a larger value would give a first character that is no digit.
inline char *put2(char *p, int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}
inline char *put3(char *p, int v) {
    p[0] = static_cast<char>('0' + v / 100);
    return put2(p + 1, v % 100);
}
}  // namespace

// Returns the length and writes no terminating zero. The longest form, such as
// "+275760-09-13T00:00:00.000001Z", takes 30 characters, which the buffer must have room for.
int Instant::writeIso(char *out) const {
    const Fields f = fields();
    char *p = out;
    int year = f.year;
    if (year < 0 || year > 9999) {
        // Years outside 0..9999 take a sign and six digits so they read back unambiguously.
        *p++ = year < 0 ? '-' : '+';
        if (year < 0) year = -year;
        // Year 12345 gives "01" here, then "23" and "45" below: "+012345".
        p = put2(p, year / 10000);
        year %= 10000;
    }
    p = put2(p, year / 100);
    p = put2(p, year % 100);
    *p++ = '-';
    p = put2(p, f.month);
    *p++ = '-';
    p = put2(p, f.day);
    *p++ = 'T';
    p = put2(p, f.hour);
    *p++ = ':';
    p = put2(p, f.minute);
    *p++ = ':';
    p = put2(p, f.second);
    *p++ = '.';
    p = put3(p, f.microsecond / 1000);
    // Milliseconds are always written, the finer digits only when they are not zero: 42000 gives
    // ".042" and 42007 gives ".042007".
    if (f.microsecond % 1000 != 0) p = put3(p, f.microsecond % 1000);
    // Local time gets no mark, and parseIso reads text without a zone as local again.
    if (isUtc()) *p++ = 'Z';
    return static_cast<int>(p - out);
}

QString Instant::toIsoString() const {
    char buf[40];
    const int n = writeIso(buf);
    return QString::fromLatin1(buf, n);
}

QDateTime Instant::toQDateTime() const {
    // QDateTime holds milliseconds, so finer digits are lost, rounding down.
    return QDateTime::fromMSecsSinceEpoch(millisSinceEpoch(), isUtc() ? QTimeZone::utc() : QTimeZone::systemTimeZone());
}

namespace {
// Beyond about 292,000 years the microseconds overflow 64 bits and wrap to another date; the
// limits are those of the JavaScript date.
constexpr int kMaxYear = 275760;
constexpr int kMinYear = -271820;
bool yearInRange(int year) { return year >= kMinYear && year <= kMaxYear; }

// Reads from left to right, with i as the position the helper lambdas share and move. Each part
// must fit before the next is read, and the fields are range-checked before an Instant is made
// from them.
template <typename Ch>
std::optional<Instant> parseIso(const Ch *s, qsizetype n) {
    qsizetype i = 0;
    auto digit = [&](qsizetype at) -> int {
        // The end of the text counts as a non-digit, so readDigits needs no length check of its
        // own.
        if (at >= n) return -1;
        const auto c = s[at];
        return (c >= '0' && c <= '9') ? static_cast<int>(c - '0') : -1;
    };
    auto readDigits = [&](int count, int &value) -> bool {
        value = 0;
        for (int k = 0; k < count; ++k) {
            const int d = digit(i);
            if (d < 0) return false;
            value = value * 10 + d;
            ++i;
        }
        return true;
    };
    int sign = 1;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        sign = s[i] == '-' ? -1 : 1;
        ++i;
    }
    const bool signedYear = i == 1;
    // Years have four digits, or six after a sign.
    int year = 0;
    // Four digits, or six after a sign ("+275760-09-13").
    if (!readDigits(signedYear ? 6 : 4, year)) return std::nullopt;
    year *= sign;
    if (!yearInRange(year)) return std::nullopt;
    int month = 0, day = 0;
    // The first separator settles the form of the date: "2025-03-07" and "20250307" are read, a
    // mixture such as "2025-0307" is refused.
    const bool dashed = i < n && s[i] == '-';
    if (dashed) ++i;
    if (!readDigits(2, month)) return std::nullopt;
    if (dashed) {
        if (!(i < n && s[i] == '-')) return std::nullopt;
        ++i;
    }
    if (!readDigits(2, day)) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > civil::daysInMonth(year, month)) return std::nullopt;

    int hour = 0, minute = 0, second = 0, micro = 0;
    bool utc = false;
    int offsetSeconds = 0;
    if (i < n) {
        if (s[i] != 'T' && s[i] != 't' && s[i] != ' ') return std::nullopt;
        ++i;
        if (!readDigits(2, hour)) return std::nullopt;
        // What follows the hour settles the form of the time in the same way: "09:05:03" or
        // "090503". Minutes and seconds may be left out.
        const bool colons = i < n && s[i] == ':';
        auto sep = [&]() -> bool {
            if (colons) {
                if (!(i < n && s[i] == ':')) return false;
                ++i;
            }
            return true;
        };
        if (i < n && (colons || digit(i) >= 0)) {
            if (!sep() || !readDigits(2, minute)) return std::nullopt;
            if (i < n && ((colons && s[i] == ':') || (!colons && digit(i) >= 0))) {
                if (!sep() || !readDigits(2, second)) return std::nullopt;
                if (i < n && (s[i] == '.' || s[i] == ',')) {
                    ++i;
                    int count = 0;
                    while (digit(i) >= 0) {
                        // Digits after the sixth are read past and dropped, not rounded.
                        if (count < 6) micro = micro * 10 + digit(i);
                        ++count;
                        ++i;
                    }
                    if (count == 0) return std::nullopt;
                    // Fills up to microseconds: ".042" is read as 42 with count 3, and three more
                    // factors of ten make it 42000.
                    for (int k = count; k < 6; ++k) micro *= 10;
                }
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        if (i < n && s[i] == ' ') ++i;  // "2025-03-07 09:05:03.042 Z" is still a zone
        if (i < n) {
            if (s[i] == 'Z' || s[i] == 'z') {
                utc = true;
                ++i;
            } else if (s[i] == '+' || s[i] == '-') {
                const int offSign = s[i] == '-' ? -1 : 1;
                ++i;
                int oh = 0, om = 0;
                if (!readDigits(2, oh)) return std::nullopt;
                if (i < n && s[i] == ':') ++i;
                if (i < n && !readDigits(2, om)) return std::nullopt;
                if (oh > 23 || om > 59) return std::nullopt;
                // The offset serves only to reach UTC and is not kept: "09:05+05:30" has
                // offsetSeconds 19800 and becomes 03:35 UTC.
                utc = true;
                offsetSeconds = offSign * (oh * 3600 + om * 60);
            } else {
                return std::nullopt;
            }
        }
        if (i != n) return std::nullopt;
    }
    // A text without "Z" or an offset is local time, and a date alone is local midnight.
    const Instant parsed =
        utc ? Instant::fromUtcFields(year, month, day, hour, minute, second, micro).addSeconds(-offsetSeconds)
            : Instant::fromLocalFields(year, month, day, hour, minute, second, micro);
    // An offset can carry a time at the edge past the last year we read: refuse it, or it would be
    // written (as UTC or as local time) in a form that no longer reads back.
    if (year >= kMaxYear - 1 || year <= kMinYear + 1) {
        // "+275760-12-31T23:30:00-01:00" is already in 275761 as UTC and is refused. Both forms
        // are checked, since the local offset can cross the year's end too.
        if (!yearInRange(parsed.toUtc().fields().year) || !yearInRange(parsed.toLocal().fields().year))
            return std::nullopt;
    }
    return parsed;
}
}  // namespace

std::optional<Instant> Instant::tryParse(QStringView text) { return parseIso(text.utf16(), text.size()); }

std::optional<Instant> Instant::tryParse(const char *utf8, qsizetype length) { return parseIso(utf8, length); }

// For callers that treat unreadable text as an error; tryParse returns nullopt instead.
Instant Instant::parse(QStringView text) {
    if (auto v = tryParse(text)) return *v;
    throw FormatError(QStringLiteral("Invalid date format: \"%1\"").arg(text.toString()));
}
