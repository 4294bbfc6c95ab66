/*
 * Covers reading a phrase list from JSON and picking one phrase from it. The pick depends on the
 * list, a salt and the clock's local four-hour slot, so a fake clock is moved within one slot and
 * then across a whole day to show what stays fixed and what varies.
 */
#include "core/app_error.h"
#include "core/clock.h"
#include "domain/tobbin/tobbin_mutterings.h"

#include <QtCore/QJsonArray>
#include <gtest/gtest.h>

TEST(TobbinMutteringsDocument, KeepsTrimmedTextsOnly) {
    // Unusable elements such as 7 or an object are skipped without failing the document; only a
    // "phrases" value that is not an array throws.
    const QJsonObject o{
        {QStringLiteral("phrases"), QJsonArray{7, QStringLiteral(""), QStringLiteral("   "),
                                               QStringLiteral("  hello  "), QJsonObject(), QStringLiteral("again")}}};
    EXPECT_EQ(TobbinMutteringsDocument::fromJson(o).phrases,
              (QStringList{QStringLiteral("hello"), QStringLiteral("again")}));
    EXPECT_TRUE(TobbinMutteringsDocument::fromJson(QJsonObject()).isEmpty());
    EXPECT_THROW(TobbinMutteringsDocument::fromJson(QJsonObject{{QStringLiteral("phrases"), QStringLiteral("one")}}),
                 FormatError);
}

TEST(TobbinMuttering, StableWithinAFourHourSlot) {
    const QStringList phrases = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    FakeClock clock(Instant::fromLocalFields(2025, 3, 7, 0, 0));
    // An empty list gives no value; the dereferences below rely on the list being non-empty.
    EXPECT_EQ(pickTobbinMuttering({}, 1, clock), std::nullopt);

    QStringList slotStart;
    for (int salt = 0; salt < 12; ++salt) slotStart << *pickTobbinMuttering(phrases, salt, clock);
    // One second before the slot from 00:00 to 04:00 ends, every salt must still give its earlier
    // phrase.
    clock.set(Instant::fromLocalFields(2025, 3, 7, 3, 59, 59));
    for (int salt = 0; salt < 12; ++salt)
        EXPECT_EQ(*pickTobbinMuttering(phrases, salt, clock), slotStart[salt]) << salt;
    // Salts reach more than one phrase within the slot, and the slots of a day differ too.
    EXPECT_GT(QSet<QString>(slotStart.begin(), slotStart.end()).size(), 1);
    QSet<QString> daySlots;
    // One sample per slot, at 00:30, 04:30 and so on to 20:30. Six slots share three phrases, so
    // repeats are certain and the check only asks for more than one distinct phrase.
    for (int hour = 0; hour < 24; hour += 4) {
        clock.set(Instant::fromLocalFields(2025, 3, 7, hour, 30));
        daySlots << *pickTobbinMuttering(phrases, 0, clock);
    }
    EXPECT_GT(daySlots.size(), 1);
}
