/*
 * Checks how a stored avatar id is reduced to a known one, which icon each id draws, and how the
 * day and night avatar follows the local clock. The pure functions are tested on fixed instants
 * first. The last test then drives the stateful object on a FakeClock and fires its switch by
 * hand, so nothing here waits for a real timer. That clock is installed through a static setter
 * and taken out again at the end.
 */
#include "core/clock.h"
#include "core/material_icons.h"
#include "core/profile_avatar.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

namespace {
// Takes local wall-clock fields, because the day and night rules below turn at local hours.
Instant local(int day, int hour, int minute = 0, int second = 0) {
    return Instant::fromLocalFields(2025, 6, day, hour, minute, second);
}
}  // namespace

TEST(ProfileAvatar, NormalizesToTheKnownIds) {
    EXPECT_EQ(ProfileAvatarId::all().size(), 25);
    EXPECT_EQ(ProfileAvatarId::all().first(), QStringLiteral("brand"));
    EXPECT_EQ(ProfileAvatarId::all().last(), QStringLiteral("gift"));
    EXPECT_EQ(ProfileAvatarId::normalize(QStringLiteral("sun")), QStringLiteral("sun"));
    // Missing, empty, wrongly cased and unknown ids share one fallback: the match is exact, so
    // "Sun" is not "sun".
    for (const std::optional<QString> &id :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("Sun")),
          std::optional<QString>(QStringLiteral("unicorn"))}) {
        EXPECT_EQ(ProfileAvatarId::normalize(id), QStringLiteral("brand"));
    }
}

TEST(ProfileAvatar, EveryIdHasAGlyphInTheIconFont) {
    EXPECT_EQ(profileAvatarIcon(QStringLiteral("moon")), QStringLiteral("nightlight_round"));
    EXPECT_EQ(profileAvatarIcon(QStringLiteral("gift")), QStringLiteral("card_giftcard"));
    EXPECT_EQ(profileAvatarIcon(QStringLiteral("brand")), QStringLiteral("bookmark_border"));
    EXPECT_EQ(profileAvatarIcon(QStringLiteral("nope")), QStringLiteral("bookmark_border"));
    for (const QString &id : ProfileAvatarId::all()) {
        EXPECT_FALSE(MaterialIcons::glyph(profileAvatarIcon(id)).isEmpty()) << id.toStdString();
    }
    // Outlined names fall back to the filled glyph the font has.
    EXPECT_EQ(MaterialIcons::codepoint(u"wb_sunny_outlined"), MaterialIcons::codepoint(u"wb_sunny"));
    EXPECT_EQ(MaterialIcons::codepoint(u"wb_sunny"), std::optional<char32_t>(0xE430));
    EXPECT_EQ(MaterialIcons::codepoint(u"no_such_icon"), std::nullopt);
    EXPECT_EQ(MaterialIcons::fontFamily(), QStringLiteral("Material Icons"));
}

TEST(ProfileAvatar, DayRunsFromSixToEighteen) {
    // The start counts as day and the end as night: 06:00:00 is day, 18:00:00 is not.
    EXPECT_FALSE(isDaytimeProfileAvatar(local(10, 5, 59, 59)));
    EXPECT_TRUE(isDaytimeProfileAvatar(local(10, 6)));
    EXPECT_TRUE(isDaytimeProfileAvatar(local(10, 17, 59, 59)));
    EXPECT_FALSE(isDaytimeProfileAvatar(local(10, 18)));
    EXPECT_FALSE(isDaytimeProfileAvatar(local(10, 0)));
}

TEST(ProfileAvatar, SchedulesTheNextSwitchOneSecondAfterIt) {
    struct Case {
        Instant now;
        Instant nextSwitch;
        std::int64_t delayMs;
    };
    // The delay is the distance to the switch plus 1000 ms: 05:59:59 is 1 s before 06:00 and gives
    // 2000. Exactly on a switch, the next one is twelve hours on, not now.
    const Case cases[] = {
        {local(10, 5, 59, 59), local(10, 6), 2000},
        {local(10, 6), local(10, 18), 12 * 3600 * 1000 + 1000},
        {local(10, 18), local(11, 6), 12 * 3600 * 1000 + 1000},
        {local(10, 23, 30), local(11, 6), 6 * 3600 * 1000 + 30 * 60 * 1000 + 1000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nextProfileAvatarSwitch(c.now), c.nextSwitch) << c.now.toIsoString().toStdString();
        EXPECT_EQ(profileAvatarSwitchDelayMs(c.now), c.delayMs) << c.now.toIsoString().toStdString();
    }
}

TEST(ProfileAvatar, DayNightStateSwitchesWhileActiveOnly) {
    auto clock = std::make_shared<FakeClock>(local(10, 5, 59, 59));
    ProfileAvatarDayNight::setDefaultClock(clock);
    {
        // The block ends this object's life before the default clock is cleared below.
        ProfileAvatarDayNight state;
        QSignalSpy switched(&state, &ProfileAvatarDayNight::isDayChanged);
        // A delay of -1 means that no switch is pending, here before activation and later after
        // deactivation.
        EXPECT_EQ(state.pendingDelayMs(), -1);
        state.setActive(true);
        EXPECT_FALSE(state.isDay());
        EXPECT_EQ(state.iconName(), QStringLiteral("nightlight_round"));
        EXPECT_EQ(state.pendingDelayMs(), 2000);

        // 06:00:01 is where the 2000 ms delay from 05:59:59 runs out.
        clock->set(local(10, 6, 0, 1));
        state.fireSwitch();
        EXPECT_TRUE(state.isDay());
        EXPECT_EQ(state.iconName(), profileAvatarIcon(QStringLiteral("sun")));
        EXPECT_EQ(switched.count(), 1);
        EXPECT_EQ(state.pendingDelayMs(), 12 * 3600 * 1000);  // 18:00:00 + 1 s from 06:00:01

        state.setActive(false);
        EXPECT_EQ(state.pendingDelayMs(), -1);
        // 19:00 is night, so a state that still recomputed would turn to false here.
        clock->set(local(10, 19));
        state.fireSwitch();  // a timer that fires after removal does nothing
        EXPECT_TRUE(state.isDay());
    }
    ProfileAvatarDayNight::setDefaultClock(nullptr);
}
