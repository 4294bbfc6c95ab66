#include "core/instant.h"

#include <gtest/gtest.h>

// Stored and synced times come from outside: a year too large for the microsecond clock must be
// refused, not wrapped round to some other date.
TEST(InstantRange, YearsBeyondTheClockAreRefused) {
    for (const char *text :
         {"+999999-12-31T23:59:59Z", "-999999-01-01T00:00:00Z", "+275761-01-01T00:00:00Z", "+300000-01-01"})
        EXPECT_FALSE(Instant::tryParse(QString::fromUtf8(text))) << text;
    const auto edge = Instant::tryParse(QStringLiteral("+275760-09-13T00:00:00Z"));
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->microsSinceEpoch(), 8640000000000000000LL);
    EXPECT_TRUE(Instant::tryParse(QStringLiteral("-271820-01-01T00:00:00Z")));
}

// Every time the reader accepts must survive being written as UTC and as local time and read
// again: an offset must not carry it past the last year the reader takes. (Tests run at +08:00.)
TEST(InstantRange, EveryAcceptedTimeReadsBackInBothZones) {
    struct Case {
        const char *text;
        bool accepted;
    };
    const Case cases[] = {
        {"+275760-12-31T23:59:59-10:00", false},  // UTC year 275761
        {"-271820-01-01T00:00:00+05:00", false},  // UTC year -271821
        {"+275760-12-31T20:00:00Z", false},       // local year 275761
        {"-271820-01-01T03:00:00", false},        // local, UTC year -271821
        {"+275760-12-31T23:59:59", true},         // local, UTC still 275760
        {"+275760-12-31T15:59:59Z", true},       {"-271820-01-01T08:00:00Z", true},
        {"2025-03-07T09:05:03.042+08:00", true},
    };
    for (const Case &c : cases) {
        const auto parsed = Instant::tryParse(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.has_value(), c.accepted) << c.text;
        if (!parsed) continue;
        for (const Instant &written : {parsed->toUtc(), parsed->toLocal()}) {
            const auto again = Instant::tryParse(written.toIsoString());
            ASSERT_TRUE(again) << c.text << " written as " << written.toIsoString().toStdString();
            EXPECT_EQ(again->microsSinceEpoch(), parsed->microsSinceEpoch()) << c.text;
        }
    }
}
