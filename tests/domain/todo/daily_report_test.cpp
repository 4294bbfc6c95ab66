#include "domain/todo/daily_report.h"
#include "support/scoped_time_zone.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace daily_report_test {

namespace {

Todo todoAt(const QString &id, const Instant &created, std::optional<Instant> firstCompleted = std::nullopt) {
    Todo t;
    t.id = id;
    t.title = QStringLiteral("Todo ") + id;
    t.createdAt = t.updatedAt = created;
    t.firstCompletedAt = firstCompleted;
    if (firstCompleted) t.status = TodoStatus::completed;
    return t;
}

Instant local(int day, int hour, int minute = 0) { return Instant::fromLocalFields(2026, 3, day, hour, minute); }

const QDate kMarch7(2026, 3, 7);

}  // namespace

// The groups of a day: only the first completion counts, a todo can be in both groups, deleted
// todos are in none, and each group is newest first.
TEST(DailyReportGroups, PicksTheDaysTodosByFirstCompletionAndCreation) {
    Todo reopened = todoAt(QStringLiteral("reopened"), local(5, 9), local(6, 10));  // completed again today
    reopened.updatedAt = local(7, 11);
    const Todo firstToday = todoAt(QStringLiteral("firstToday"), local(1, 9), local(7, 8));
    Todo firstTodayReopened = todoAt(QStringLiteral("reopenedSince"), local(2, 9), local(7, 9));
    firstTodayReopened.status = TodoStatus::pending;
    const Todo both = todoAt(QStringLiteral("both"), local(7, 7), local(7, 20));
    const Todo createdLate = todoAt(QStringLiteral("createdLate"), local(7, 23, 59));
    const Todo yesterday = todoAt(QStringLiteral("yesterday"), local(6, 23, 59));
    Todo deleted = todoAt(QStringLiteral("deleted"), local(7, 10), local(7, 11));
    deleted.deletedAt = local(7, 12);

    const DailyReportGroups groups =
        dailyReportGroups(kMarch7, {reopened, firstToday, firstTodayReopened, both, createdLate, yesterday, deleted});
    EXPECT_EQ(idsOf(groups.completed), (QStringList{"both", "reopenedSince", "firstToday"}));
    EXPECT_EQ(idsOf(groups.created), (QStringList{"createdLate", "both"}));
    // Shared once: completed first, then the created ones not among them.
    EXPECT_EQ(idsOf(groups.mergedForShare()), (QStringList{"both", "reopenedSince", "firstToday", "createdLate"}));
    EXPECT_TRUE(dailyReportGroups(QDate(2026, 3, 8), {reopened, deleted}).isEmpty());
}

// A time stored in UTC counts on the local day it falls on.
TEST(DailyReportGroups, UtcTimesCountByTheirLocalDate) {
    ScopedTimeZone shanghai("Asia/Shanghai");
    // 16:30 UTC on 6 March is 00:30 on 7 March in Shanghai.
    const Todo lateUtc = todoAt(QStringLiteral("utc"), Instant::fromUtcFields(2026, 3, 6, 16, 30),
                                Instant::fromUtcFields(2026, 3, 7, 15, 59));
    const DailyReportGroups groups = dailyReportGroups(kMarch7, {lateUtc});
    EXPECT_EQ(idsOf(groups.created), QStringList{"utc"});
    EXPECT_EQ(idsOf(groups.completed), QStringList{"utc"});
    // 16:00 UTC on 7 March is already 8 March there.
    const Todo nextDay = todoAt(QStringLiteral("next"), Instant::fromUtcFields(2026, 3, 7, 16, 0));
    EXPECT_TRUE(dailyReportGroups(kMarch7, {nextDay}).isEmpty());
}

// A list filter keeps a todo when any of its lists (a blank primary list meaning the default one)
// is selected; an empty selection keeps nothing.
TEST(DailyReportGroups, ListFilterMatchesAnyListOfATodo) {
    Todo work = todoAt(QStringLiteral("work"), local(7, 9));
    work.categoryId = QString();
    Todo shared = todoAt(QStringLiteral("shared"), local(7, 10));
    shared.categoryId = QStringLiteral("home");
    shared.categoryIds = {QStringLiteral(" study ")};
    const QList<Todo> todos{work, shared};
    EXPECT_EQ(idsOf(dailyReportGroups(kMarch7, todos, QSet<QString>{kDefaultCategoryId}).created), QStringList{"work"});
    EXPECT_EQ(idsOf(dailyReportGroups(kMarch7, todos, QSet<QString>{"study"}).created), QStringList{"shared"});
    EXPECT_TRUE(dailyReportGroups(kMarch7, todos, QSet<QString>{}).isEmpty());
}

TEST(FormatDailyReport, NumbersTitlesAndStepsLeavingBlankOnesOut) {
    Todo first = todoAt(QStringLiteral("1"), local(7, 9));
    first.title = QStringLiteral("  Write the plan ");
    first.subtasks = {{QStringLiteral("s1"), QStringLiteral(" Outline"), true},
                      {QStringLiteral("s2"), QStringLiteral("   "), false},
                      {QStringLiteral("s3"), QStringLiteral("Review"), false}};
    Todo blank = todoAt(QStringLiteral("2"), local(7, 9));
    blank.title = QStringLiteral("   ");
    blank.subtasks = {{QStringLiteral("s4"), QStringLiteral("Lost step"), false}};
    Todo third = todoAt(QStringLiteral("3"), local(7, 9));
    third.title = QStringLiteral("Ship 100% of it");

    EXPECT_EQ(formatDailyReport({first, blank, third}, true),
              QStringLiteral("1. Write the plan\n  1.1 Outline\n  1.2 Review\n2. Ship 100% of it"));
    EXPECT_EQ(formatDailyReport({first, blank, third}, false), QStringLiteral("1. Write the plan\n2. Ship 100% of it"));
    EXPECT_EQ(formatDailyReport({blank}, true), QString());
    EXPECT_EQ(formatDailyReport({}, true), QString());
}

}  // namespace daily_report_test
