#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "features/todos/calendar/daily_report_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/test_support.h"

#include <QtGui/QClipboard>
#include <QtTest/QSignalSpy>
#include <QtGui/QGuiApplication>
#include <gtest/gtest.h>

namespace daily_report_view_model_test {

namespace {

using Vm = TodoDailyReportViewModel;

// The report of Saturday 7 March 2026 over real controllers; "now" is 14 March.
class DailyReport : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
        runTask(settings->ready().wait());
        todos = std::make_unique<TodoController>(clock);
        work = addList(QStringLiteral("Work"));
        home = addList(QStringLiteral("Home"));
        vm.setLists(lists.get());
        vm.setTodoController(todos.get());
        vm.setDayIso(QStringLiteral("2026-03-07"));
    }
    // Both singletons outlive the fixture. Without this, a list unlocked here or the English texts
    // would leak into whichever test runs next in the same process.
    void TearDown() override {
        PrivateListUnlocks::instance()->resetForTesting();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }
    // Relies on a newly saved list being appended, so the last category is the one just made. The
    // check is an EXPECT because gtest's ASSERT macros need a function that returns void.
    QString addList(const QString &name, CategorySaveOptions options = {}) {
        EXPECT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), name, {}, options));
        return lists->categories().last().id;
    }
    static Todo todo(const QString &id, const QString &list, int createdDay, std::optional<int> completedDay = {}) {
        Todo t;
        t.id = id;
        t.title = QStringLiteral("Todo ") + id;
        t.categoryId = list;
        t.createdAt = t.updatedAt = Instant::fromLocalFields(2026, 3, createdDay, 9, id.size());
        if (completedDay) {
            t.firstCompletedAt = Instant::fromLocalFields(2026, 3, *completedDay, 18, id.size());
            t.status = TodoStatus::completed;
        }
        return t;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2026, 3, 14, 10));
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    QString work;
    QString home;
    // Declared last and therefore destroyed first, while the controllers whose raw pointers it was
    // given still exist.
    Vm vm;
};

}  // namespace

// One or two chosen lists are named in full. From three on, the first two names are followed by
// the size of the whole selection, not of the remainder: five chosen lists read "Home, Study and 5
// lists". Choosing every option gives "All lists".
TEST(DailyReportSummary, NamesTheWorkingSelection) {
    const QList<Vm::FilterOption> options{{"w", "Work"}, {"h", "Home"}, {"s", "Study"},
                                          {"g", "Gym"},  {"r", "Read"}, {"x", "Extra"}};
    struct Case {
        // A set has no order, so the names have to come out in the order of the options: {"h",
        // "w"} still reads "Work, Home".
        QSet<QString> selected;
        bool chinese;
        QString text;
    };
    const Case cases[] = {
        {{}, false, "No lists selected"},
        {{}, true, "未选择清单"},
        {{"w", "h", "s", "g", "r", "x"}, false, "All lists"},
        {{"h"}, false, "Home"},
        {{"h", "w"}, false, "Work, Home"},
        {{"h", "w"}, true, "Work、Home"},
        {{"w", "h", "s"}, false, "Work, Home and 3 lists"},
        {{"s", "g", "r", "x", "h"}, false, "Home, Study and 5 lists"},
        {{"s", "g", "r", "x", "h"}, true, "Home、Study 等 5 项"},
    };
    for (const Case &c : cases) {
        const auto &texts = c.chinese ? AppLocalizations::chinese() : AppLocalizations::english();
        EXPECT_EQ(Vm::summaryText(options, c.selected, texts), c.text) << c.text.toStdString();
    }
}

// The counting line, the two section texts and what sharing gets.
TEST_F(DailyReport, SectionsCountAndShareTheDay) {
    // Created and completed on the reported day, so it belongs to both sections, and its step
    // shows that numbering follows the section.
    Todo both = todo(QStringLiteral("both"), work, 7, 7);
    both.subtasks = {{QStringLiteral("s1"), QStringLiteral("Step"), false}};
    todos->restore({todo(QStringLiteral("a"), work, 1, 7), todo(QStringLiteral("bb"), home, 2, 7), both,
                    todo(QStringLiteral("new"), home, 7), todo(QStringLiteral("later"), home, 5, 7)});
    EXPECT_EQ(vm.countingLine(), QStringLiteral("4 completed · 2 created"));
    EXPECT_EQ(vm.summaryLine(), vm.countingLine());
    EXPECT_EQ(vm.dayHeading(), QStringLiteral("3/7 · Saturday"));
    EXPECT_EQ(vm.completedText(), QStringLiteral("1. Todo later\n2. Todo both\n  2.1 Step\n3. Todo bb\n4. Todo a"));
    EXPECT_EQ(vm.createdText(), QStringLiteral("1. Todo both\n  1.1 Step\n2. Todo new"));
    EXPECT_EQ(vm.shareTodoIds(), (QStringList{"later", "both", "bb", "a", "new"}));
    EXPECT_TRUE(vm.copySection(QStringLiteral("created")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), vm.createdText());
    EXPECT_TRUE(vm.canShare());
    EXPECT_FALSE(vm.filterActive());
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(vm.countingLine(), QStringLiteral("完成 4 件 · 新建 2 件"));
}

