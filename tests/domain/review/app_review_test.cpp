/*
 * Checks the policy that decides when to ask for an app review, and the local store that keeps the
 * counts, dates and flags around it. The policy tests start from inputs that no blocker stops,
 * then vary the milestones or one blocker at a time. The store tests run one task after another:
 * over an SQLite file that is reopened, over odd values in memory, and with no preference store at
 * all.
 */
#include "data/local/app_review_local_store.h"
#include "data/local/preference_store.h"
#include "domain/review/app_review.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace app_review_test {

namespace {
const Instant kNow = Instant::fromUtcFields(2025, 6, 1, 12);
// One day in microseconds, the unit addMicros takes.
constexpr std::int64_t kDay = 24LL * 3600 * 1000000;

// Passes the blockers but reaches no milestone by itself; each test sets the two counts.
AppReviewTriggerInputs eligible() {
    AppReviewTriggerInputs in;
    in.reviewAvailable = true;
    in.currentVersion = QStringLiteral("1.0.0+5");
    in.now = kNow;
    return in;
}
}  // namespace

TEST(AppReviewPolicy, Milestones) {
    struct Case {
        std::int64_t count, days;
        std::optional<ReviewTriggerReason> expected;
    };
    using R = ReviewTriggerReason;
    // Counts must hit a milestone exactly, so 5 completed and 8 days give nothing. With 3 and 7
    // both kinds match, and the completed count comes first.
    const QList<Case> cases = {
        {1, 0, R::tobbinMilestone(1)},
        {3, 7, R::tobbinMilestone(3)},
        {2, 3, R::activeDaysMilestone(3)},
        {4, 7, R::activeDaysMilestone(7)},
        {2, 5, std::nullopt},
        {0, 0, std::nullopt},
        {5, 8, std::nullopt},
    };
    for (const auto &c : cases) {
        auto in = eligible();
        in.tobbinCompletedCount = c.count;
        in.activeDaysCount = c.days;
        EXPECT_EQ(AppReviewPolicy::evaluateTrigger(in), c.expected) << c.count << "/" << c.days;
    }
    EXPECT_EQ(R::tobbinMilestone(3).toString(), "TobbinMilestoneTriggerReason(count: 3)");
    EXPECT_EQ(R::activeDaysMilestone(7).toString(), "ActiveDaysMilestoneTriggerReason(days: 7)");
    EXPECT_NE(R::tobbinMilestone(3), R::activeDaysMilestone(3));
}

TEST(AppReviewPolicy, Blockers) {
    auto base = eligible();
    base.tobbinCompletedCount = 3;
    base.activeDaysCount = 7;
    // Each change is made to a copy of base, so the cases do not affect one another.
    const auto reasonWith = [&](auto change) {
        auto in = base;
        change(in);
        return AppReviewPolicy::evaluateTrigger(in);
    };
    // The unchanged inputs must trigger; otherwise the refusals below would prove nothing.
    EXPECT_TRUE(reasonWith([](auto &) {}));
    EXPECT_FALSE(reasonWith([](auto &in) { in.reviewAvailable = false; }));
    EXPECT_FALSE(reasonWith([](auto &in) { in.hasRated = true; }));
    EXPECT_FALSE(reasonWith([](auto &in) { in.focusSessionRunning = true; }));
    // A version that has already prompted stays blocked however long ago that was, here 1000 days.
    EXPECT_FALSE(reasonWith([](auto &in) {
        in.lastPromptVersion = in.currentVersion;
        in.lastPromptAt = kNow.addMicros(-1000 * kDay);
    }));
    EXPECT_TRUE(reasonWith([](auto &in) { in.lastPromptVersion = QStringLiteral("0.9"); }));
    // The prompt was 29 days and 23 hours ago, which is too soon; exactly 30 days, on the next
    // line, is enough.
    EXPECT_FALSE(reasonWith([](auto &in) { in.lastPromptAt = kNow.addMicros(-30 * kDay + 3600LL * 1000000); }));
    EXPECT_TRUE(reasonWith([](auto &in) { in.lastPromptAt = kNow.addMicros(-30 * kDay); }));
    EXPECT_FALSE(reasonWith([](auto &in) { in.lastPromptAt = kNow.addMicros(kDay); }));  // a prompt "in the future"
}

