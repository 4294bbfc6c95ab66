#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "features/todos/calendar/calendar_sheet_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/scoped_time_zone.h"
#include "support/test_support.h"

#include <QtTest/QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

using Vm = TodoCalendarSheetViewModel;

// The sheet over real controllers, opened on Saturday 14 March 2026 at 10:00 local time.
class CalendarSheet : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
        runTask(settings->ready().wait());
        todos = std::make_unique<TodoController>(clock);
        vm.setLists(lists.get());
        vm.setTodoController(todos.get());
    }
    void TearDown() override {
        PrivateListUnlocks::instance()->resetForTesting();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    static Todo todo(const QString &id, std::optional<Instant> planned, TodoStatus status = TodoStatus::pending) {
        Todo t;
        t.id = id;
        t.title = QStringLiteral("Todo ") + id;
        t.createdAt = t.updatedAt = Instant::fromLocalFields(2026, 3, 1, 9);
        t.plannedDate = planned;
        t.status = status;
        return t;
    }
    static Instant day(int month, int d) { return Instant::fromLocalFields(2026, month, d); }
    int dotsOn(const QString &key) {
        for (const auto &cell : vm.cells()->cells())
            if (Vm::cellKey(cell.date) == key) return cell.dotCount;
        return -1;
    }
    QStringList rowTitles() {
        QStringList titles;
        for (int i = 0; i < vm.rows()->rowCount(); ++i)
            titles.append(vm.rows()->data(vm.rows()->index(i), CalendarTodoModel::TitleRole).toString());
        return titles;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2026, 3, 14, 10));
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    Vm vm;
};

}  // namespace

// Monday-first grids of four to six rows over consecutive dates, in and across clock changes.
TEST(CalendarMonthCells, GridShapes) {
    struct Case {
        QDate month;
        int cells;
        QDate first;
    };
    const Case cases[] = {
        {QDate(2026, 4, 1), 35, QDate(2026, 3, 30)},  // starts on Wednesday: 30 and 31 March lead
        {QDate(2027, 2, 1), 28, QDate(2027, 2, 1)},   // 28 days from a Monday: four rows
        {QDate(2026, 3, 1), 42, QDate(2026, 2, 23)},  // 31 days from a Sunday: six rows
        {QDate(2026, 6, 1), 35, QDate(2026, 6, 1)},   // starts on Monday: no leading cells
    };
    for (const Case &c : cases) {
        const QList<QDate> cells = Vm::monthCells(c.month);
        ASSERT_EQ(cells.size(), c.cells) << c.month.toString().toStdString();
        EXPECT_EQ(cells.first(), c.first);
        EXPECT_EQ(cells.first().dayOfWeek(), 1);
        for (qsizetype i = 1; i < cells.size(); ++i) EXPECT_EQ(cells.at(i - 1).daysTo(cells.at(i)), 1);
    }
}

TEST(CalendarMonthCells, EveryDateOnceAcrossTheAutumnClockChange) {
    ScopedTimeZone berlin("Europe/Berlin");
    const QList<QDate> cells = Vm::monthCells(QDate(2026, 10, 1));  // clocks go back on 25 October
    QSet<QDate> seen(cells.begin(), cells.end());
    EXPECT_EQ(seen.size(), cells.size());
    EXPECT_TRUE(seen.contains(QDate(2026, 10, 25)));
    EXPECT_EQ(cells.indexOf(QDate(2026, 10, 25)) % 7, 6);  // a Sunday, in the last column
    EXPECT_EQ(cells.indexOf(QDate(2026, 10, 26)) % 7, 0);
}

TEST(CalendarTexts, DatesHeadingsAndLabelsInBothLanguages) {
    const QDate today(2026, 3, 14);
    const auto &en = AppLocalizations::english();
    const auto &zh = AppLocalizations::chinese();
    EXPECT_EQ(Vm::dayHeadingText(QDate(2026, 3, 7), today, en), QStringLiteral("3/7 · Saturday"));
    EXPECT_EQ(Vm::dayHeadingText(QDate(2025, 3, 7), today, zh), QStringLiteral("2025年3月7日 · 星期五"));
    EXPECT_EQ(Vm::dayHeadingText(QDate(2025, 3, 7), today, en), QStringLiteral("3/7/2025 · Friday"));
    EXPECT_EQ(Vm::dayHeadingText(QDate(2026, 3, 7), today, zh), QStringLiteral("3月7日 · 星期六"));
    EXPECT_EQ(Vm::dayHeadingText(today, today, en), QStringLiteral("Today · Saturday"));
    EXPECT_EQ(Vm::dayHeadingText(today, today, zh), QStringLiteral("今天 · 星期六"));
    EXPECT_EQ(Vm::monthTitleText(QDate(2026, 3, 1), en), QStringLiteral("3/2026"));
    EXPECT_EQ(Vm::monthTitleText(QDate(2026, 3, 1), zh), QStringLiteral("2026年3月"));
    EXPECT_EQ(Vm::weekdayName(0, en), QString());
    EXPECT_EQ(Vm::weekdayName(8, zh), QString());
    EXPECT_EQ(Vm::weekdayShortLabel(1, en), QStringLiteral("Mon"));
    EXPECT_EQ(Vm::weekdayShortLabel(7, zh), QStringLiteral("日"));
    EXPECT_EQ(Vm::todoStatusLabel(TodoStatus::inProgress, zh), QStringLiteral("进行中"));
    EXPECT_EQ(Vm::cellKey(QDate(2026, 3, 7)), QStringLiteral("calendar-day-2026-3-7").mid(13));
}

