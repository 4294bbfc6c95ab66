/*
 * Pins down how a greeting follows from local time: the hour selects a salutation and a phrase
 * band, and a four-hour period together with a nonce selects one phrase of that band. Times come
 * from at(), passed directly or inside a FakeClock, so the machine's current time plays no part.
 * Phrase tests mostly look up the result of greetingMessage in greetingPhrases, which leaves open
 * which phrase comes out. The shuffle test feeds the nonce it gets back into greetingMessage to
 * see that the phrase really changes.
 */
#include "core/clock.h"
#include "l10n/greeting.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QtCore/QRandomGenerator>

namespace greeting_test {

using l10n::GreetingBand;

namespace {
const AppLocalizations &zh() { return AppLocalizations::chinese(); }
const AppLocalizations &en() { return AppLocalizations::english(); }
Instant at(int hour, int minute = 0, int day = 12) { return Instant::fromLocalFields(2025, 3, day, hour, minute); }
}  // namespace

TEST(Greeting, SalutationFollowsTheHourBands) {
    struct Case {
        int hour, minute;
        const char *zh;
        const char *en;
    };
    // Cases sit on both sides of the edges: 4:59 is still night, 5:00 is morning. 13:30 and 14:00
    // differ in Chinese only, since English says "Good afternoon" for both.
    const Case cases[] = {
        {4, 59, "夜深了~ ", "Still awake, "},     {5, 0, "早~ ", "Good morning, "},
        {10, 59, "早~ ", "Good morning, "},       {11, 0, "午安~ ", "Good afternoon, "},
        {13, 30, "午安~ ", "Good afternoon, "},   {14, 0, "下午好~ ", "Good afternoon, "},
        {17, 30, "下午好~ ", "Good afternoon, "}, {18, 0, "晚上好~ ", "Good evening, "},
        {22, 30, "晚上好~ ", "Good evening, "},   {23, 0, "夜深了~ ", "Still awake, "},
        {0, 0, "夜深了~ ", "Still awake, "},
    };
    for (const Case &c : cases) {
        FakeClock clock(at(c.hour, c.minute));
        EXPECT_EQ(greetingSalutation(zh(), clock), QString::fromUtf8(c.zh)) << c.hour << ":" << c.minute;
        EXPECT_EQ(greetingSalutation(en(), clock), QString::fromUtf8(c.en)) << c.hour << ":" << c.minute;
    }
}

TEST(Greeting, PhraseComesFromTheBandOfTheHour) {
    // Phrase bands are finer than salutations and end at other hours: 22 is already late here,
    // while the salutation at 22:30 is still "Good evening". Hour 23 is late and 0 is night, so
    // the band also changes at midnight.
    const std::pair<int, GreetingBand> cases[] = {
        {4, GreetingBand::night},      {5, GreetingBand::morning},    {10, GreetingBand::morning},
        {11, GreetingBand::lunch},     {12, GreetingBand::lunch},     {13, GreetingBand::middayRest},
        {14, GreetingBand::afternoon}, {16, GreetingBand::afternoon}, {17, GreetingBand::dinner},
        {18, GreetingBand::dinner},    {19, GreetingBand::evening},   {21, GreetingBand::evening},
        {22, GreetingBand::late},      {23, GreetingBand::late},      {0, GreetingBand::night},
    };
    for (const auto &[hour, band] : cases) {
        EXPECT_EQ(greetingBandForHour(hour), band) << hour;
        for (const AppLocalizations *texts : {&zh(), &en()}) {
            // Zero and the largest nonce are the ends of the range; both must still land on a
            // phrase inside the band's list.
            for (std::int64_t nonce : {0, 1, 77, kGreetingMaxNonce}) {
                const QString phrase = greetingMessage(*texts, QStringLiteral("Nova"), nonce, at(hour, 30));
                EXPECT_TRUE(greetingPhrases(*texts, band, QStringLiteral("Nova")).contains(phrase))
                    << hour << " " << phrase.toStdString();
            }
        }
    }
    EXPECT_TRUE(greetingPhrases(en(), GreetingBand::morning, {}).contains(greetingMessage(en(), {}, 0, at(10, 59))));
    EXPECT_TRUE(greetingPhrases(en(), GreetingBand::lunch, {}).contains(greetingMessage(en(), {}, 0, at(11, 0))));
}

TEST(Greeting, BandsHoldTheirPhrasesAndTheSupervisorName) {
    // Indexed by the numeric value of GreetingBand, so the order must follow the enum and a new
    // band needs its count here. Both languages must hold equally many phrases.
    const int counts[] = {14, 10, 9, 14, 10, 14, 10, 12};
    for (const AppLocalizations *texts : {&zh(), &en()}) {
        for (int band = 0; band < l10n::kGreetingBandCount; ++band) {
            const QStringList phrases =
                greetingPhrases(*texts, static_cast<GreetingBand>(band), QStringLiteral("Nova"));
            EXPECT_EQ(phrases.size(), counts[band]) << texts->localeName().toStdString() << " band " << band;
            for (const QString &p : phrases) EXPECT_EQ(p, p.trimmed());
        }
    }
    EXPECT_EQ(greetingPhrases(zh(), GreetingBand::evening, QStringLiteral("Nova")).at(5),
              QStringLiteral("Nova也在陪你慢慢收尾"));
    EXPECT_EQ(greetingPhrases(en(), GreetingBand::evening, QStringLiteral("Nova")).at(5),
              QStringLiteral("Nova is here as you wind down"));
    // A name of blanks only counts as no name, and the built-in one takes its place.
    EXPECT_EQ(greetingPhrases(en(), GreetingBand::evening, QStringLiteral("  ")).at(5),
              QStringLiteral("Vidu ZI Vuzaruduze is here as you wind down"));
}

TEST(Greeting, RotationPeriodChangesEveryFourHours) {
    // Periods start at local hours divisible by four: 12:00 to 15:59 is one period, and 16:00
    // opens the next.
    EXPECT_EQ(greetingRotationPeriod(at(12, 0)), greetingRotationPeriod(at(15, 59)));
    EXPECT_EQ(greetingRotationPeriod(at(13, 0)), greetingRotationPeriod(at(14, 0)));
    EXPECT_NE(greetingRotationPeriod(at(15, 59)), greetingRotationPeriod(at(16, 0)));
    EXPECT_NE(greetingRotationPeriod(at(3, 59)), greetingRotationPeriod(at(4, 0)));
    // The date is part of the period, so the same hour a day later differs.
    EXPECT_NE(greetingRotationPeriod(at(8, 0, 12)), greetingRotationPeriod(at(8, 0, 13)));
    // A UTC instant counts by its local hour.
    EXPECT_EQ(greetingRotationPeriod(at(9, 0).toUtc()), greetingRotationPeriod(at(9, 0)));
}

TEST(Greeting, ChoiceIsStableForAPeriodAndNonce) {
    for (std::int64_t nonce : {0, 5, 123456}) {
        // Both times lie in the 12 to 16 period and in the afternoon band. The band matters too:
        // 12:30 shares the period but draws from the lunch phrases.
        EXPECT_EQ(greetingMessage(en(), {}, nonce, at(14, 5)), greetingMessage(en(), {}, nonce, at(15, 55)));
    }
    // Over a day of periods the unshuffled phrase is not always the same one.
    QSet<QString> seen;
    for (int day = 1; day <= 28; ++day) seen.insert(greetingMessage(en(), {}, 0, at(9, 0, day)));
    EXPECT_GT(seen.size(), 3);
}

TEST(Greeting, ShuffleNeverGivesZeroAndAvoidsThePhraseShown) {
    FakeClock clock(at(15, 0));
    // The fixed seed makes all 200 draws repeatable.
    QRandomGenerator random(42);
    for (int i = 0; i < 200; ++i) {
        // Every third round starts from nonce 0, the unshuffled state; the others start from i
        // itself.
        const std::int64_t current = i % 3 == 0 ? 0 : i;
        const QString shown = greetingMessage(zh(), {}, current, clock);
        const std::int64_t next = greetingShuffleNonce(zh(), shown, current, {}, clock, &random);
        ASSERT_GE(next, 1);
        ASSERT_LE(next, kGreetingMaxNonce);
        EXPECT_NE(next, current);
        // A new nonce alone is not enough: a band has at most 14 phrases, so different nonces can
        // lead to the same one.
        EXPECT_NE(greetingMessage(zh(), {}, next, clock), shown);
    }
}

}  // namespace greeting_test
