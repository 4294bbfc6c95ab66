#include "core/instant.h"

#include <gtest/gtest.h>

// Stored and synced times come from outside: a year too large for the microsecond clock must be
// refused, not wrapped round to some other date.
TEST(InstantRange, YearsBeyondTheClockAreRefused) {
    for (const char *text : {"+999999-12-31T23:59:59Z", "-999999-01-01T00:00:00Z", "+275761-01-01T00:00:00Z", "+300000-01-01"})
        EXPECT_FALSE(Instant::tryParse(QString::fromUtf8(text))) << text;
    const auto edge = Instant::tryParse(QStringLiteral("+275760-09-13T00:00:00Z"));
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->microsSinceEpoch(), 8640000000000000000LL);
    EXPECT_TRUE(Instant::tryParse(QStringLiteral("-271820-01-01T00:00:00Z")));
}