// Five years back to the month, five years ahead to December; every month between is reachable
// and cells outside the range cannot be picked.
TEST_F(CalendarSheet, MonthBarStaysWithinFiveYears) {
    vm.startOn(QDate(2026, 4, 14));  // April 2021 starts on a Thursday: its first row leads with March
    EXPECT_EQ(vm.firstDate(), QDate(2021, 4, 1));
    EXPECT_EQ(vm.lastDate(), QDate(2031, 12, 31));
    int back = 0;
    while (vm.canGoPrev()) {
        vm.shiftMonth(-1);
        ++back;
    }
    EXPECT_EQ(back, 60);
    EXPECT_EQ(vm.visibleMonth(), QDate(2021, 4, 1));
    vm.shiftMonth(-1);
    EXPECT_EQ(vm.visibleMonth(), QDate(2021, 4, 1));
    EXPECT_EQ(vm.selectedDay(), QDate(2026, 4, 14));  // moving months keeps the selection
    const auto &first = vm.cells()->cells();
    EXPECT_EQ(first.first().date, QDate(2021, 3, 29));
    EXPECT_FALSE(first.first().selectable);
    EXPECT_TRUE(first.at(3).selectable);  // 1 April 2021
    vm.selectDay(2021, 3, 31);            // before the first date: taken as the first date
    EXPECT_EQ(vm.selectedDay(), QDate(2021, 4, 1));

    int ahead = 0;
    while (vm.canGoNext()) {
        vm.shiftMonth(1);
        ++ahead;
    }
    EXPECT_EQ(ahead, 128);
    EXPECT_EQ(vm.visibleMonth(), QDate(2031, 12, 1));
    EXPECT_FALSE(vm.cells()->cells().last().selectable);  // 4 January 2032
    vm.selectDay(2032, 1, 4);
    EXPECT_EQ(vm.selectedDay(), QDate(2031, 12, 31));
}

// Today's button: away from today it brings today and its month back, then it is disabled.
TEST_F(CalendarSheet, TodayButtonAndNeighbouringMonthCells) {
    EXPECT_FALSE(vm.canGoToday());
    vm.shiftMonth(1);
    EXPECT_TRUE(vm.canGoToday());
    EXPECT_EQ(vm.visibleMonth(), QDate(2026, 4, 1));
    EXPECT_EQ(vm.cells()->data(vm.cells()->index(0), CalendarCellModel::KeyRole).toString(),
              QStringLiteral("2026-3-30"));
    vm.selectDay(2026, 3, 30);  // a leading cell: selects it and switches to March
    EXPECT_EQ(vm.visibleMonth(), QDate(2026, 3, 1));
    EXPECT_EQ(vm.selectedDay(), QDate(2026, 3, 30));
    vm.goToday();
    EXPECT_EQ(vm.selectedDay(), QDate(2026, 3, 14));
    EXPECT_FALSE(vm.canGoToday());
    // A sheet left open past midnight keeps the day it opened on.
    clock->set(Instant::fromLocalFields(2026, 3, 15, 1));
    todos->restore({});
    EXPECT_EQ(vm.today(), QDate(2026, 3, 14));
}

