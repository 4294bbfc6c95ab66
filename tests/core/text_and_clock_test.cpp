#include "core/clock_style.h"
#include "core/grapheme_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A user-visible character counts once however many code units it takes, and a cut never splits one.
TEST(GraphemeText, CountsAndCutsWhatTheUserSees) {
    const struct {
        QString text;
        qsizetype count;
        QString firstTwo;
    } cases[] = {
        {u""_s, 0, u""_s},
        {u"ab"_s, 2, u"ab"_s},
        {u"🦊x"_s, 2, u"🦊x"_s},
        {u"👍🏽👍🏽👍🏽"_s, 3, u"👍🏽👍🏽"_s},
        {u"e\u0301a\u0301b"_s, 3, u"e\u0301a\u0301"_s},
        {u"🇨🇳🇬🇧!"_s, 3, u"🇨🇳🇬🇧"_s},
        {u"溪岚手记"_s, 4, u"溪岚"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(graphemeCount(c.text), c.count) << c.text.toStdString();
        EXPECT_EQ(truncateGraphemes(c.text, 2), c.firstTwo) << c.text.toStdString();
    }
}

// The system's short time format says which clock it uses; times are written on that clock in the
// UI language.
TEST(ClockStyle, FollowsTheLocalesClockAndWritesTheUiLanguage) {
    EXPECT_FALSE(uses24HourClock(QLocale(u"en_US"_s)));
    EXPECT_TRUE(uses24HourClock(QLocale(u"en_GB"_s)));
    EXPECT_TRUE(uses24HourClock(QLocale(u"de_DE"_s)));
    const QTime evening(21, 5);
    EXPECT_EQ(shortTimeOfDay(evening, false, true), u"21:05"_s);
    EXPECT_EQ(shortTimeOfDay(evening, true, true), u"21:05"_s);
    EXPECT_EQ(shortTimeOfDay(evening, false, false), u"9:05 PM"_s);
    EXPECT_EQ(shortTimeOfDay(evening, true, false), u"下午9:05"_s);
    EXPECT_EQ(shortTimeOfDay(QTime(9, 5), true, true), u"09:05"_s);
}