// Ticking every list clears the selection; ticking none leaves an empty, filtered report that can
// still be filtered but not shared; switching subtasks off marks the filter active.
TEST_F(DailyReport, FilterByLists) {
    Todo orphan = todo(QStringLiteral("orphan"), QStringLiteral("deleted_list"), 7);
    // The main list is home while categoryIds names work alone; the {home} filter below still has
    // to find it.
    Todo unnamed = todo(QStringLiteral("two"), home, 7);
    unnamed.categoryIds = {work};
    todos->restore({todo(QStringLiteral("w"), work, 7), orphan, unnamed, todo(QStringLiteral("old"), home, 1)});

    const QList<Vm::FilterOption> options = vm.filterOptions();
    EXPECT_EQ(options, (QList<Vm::FilterOption>{{work, "Work"}, {home, "Home"}, {"orphan", "Other"}}));
    EXPECT_EQ(vm.workingSelection(), (QStringList{work, home, "orphan"}));
    EXPECT_EQ(vm.selectionSummary(vm.workingSelection()), QStringLiteral("All lists"));

    vm.applyFilter({home}, true);
    EXPECT_TRUE(vm.filterActive());
    EXPECT_EQ(idsOf(vm.groups().created), QStringList{"two"});
    EXPECT_EQ(vm.workingSelection(), QStringList{home});
    // The options come from the unfiltered day.
    EXPECT_EQ(vm.filterOptions().size(), 3);

    // The order of the ticked ids does not matter. Since all three options are present, the filter
    // counts as off and w, orphan and two are back.
    vm.applyFilter({"orphan", home, work}, true);
    EXPECT_FALSE(vm.filterActive());
    EXPECT_EQ(vm.createdCount(), 3);

    vm.applyFilter({}, true);
    EXPECT_TRUE(vm.isEmpty());
    EXPECT_FALSE(vm.canShare());
    EXPECT_TRUE(vm.canFilter());
    EXPECT_EQ(vm.emptyText(), QStringLiteral("No completed or created items under the current filter"));

    vm.applyFilter({work, home, "deleted_list"}, false);
    EXPECT_TRUE(vm.filterActive());
    EXPECT_FALSE(vm.includeSubtasks());
}