// Dots count the planned todos of a day, at most three; archived, deleted and reminder-only todos
// add none, a completed one stays.
TEST_F(CalendarSheet, DotsFollowPlannedTodos) {
    QList<Todo> list;
    for (int i = 0; i < 5; ++i) list.append(todo(QStringLiteral("busy%1").arg(i), day(3, 10)));
    list.append(todo(QStringLiteral("done"), day(3, 11), TodoStatus::completed));
    list.append(todo(QStringLiteral("archived"), day(3, 12), TodoStatus::archived));
    Todo deleted = todo(QStringLiteral("deleted"), day(3, 12));
    deleted.deletedAt = day(3, 1);
    list.append(deleted);
    Todo reminder = todo(QStringLiteral("reminder"), std::nullopt);
    reminder.reminderAt = Instant::fromLocalFields(2026, 3, 13, 9);
    list.append(reminder);
    todos->restore(list);

    EXPECT_EQ(dotsOn(QStringLiteral("2026-3-10")), 3);
    EXPECT_EQ(dotsOn(QStringLiteral("2026-3-11")), 1);
    EXPECT_EQ(dotsOn(QStringLiteral("2026-3-12")), 0);
    EXPECT_EQ(dotsOn(QStringLiteral("2026-3-13")), 0);
    vm.selectDay(2026, 3, 11);
    ASSERT_EQ(vm.rows()->rowCount(), 1);
    EXPECT_TRUE(vm.rows()->data(vm.rows()->index(0), CalendarTodoModel::CompletedRole).toBool());
    EXPECT_EQ(vm.rows()->data(vm.rows()->index(0), CalendarTodoModel::DetailRole).toString(),
              QStringLiteral("Tasks · Completed"));
}

// Tab titles and the heading say "today" only for today; Created and Completed come from the
// daily report's groups; the chosen tab stays across days.
TEST_F(CalendarSheet, TabsListTheSelectedDay) {
    QAbstractItemModelTester tester(vm.rows(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Home"), {}, {}));
    const QString home = lists->categories().last().id;
    Todo both = todo(QStringLiteral("both"), day(3, 14));
    both.createdAt = Instant::fromLocalFields(2026, 3, 14, 8);
    both.firstCompletedAt = Instant::fromLocalFields(2026, 3, 14, 9);
    both.status = TodoStatus::completed;
    both.categoryId = home;
    Todo gone = todo(QStringLiteral("gone"), day(3, 14));
    gone.categoryId = QStringLiteral("removed_list");
    todos->restore({both, gone});

    EXPECT_EQ(vm.tabTitles(), (QStringList{"Scheduled Today", "Created Today", "Completed Today"}));
    EXPECT_EQ(vm.dayHeading(), QStringLiteral("Today · Saturday"));
    EXPECT_EQ(rowTitles(), (QStringList{"Todo gone", "Todo both"}));  // view order: the older first
    EXPECT_EQ(vm.rows()->data(vm.rows()->index(0), CalendarTodoModel::DetailRole).toString(),
              QStringLiteral("Other · Not started"));  // never the raw id
    vm.setTab(1);
    EXPECT_EQ(rowTitles(), QStringList{"Todo both"});
    vm.setTab(2);
    EXPECT_EQ(rowTitles(), QStringList{"Todo both"});
    EXPECT_EQ(vm.rows()->data(vm.rows()->index(0), CalendarTodoModel::DetailRole).toString(),
              QStringLiteral("Home · Completed"));

    vm.selectDay(2026, 3, 13);
    EXPECT_EQ(vm.tab(), 2);
    EXPECT_EQ(vm.tabTitles(), (QStringList{"Scheduled", "Created", "Completed"}));
    EXPECT_EQ(vm.dayHeading(), QStringLiteral("3/13 · Friday"));
    EXPECT_EQ(vm.rows()->rowCount(), 0);
    EXPECT_EQ(vm.emptyText(), QStringLiteral("Nothing was completed on this day."));
    vm.setTab(0);
    EXPECT_EQ(vm.emptyText(), QStringLiteral("Nothing is scheduled for this day.\nCreate one below and its due date "
                                             "will be filled automatically."));
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(vm.tabTitles(), (QStringList{"当天安排", "当天新建", "当天完成"}));
    vm.goToday();
    EXPECT_EQ(vm.tabTitles(), (QStringList{"今日安排", "今日新建", "今日完成"}));
    EXPECT_EQ(vm.monthTitle(), QStringLiteral("2026年3月"));
}

// A private list's todos stay out until the list is unlocked in this run.
TEST_F(CalendarSheet, LockedPrivateListsStayOut) {
    ASSERT_TRUE(lists->saveCategory(QStringLiteral("lock"), QStringLiteral("Diary"), {},
                                    {.passwordHash = hashCategoryPassword(QStringLiteral("1234"))}));
    const QString diary = lists->categories().last().id;
    Todo secret = todo(QStringLiteral("secret"), day(3, 14));
    secret.categoryId = diary;
    secret.createdAt = day(3, 14);
    todos->restore({secret, todo(QStringLiteral("open"), day(3, 14))});
    EXPECT_EQ(rowTitles(), QStringList{"Todo open"});
    EXPECT_EQ(dotsOn(QStringLiteral("2026-3-14")), 1);
    vm.setTab(1);
    EXPECT_EQ(vm.rows()->rowCount(), 0);
    PrivateListUnlocks::instance()->unlock(diary);
    EXPECT_EQ(rowTitles(), QStringList{"Todo secret"});
    EXPECT_EQ(dotsOn(QStringLiteral("2026-3-14")), 2);
}
