/*
 * Checks that Instant turns calendar fields and ISO text into microseconds since the epoch and
 * back without loss, and that OptionalInstant behaves like std::optional<Instant>. An Instant also
 * carries a UTC or local flag, which decides how it is written and takes part in equality.
 * Expected values for local times are worked out for UTC+8, so these tests depend on the time zone
 * they run in.
 */
#include "core/instant.h"
#include "core/app_error.h"

#include <gtest/gtest.h>

TEST(Instant, WritesMillisecondsAndMicrosecondsAsHeld) {
    // Test zone is Asia/Shanghai (UTC+8): a local value writes its wall-clock time without offset.
    const Instant local = Instant::fromLocalFields(2024, 3, 5, 9, 7, 2, 125000);
    // The last field is in microseconds: 125000 is a whole number of milliseconds and gets three
    // digits, 125250 needs all six, and zero is still written as .000.
    EXPECT_EQ(local.toIsoString(), "2024-03-05T09:07:02.125");
    EXPECT_EQ(local.toUtc().toIsoString(), "2024-03-05T01:07:02.125Z");
    EXPECT_EQ(Instant::fromLocalFields(2024, 3, 5, 9, 7, 2, 125250).toIsoString(), "2024-03-05T09:07:02.125250");
    EXPECT_EQ(Instant::fromUtcFields(2024, 3, 5, 9, 7, 2, 0).toIsoString(), "2024-03-05T09:07:02.000Z");
    // One microsecond before the epoch, so the count is -1: the split into fields must round down
    // to the previous second, not towards zero.
    EXPECT_EQ(Instant::fromUtcFields(1969, 12, 31, 23, 59, 59, 999999).toIsoString(), "1969-12-31T23:59:59.999999Z");
}

TEST(Instant, RoundTripsKeepMicrosecondsAndFlag) {
    const Instant values[] = {Instant::fromLocalFields(2024, 2, 29, 23, 59, 59, 999999),
                              Instant::fromUtcFields(2024, 2, 29, 0, 0, 0, 1),
                              Instant::fromMicrosUtc(1733000000123456),
                              Instant::fromMicrosLocal(1733000000123456),
                              Instant::fromMicrosUtc(-1),
                              Instant::fromUtcFields(1900, 1, 1)};
    for (const Instant &v : values) {
        // The flag travels in the text itself: a trailing Z is read back as UTC, its absence as
        // local.
        const auto back = Instant::tryParse(v.toIsoString());
        ASSERT_TRUE(back.has_value()) << v.toIsoString().toStdString();
        EXPECT_EQ(*back, v) << v.toIsoString().toStdString();
        EXPECT_EQ(back->isUtc(), v.isUtc());
    }
}