TEST(AppReviewLocalStore, RecordsAndReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.sqlite");
    {
        // This store goes out of scope before the file is opened again, so the values checked
        // later must come from the file.
        AppReviewLocalStore store(PreferenceStore::openSqlite(path));
        EXPECT_EQ(runTask(store.loadSnapshot()), AppReviewLocalSnapshot());
        // True means the date was new; recording the same day again reports false.
        EXPECT_TRUE(runTask(store.recordActiveDate(QStringLiteral("2025-06-01"))));
        EXPECT_FALSE(runTask(store.recordActiveDate(QStringLiteral("2025-06-01"))));
        EXPECT_TRUE(runTask(store.recordActiveDate(QStringLiteral("2025-06-02"))));
        EXPECT_EQ(runTask(store.incrementTobbinCompletedCount()), 1);
        EXPECT_EQ(runTask(store.incrementTobbinCompletedCount()), 2);
        // The time is stored in milliseconds, so the last 456 microseconds are lost: ...123456
        // reads back as ...123000.
        runTask(store.recordPromptShown(Instant::fromMicrosLocal(1748779200123456), QStringLiteral("1.0+2")));
        runTask(store.markRated());
    }
    AppReviewLocalStore store(PreferenceStore::openSqlite(path));
    const auto s = runTask(store.loadSnapshot());
    EXPECT_EQ(s.activeDates, (QStringList{"2025-06-01", "2025-06-02"}));
    EXPECT_EQ(s.activeDaysCount(), 2);
    EXPECT_EQ(s.tobbinCompletedCount, 2);
    EXPECT_EQ(s.lastPromptAtMillis, 1748779200123);
    EXPECT_EQ(s.lastPromptAt(), Instant::fromMicrosLocal(1748779200123000));
    EXPECT_FALSE(s.lastPromptAt()->isUtc());
    EXPECT_EQ(s.lastPromptVersion, "1.0+2");
    EXPECT_TRUE(s.hasRated);

    runTask(store.resetForTesting());
    EXPECT_EQ(runTask(store.loadSnapshot()), AppReviewLocalSnapshot());
}

TEST(AppReviewLocalStore, OddStoredValuesAndNoStore) {
    auto prefs = PreferenceStore::inMemory();
    prefs->setInt(AppReviewLocalStore::kTobbinCompletedCountKey, -4);
    prefs->setString(AppReviewLocalStore::kActiveDatesKey, "not a list");
    prefs->setInt(AppReviewLocalStore::kLastPromptTimestampKey, INT64_MAX);
    AppReviewLocalStore store(prefs);
    const auto s = runTask(store.loadSnapshot());
    EXPECT_EQ(s.tobbinCompletedCount, 0);
    EXPECT_TRUE(s.activeDates.isEmpty());
    EXPECT_FALSE(s.lastPromptAt());  // no representable time: never prompted
    // Counting goes on from the corrected 0, not from the stored -4, so the result is 1.
    EXPECT_EQ(runTask(store.incrementTobbinCompletedCount()), 1);

    // Without a preference store, loading gives the empty snapshot, recording reports false, the
    // count stays 0, and the remaining calls must simply finish.
    AppReviewLocalStore none(nullptr);
    EXPECT_EQ(runTask(none.loadSnapshot()), AppReviewLocalSnapshot());
    EXPECT_FALSE(runTask(none.recordActiveDate("2025-01-01")));
    EXPECT_EQ(runTask(none.incrementTobbinCompletedCount()), 0);
    runTask(none.markRated());
    runTask(none.resetForTesting());
}

// The year is padded to four digits. The last check needs a local time zone at least six hours
// ahead of UTC, so that 18:00 UTC falls on the next day.
TEST(AppReviewLocalStore, DayText) {
    EXPECT_EQ(reviewDayText(Instant::fromUtcFields(987, 3, 4, 23)), "0987-03-04");
    EXPECT_EQ(reviewDayText(Instant::fromUtcFields(2025, 12, 31, 23, 59)), "2025-12-31");
    // Local time: 2025-01-01 02:00 in Shanghai is the previous evening in UTC.
    EXPECT_EQ(reviewDayText(Instant::fromUtcFields(2024, 12, 31, 18).toLocal()), "2025-01-01");
}

}  // namespace app_review_test