// No option is named by a raw list id: the built-in list's todos (no list made for it yet) go under
// its name, the todos of every deleted list together under "Other", which filters them all.
TEST_F(DailyReport, ListsThatDoNotExistAreOfferedByTheirNames) {
    todos->restore({todo(QStringLiteral("builtIn"), QStringLiteral("todo_cat_work"), 7),
                    todo(QStringLiteral("gone1"), QStringLiteral("deleted_a"), 7),
                    todo(QStringLiteral("gone2"), QStringLiteral("deleted_b"), 7), todo(QStringLiteral("w"), work, 7)});
    EXPECT_EQ(vm.filterOptions(),
              (QList<Vm::FilterOption>{{work, "Work"}, {"todo_cat_work", "Tasks"}, {"orphan", "Other"}}));
    vm.applyFilter({"orphan"}, true);
    // Both ids have five letters and so the same creation time, 09:05. Sorting keeps the check
    // independent of how that tie falls.
    QStringList others = idsOf(vm.groups().created);
    others.sort();
    EXPECT_EQ(others, (QStringList{"gone1", "gone2"}));
    vm.applyFilter({"todo_cat_work"}, true);
    EXPECT_EQ(idsOf(vm.groups().created), QStringList{"builtIn"});
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(vm.filterOptions().at(1).name, QStringLiteral("任务"));
    EXPECT_EQ(vm.filterOptions().at(2).name, QStringLiteral("其他"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
}

// A day with nothing: no share, no filter, and the empty text under the heading and in the body.
TEST_F(DailyReport, EmptyDay) {
    // Created on 1 March and completed on the 2nd, so neither date touches the reported day even
    // though the store is not empty.
    todos->restore({todo(QStringLiteral("old"), work, 1, 2)});
    EXPECT_TRUE(vm.isEmpty());
    EXPECT_FALSE(vm.canShare());
    EXPECT_FALSE(vm.canFilter());
    EXPECT_EQ(vm.emptyText(), QStringLiteral("Nothing was completed or created on this day"));
    EXPECT_TRUE(vm.summaryLine().endsWith(vm.emptyText()));
    EXPECT_FALSE(vm.copySection(QStringLiteral("completed")));
}

// Titles of only spaces count in the header number but give no text: copying does nothing.
TEST_F(DailyReport, BlankTitlesCountButCopyNothing) {
    Todo blank = todo(QStringLiteral("blank"), work, 7, 7);
    blank.title = QStringLiteral("   ");
    todos->restore({blank});
    EXPECT_EQ(vm.completedCount(), 1);
    EXPECT_EQ(vm.completedText(), QString());
    // A known text on the clipboard lets the test tell "left alone" from "overwritten with
    // nothing".
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_FALSE(vm.copySection(QStringLiteral("completed")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// A private list's todos stay out of the report and its filter until it is unlocked.
TEST_F(DailyReport, LockedPrivateListsStayOut) {
    // The password hash is what makes the list private; "Work" has none and stays visible.
    const QString diary =
        addList(QStringLiteral("Diary"), {.passwordHash = hashCategoryPassword(QStringLiteral("1234"))});
    todos->restore({todo(QStringLiteral("secret"), diary, 7), todo(QStringLiteral("open"), work, 7)});
    EXPECT_EQ(idsOf(vm.groups().created), QStringList{"open"});
    EXPECT_EQ(vm.filterOptions().size(), 1);
    // The unlock goes to the singleton alone. The count must rise from 1 to 2 without any call
    // that refreshes the view model.
    PrivateListUnlocks::instance()->unlock(diary);
    EXPECT_EQ(vm.createdCount(), 2);
}

// The day runs from its local midnight to the next: times on either edge fall on the right side.
TEST_F(DailyReport, TheDayEndsAtLocalMidnight) {
    const auto at = [&](const QString &id, int day, int hour, int minute, int second) {
        Todo t = todo(id, work, 1);
        t.createdAt = t.updatedAt = Instant::fromLocalFields(2026, 3, day, hour, minute, second);
        return t;
    };
    todos->restore({at("first", 7, 0, 0, 0), at("last", 7, 23, 59, 59), at("before", 6, 23, 59, 59),
                    at("after", 8, 0, 0, 0), at("utc", 7, 12, 0, 0)});
    QList<Todo> all = todos->todos().toList();
    // Stores the local noon of "utc" in its UTC form. It must still be placed by local time,
    // between "last" (23:59:59) and "first" (00:00:00).
    for (Todo &t : all)
        if (t.id == QLatin1String("utc")) t.createdAt = t.createdAt.toUtc();
    todos->restore(all);
    EXPECT_EQ(idsOf(vm.groups().created), (QStringList{"last", "utc", "first"}));
}

// The scroller's rows follow the sections, the subtasks switch and folding; a change to a todo of
// another day leaves every row as it was, so the open report neither rebuilds nor scrolls.
TEST_F(DailyReport, RowsFollowTheSectionsAndFolding) {
    Todo both = todo(QStringLiteral("both"), work, 7, 7);
    both.subtasks = {{QStringLiteral("s1"), QStringLiteral("Step"), false}};
    todos->restore({both, todo(QStringLiteral("other"), home, 3)});
    const auto pieces = [&](const QString &section) {
        QStringList out;
        for (const DailyReportRow &row : vm.rows()->rows())
            if (row.section == section && row.kind == DailyReportRow::Kind::piece) out.append(row.label + row.text);
        return out;
    };
    EXPECT_EQ(pieces(QStringLiteral("completed")), (QStringList{"1.Todo both", "1.1Step"}));
    EXPECT_EQ(pieces(QStringLiteral("created")), (QStringList{"1.Todo both", "1.1Step"}));

    // The spies are attached after the first rows exist, so they record just what the toggle below
    // causes.
    QSignalSpy touched(vm.rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy removed(vm.rows(), &QAbstractItemModel::rowsRemoved);
    todos->toggleCompleted(QStringLiteral("other"));
    EXPECT_TRUE(touched.isEmpty());
    EXPECT_TRUE(removed.isEmpty());

    vm.toggleFolded(QStringLiteral("completed"));
    EXPECT_EQ(pieces(QStringLiteral("completed")), QStringList());
    EXPECT_EQ(pieces(QStringLiteral("created")), (QStringList{"1.Todo both", "1.1Step"}));
    EXPECT_TRUE(vm.rows()->rows().first().folded);
    // Passing the current selection back leaves the lists as they were and changes the subtasks
    // switch alone, which removes the "1.1" row.
    vm.applyFilter(vm.workingSelection(), false);
    EXPECT_EQ(pieces(QStringLiteral("created")), QStringList{"1.Todo both"});
    // A fold outlasts another day's opening, as the sheet leaves it.
    vm.openOn(QStringLiteral("2026-03-07"));
    EXPECT_EQ(pieces(QStringLiteral("completed")), QStringList());
    vm.toggleFolded(QStringLiteral("completed"));
    // The step is back although subtasks were switched off above: openOn() put that switch back on
    // and left the fold as it was.
    EXPECT_EQ(pieces(QStringLiteral("completed")), (QStringList{"1.Todo both", "1.1Step"}));
}

}  // namespace daily_report_view_model_test