TEST(Instant, ParsesTheIsoShapesOthersWrite) {
    struct Case {
        const char *text;
        const char *utcIso;  // expected instant, written as UTC
        bool utc;
    };
    // Text with Z or an offset gives a UTC value, text without either a local one: 17:05:03+08:00
    // loses eight hours, 01:05:03-0800 gains eight, and both are 09:05:03 UTC. A seventh fraction
    // digit is cut off, not rounded: .1234567 becomes .123456 and not .123457.
    const Case cases[] = {
        {"2025-03-07 09:05:03.042Z", "2025-03-07T09:05:03.042Z", true},  // the server's date format
        {"2025-03-07T09:05:03Z", "2025-03-07T09:05:03.000Z", true},
        {"2025-03-07T09:05:03.1234567Z", "2025-03-07T09:05:03.123456Z", true},
        {"2025-03-07T17:05:03+08:00", "2025-03-07T09:05:03.000Z", true},
        {"2025-03-07T01:05:03-0800", "2025-03-07T09:05:03.000Z", true},
        {"2025-03-07", "2025-03-06T16:00:00.000Z", false},  // local midnight in UTC+8
        {"2025-03-07T17:05", "2025-03-07T09:05:00.000Z", false},
        {"20250307T170503", "2025-03-07T09:05:03.000Z", false},
    };
    for (const auto &c : cases) {
        const auto v = Instant::tryParse(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        // Compared as UTC so that local and UTC results share one written form; the flag is
        // checked separately.
        EXPECT_EQ(v->toUtc().toIsoString(), QString::fromLatin1(c.utcIso)) << c.text;
        EXPECT_EQ(v->isUtc(), c.utc) << c.text;
    }
}

TEST(Instant, RejectsTextThatIsNoDate) {
    // Days outside the month are refused, not carried over: 2025-02-30 must not become 2 March. A
    // point without digits, text after the Z, a two-digit year and a one-digit offset are refused
    // too.
    const char *bad[] = {"",
                         "yesterday",
                         "2025-13-01",
                         "2025-02-30",
                         "2025-03-07T25:00:00",
                         "2025-03-07T09:05:03.Z",
                         "2025-03-07T09:05:03Zjunk",
                         "25-03-07",
                         "2025-03-07T09:05:03+8"};
    for (const char *text : bad) EXPECT_FALSE(Instant::tryParse(QString::fromLatin1(text)).has_value()) << text;
    // The throwing counterpart of tryParse: the same kind of bad text raises FormatError here.
    EXPECT_THROW(Instant::parse(u"nope"), FormatError);
}

TEST(Instant, FieldsAndOrdering) {
    const Instant utc = Instant::fromUtcFields(2024, 12, 31, 20, 0, 0);
    // 20:00 plus eight hours is 04:00 on 1 January, so the year, day and hour all change.
    const auto local = utc.toLocal().fields();  // UTC+8 is already the next day
    EXPECT_EQ(local.year, 2025);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, 4);
    EXPECT_EQ(local.weekday, 3);  // 2025-01-01 was a Wednesday
    EXPECT_TRUE(utc.isAtSameMomentAs(utc.toLocal()));
    // The moment is the same but the flag differs, so equality fails where isAtSameMomentAs holds.
    EXPECT_NE(utc, utc.toLocal());
    EXPECT_TRUE(utc.isBefore(utc.addMicros(1)));
}

// "None" differs from every time, the zero time in either zone included; every comparison and
// conversion agrees with std::optional<Instant>'s.
TEST(OptionalInstant, KeepsNoneApartFromEveryTimeAsAnOptionalDoes) {
    // Zero in both zones and its neighbours 1 and -1 are the values an empty state kept inside the
    // number would most easily be confused with.
    const std::optional<Instant> values[] = {std::nullopt, Instant(), Instant::fromMicrosLocal(0),
                                             Instant::fromMicrosUtc(1), Instant::fromMicrosLocal(-1),
                                             Instant::fromUtcFields(2025, 6, 1, 9)};
    for (const std::optional<Instant> &a : values) {
        const OptionalInstant at = a;
        EXPECT_EQ(at.has_value(), a.has_value());
        EXPECT_EQ(bool(at), a.has_value());
        EXPECT_TRUE(std::optional<Instant>(at) == a);
        // The fallback 7 is not among the values, so a fallback used by mistake would show.
        EXPECT_EQ(at.value_or(Instant::fromMicrosUtc(7)), a.value_or(Instant::fromMicrosUtc(7)));
        if (a) {
            EXPECT_EQ(at->isUtc(), a->isUtc());
            EXPECT_EQ(at, *a);
        }
        // Each value meets each other one and itself, both as two OptionalInstants and as one
        // against a std::optional.
        for (const std::optional<Instant> &b : values) {
            EXPECT_EQ(at == OptionalInstant(b), a == b);
            EXPECT_EQ(at == b, a == b);
        }
    }

    // Starts with a value so that reset has something to clear; the result must equal none and a
    // fresh OptionalInstant, but not the zero time.
    OptionalInstant at = Instant::fromMicrosLocal(5);
    at.reset();
    EXPECT_EQ(at, std::nullopt);
    EXPECT_EQ(at, OptionalInstant());
    EXPECT_NE(at, Instant());
    EXPECT_THROW(at.value(), std::bad_optional_access);
    // Filling it again after the reset shows that the empty state is not final.
    at.emplace(Instant::fromMicrosLocal(3));
    EXPECT_EQ(at.value(), Instant::fromMicrosLocal(3));
}
