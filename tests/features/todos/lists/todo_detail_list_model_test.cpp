#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "core/todo_colors.h"
#include "data/local/preference_store.h"
#include "features/todos/home/split_layout_follower.h"
#include "features/todos/lists/todo_appear_gate.h"
#include "features/todos/lists/todo_card_rules.h"
#include "features/todos/lists/todo_detail_list_model.h"
#include "features/todos/lists/todo_detail_page_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "application/state/models/model_test_support.h"
#include "support/test_support.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace todo_detail_list_model_test {

using namespace TodoCardRules;

namespace {

// Only the id and name are set; a test that depends on a colour sets it on the returned value.
TodoCategory list(const QString &id, const QString &name) {
    TodoCategory c;
    c.id = id;
    c.name = name;
    return c;
}

Todo plain(const QString &categoryId = "l1") {
    Todo t;
    t.id = "t";
    t.title = "Write";
    t.categoryId = categoryId;
    t.updatedAt = Instant::fromLocalFields(2026, 3, 7, 9, 5);
    return t;
}

// The status is taken as raw text rather than as an enum, which lets a test pass an unknown one
// such as "bogus" and check what the rules fall back to.
Todo supervisorTodo(const QString &status, bool paused = false) {
    Todo t = plain();
    t.isTobbinTask = true;
    t.editTobbinFields().tobbinExecutionStatus = status;
    t.editTobbinFields().tobbinPaused = paused;
    // Only the queued status gets a queue time; the other statuses leave that field as it was.
    if (status == u"queued") t.editTobbinFields().tobbinQueuedAt = t.updatedAt;
    return t;
}

// Reads one role down all rows as text, so numbers and booleans compare as strings: a count of
// zero is expected as "0".
QStringList roleColumn(const QAbstractItemModel &model, int role) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) out.append(model.index(row, 0).data(role).toString());
    return out;
}
// The row kinds by their QML names.
QStringList kindColumn(const QAbstractItemModel &model) {
    // Going through the meta enum keeps expectations readable and independent of the numeric
    // values. A number that is no member has no key and comes out as an empty string, which then
    // fails the comparison.
    const QMetaEnum kinds = QMetaEnum::fromType<TodoRowKind>();
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(QString::fromLatin1(kinds.valueToKey(model.index(row, 0).data(TodoDetailListModel::RowKind).toInt())));
    return out;
}

}  // namespace

// ---- card rules ------------------------------------------------------------------------------------

TEST(TodoCardRules, MetaLineInBothLanguages) {
    const QList<TodoCategory> lists = {list("l1", "Work")};
    Todo todo = plain();
    // One of three subtasks is done, which gives "1/3". The count appears only while subtasks are
    // not expanded; the third case expands them and loses that part.
    todo.subtasks = {{"s1", "a", true}, {"s2", "b", false}, {"s3", "c", false}};
    struct Case {
        const AppLocalizations &texts;
        Todo todo;
        bool expand;
        QString text;
    };
    Todo gone = plain("deleted_list");
    Todo review = supervisorTodo("completed", true);
    // Updated last December: the year shows, so the date does not read as a coming one.
    Todo lastYear = plain();
    lastYear.updatedAt = Instant::fromLocalFields(2025, 12, 28, 18, 40);
    const Case cases[] = {
        {AppLocalizations::english(), todo, false, "Work · Subtasks 1/3 · 3/7 09:05"},
        {AppLocalizations::chinese(), todo, false, "Work · 子项 1/3 · 3月7日 09:05"},
        {AppLocalizations::english(), todo, true, "Work · 3/7 09:05"},
        {AppLocalizations::english(), gone, false, "Other · 3/7 09:05"},  // never the raw id of a deleted list
        {AppLocalizations::chinese(), plain("todo_cat_work"), true, "任务 · 3月7日 09:05"},
        {AppLocalizations::english(), review, false, "Work · Awaiting review · Paused · 3/7 09:05"},
        {AppLocalizations::chinese(), supervisorTodo("bogus"), false, "Work · 待派发 · 3月7日 09:05"},
        {AppLocalizations::english(), lastYear, false, "Work · 12/28/2025 18:40"},
        {AppLocalizations::chinese(), lastYear, false, "Work · 2025年12月28日 18:40"},
    };
    // A fixed time in 2026 makes the year rule repeatable: the March 2026 dates drop their year
    // while the December 2025 date keeps it.
    const Instant now = Instant::fromLocalFields(2026, 5, 1, 12, 0);
    for (const Case &c : cases) {
        EXPECT_EQ(metaLine(c.texts, c.todo, lists, c.expand, now).text(), c.text);
        // A card reads the parts as roles of their own, each worked out alone.
        const CardContext context{c.texts, lists, nullptr, c.expand};
        // The context is given no time of its own, so the expected parts are worked out for the
        // system clock's present instead of the fixed moment used above. The whole line and its
        // parts can therefore differ in how they show the date.
        const MetaLine line = metaLine(c.texts, c.todo, lists, c.expand, Clock::system()->now());
        EXPECT_EQ(cardValue(CardValue::metaListName, c.todo, context).toString(), line.listName) << c.text.toStdString();
        EXPECT_EQ(cardValue(CardValue::metaStage, c.todo, context).toString(), line.stage) << c.text.toStdString();
        EXPECT_EQ(cardValue(CardValue::metaTail, c.todo, context).toString(), line.tail) << c.text.toStdString();
    }

    const auto &en = AppLocalizations::english();
    Todo done = supervisorTodo("completed");
    done.status = TodoStatus::completed;
    EXPECT_EQ(metaLine(en, done, lists, false, now).stage, "Completed");
    EXPECT_EQ(stageLabel(en, TobbinExecutionStatus::requiresAttention, false), "Needs attention");
}

TEST(TodoCardRules, HeightsFollowExpandedSubtasks) {
    Todo todo = plain();
    EXPECT_EQ(cardHeight(todo, true), 72);
    todo.subtasks = {{"s1", "a", false}, {"s2", "b", false}, {"s3", "c", false}};
    EXPECT_EQ(cardHeight(todo, true), 144);
    EXPECT_EQ(mainRowHeight(todo, true), 48);
    EXPECT_EQ(cardHeight(todo, false), 72);
    EXPECT_EQ(mainRowHeight(todo, false), 68);

    // Larger text grows the card and its main row with it; smaller text keeps them.
    CardContext context{AppLocalizations::english(), {}, nullptr, true};
    // Scaled heights are rounded to whole numbers: 144 × 1.6 = 230.4 gives 230, and 48 × 1.6 =
    // 76.8 gives 77.
    context.textScale = 1.6;
    EXPECT_EQ(cardValue(CardValue::cardHeight, todo, context).toInt(), 230);
    EXPECT_EQ(cardValue(CardValue::mainRowHeight, todo, context).toInt(), 77);
    // A scale below 1 counts as 1, so the card stays at 144 instead of dropping to about 122.
    context.textScale = 0.85;
    EXPECT_EQ(cardValue(CardValue::cardHeight, todo, context).toInt(), 144);
}

TEST(TodoCardRules, MenuEntriesFollowTheTodoAndItsActions) {
    const QList<TodoCategory> two = {list("l1", "Work"), list("l2", "Home")};
    const QList<TodoCategory> oneNamed = {list("l1", "Work"), list("l2", "  ")};
    const QStringList tail = {"addToTemplates", "delete"};
    struct Case {
        const char *what;
        Todo todo;
        QList<TodoCategory> lists;
        bool workers;
        CardActions actions;
        QStringList entries;
    };
    const Case cases[] = {
        {"plain with workers", plain(), two, true, {}, QStringList{"edit", "moveToCategory", "moveToTobbin"} + tail},
        {"plain without workers", plain(), two, false, {}, QStringList{"edit", "moveToCategory"} + tail},
        {"the only named list is its own", plain(), oneNamed, false, {}, QStringList{"edit"} + tail},
        {"focus on an open todo", plain(), {}, false, {.startFocus = true}, QStringList{"edit", "startFocus"} + tail},
        {"supervisor, no controls",
         supervisorTodo("waiting"),
         {},
         true,
         {},
         QStringList{"edit", "moveToPersonal", "queueExecution"} + tail},
        {"running with interrupt and steer",
         supervisorTodo("running"),
         {},
         true,
         actionsFor(supervisorTodo("running"), true, true, false),
         QStringList{"edit", "moveToPersonal", "tobbinInterrupt", "tobbinSteer"} + tail},
        {"queued",
         supervisorTodo("queued"),
         {},
         true,
         actionsFor(supervisorTodo("queued"), true, true, false),
         QStringList{"edit", "moveToPersonal", "tobbinStopQueue"} + tail},
        {"paused",
         supervisorTodo("queued", true),
         {},
         true,
         actionsFor(supervisorTodo("queued", true), false, false, false),
         QStringList{"edit", "moveToPersonal", "tobbinStopQueue", "tobbinResume", "tobbinRequeue"} + tail},
        // Continue and Requeue wait until the paused run has stopped.
        {"paused, its run still going",
         supervisorTodo("running", true),
         {},
         true,
         actionsFor(supervisorTodo("running", true), true, true, false),
         QStringList{"edit", "moveToPersonal", "tobbinInterrupt", "tobbinSteer"} + tail},
        {"completed group row",
         supervisorTodo("running", true),
         {},
         true,
         actionsFor(supervisorTodo("running", true), true, true, true),
         QStringList{"edit", "moveToPersonal", "queueExecution"} + tail},
    };
    for (const Case &c : cases) EXPECT_EQ(menuEntries(c.todo, c.lists, c.workers, c.actions), c.entries) << c.what;
}

TEST(TodoCardRules, NewBadgeWindow) {
    // The badge lasts 60 seconds. At an age of 59 one second is left, at exactly 60 the result is
    // zero and still present, and at 61 there is no value at all. A time 30 seconds in the future
    // leaves 30 seconds, not 90.
    const Instant now = Instant::fromUtcFields(2026, 3, 7, 12);
    struct Case {
        int ageSeconds;
        std::optional<std::int64_t> remaining;
    } cases[] = {{59, 1'000'000}, {60, 0}, {61, std::nullopt}, {-30, 30'000'000}};
    for (const Case &c : cases)
        EXPECT_EQ(newBadgeRemainingMicros(now.addMicros(-std::int64_t(c.ageSeconds) * 1'000'000), now), c.remaining)
            << c.ageSeconds;
}

TEST(TodoCardRules, CardColourComesFromTheListOrTheAccent) {
    TodoCategory tinted = list("l1", "Work");
    tinted.backgroundColorId = QStringLiteral("sage");
    Todo todo = plain();
    EXPECT_EQ(cardColor(todo, {tinted}, Qt::red, false), std::nullopt);  // no colour of its own
    todo.backgroundColorId = QStringLiteral("3");
    const auto fromList = cardColor(todo, {tinted}, Qt::red, false);
    const auto fromAccent = cardColor(todo, {}, Qt::red, false);
    // Both optionals are dereferenced below, so the test has to stop here if either is empty.
    ASSERT_TRUE(fromList && fromAccent);
    EXPECT_NE(*fromList, *fromAccent);
    EXPECT_EQ(*fromList, TodoBackgroundColorId::variantColor(*TodoBackgroundColorId::colorForId("sage"), 3));
}

// ---- appear gate -----------------------------------------------------------------------------------

TEST(TodoAppearGate, ArmReleaseAndFallback) {
    // The gate is one shared instance. It is reset here and again at the end so that ids armed or
    // completed in one test don't affect the next.
    TodoAppearGate &gate = *TodoAppearGate::instance();
    gate.resetForTesting();
    // An empty id is ignored: arming it leaves nothing waiting.
    gate.arm("");
    EXPECT_FALSE(gate.isAwaitingAppear(""));

    int calls = 0;
    gate.arm("a");
    // The token identifies this one listener for removal. The listener runs on each release, so
    // the second release of "a" raises the count to 2 even though the id was no longer waiting.
    const int token = gate.addListener("a", [&] { ++calls; });
    EXPECT_TRUE(gate.isAwaitingAppear("a"));
    EXPECT_FALSE(gate.shouldPlay("a"));
    gate.release("a");
    EXPECT_TRUE(gate.shouldPlay("a"));
    EXPECT_EQ(calls, 1);
    gate.removeListener("a", token + 1);  // not its token: stays
    gate.release("a");
    EXPECT_EQ(calls, 2);
    gate.markCompleted("a");
    gate.arm("a");  // played already: ignored for the rest of the run
    EXPECT_FALSE(gate.isAwaitingAppear("a"));

    // Never released by its editor: the fallback releases it after 900 ms.
    gate.arm("b");
    // The wait allows 2000 ms for a release due after 900 ms, which leaves room for a slow
    // machine.
    EXPECT_TRUE(waitUntil([&] { return gate.shouldPlay("b"); }, 2000));
    // Released before any card shows it: the first card plays it.
    gate.arm("c");
    gate.release("c");
    EXPECT_TRUE(gate.shouldPlay("c"));
    gate.resetForTesting();
}

TEST(SplitLayoutFollower, StepsAsTheWindowCrossesTheWidth) {
    using Step = SplitLayoutFollower::Step;
    // Each follow call is compared with the one before it. A first true gives restore, a repeated
    // value gives none, true to false gives expand and false to true gives collapse.
    struct Case {
        QList<bool> builds;
        QList<Step> steps;
    } cases[] = {
        {{true, true, false, true}, {Step::restore, Step::none, Step::expand, Step::collapse}},
        {{false, true, false}, {Step::none, Step::collapse, Step::expand}},  // a narrow start never restores
    };
    for (const Case &c : cases) {
        // Every sequence needs a new follower, because the first call after construction is a case
        // of its own.
        SplitLayoutFollower follower;
        for (qsizetype i = 0; i < c.builds.size(); ++i) EXPECT_EQ(follower.follow(c.builds.at(i)), c.steps.at(i)) << i;
    }
}

// ---- the page's rows -------------------------------------------------------------------------------

class TodoDetailModel : public ::testing::Test {
protected:
    // English is chosen before anything reads texts, and the settings finish loading before the
    // model is given them. The new list is saved before its id is read, and it is found as the
    // last category.
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        PrivateListUnlocks::instance()->resetForTesting();
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
        runTask(settings->ready().wait());
        todos = std::make_unique<TodoController>(clock);
        ASSERT_TRUE(lists->saveCategory("list_alt", "Work", "", {}));
        work = lists->categories().last().id;
        model.setSettings(settings.get());
        model.setLists(lists.get());
        model.setTodos(todos.get());
    }
    // The localization instance outlives the fixture, so the language is set back to Chinese for
    // tests that don't use this one.
    void TearDown() override { LocalizationState::instance()->setLocalizations(AppLocalizations::chinese()); }
    // A level of -1 means no colour, an empty group means none is set and an empty list id means
    // the fixture's "Work" list.
    Todo add(const QString &title, int level = -1, const QString &group = {}, const QString &listId = {}) {
        TodoDraft draft;
        draft.title = title;
        draft.categoryId = listId.isEmpty() ? work : listId;
        if (level >= 0) draft.backgroundColorId = QString::number(level);
        if (!group.isEmpty()) draft.groupId = group;
        clock->advanceSeconds(1);
        return *todos->create(draft);
    }
    QString addGroup(const QString &name) { return *lists->addTodoGroup(work, name); }
    // The rows a model built afresh on the same todos and page shows.
    void expectFresh(const QString &step) {
        // A model that follows changes step by step can drift from the data. Building another from
        // the same controllers and page state, then comparing the two, catches a missed row, a
        // stale count or a wrong position without listing expected rows at each step.
        TodoDetailListModel fresh;
        fresh.setSettings(settings.get());
        fresh.setLists(lists.get());
        fresh.setTodos(todos.get());
        // Target and search state live in the model itself and have to be copied over. Group
        // folding and sort modes are read from the shared controllers.
        fresh.setTarget(model.target());
        fresh.setSearching(model.searching());
        fresh.setSearchQuery(model.searchQuery());
        for (const int role :
             {TodoDetailListModel::RowKey, TodoDetailListModel::RowKind, TodoDetailListModel::GroupId,
              TodoDetailListModel::GroupCount, TodoDetailListModel::Completed, TodoDetailListModel::Draggable,
              TodoDetailListModel::Title})
            EXPECT_EQ(roleColumn(model, role), roleColumn(fresh, role)) << qPrintable(step);
        EXPECT_EQ(model.reorderableCount(), fresh.reorderableCount()) << qPrintable(step);
        EXPECT_EQ(model.count(), fresh.count()) << qPrintable(step);
        const auto ids = [](const QList<Todo> &list) {
            QStringList out;
            for (const Todo &todo : list) out.append(todo.id);
            return out;
        };
        EXPECT_EQ(ids(model.activeTodos()), ids(fresh.activeTodos())) << qPrintable(step);
        EXPECT_EQ(ids(model.completedTodos()), ids(fresh.completedTodos())) << qPrintable(step);
    }


    // Time stands still unless a test advances it, so two changes without an advance between them
    // carry the same time.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2026, 3, 7, 12));
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    // Declared after the controllers on purpose: members are destroyed in reverse order, so the
    // page and its model go before the controllers whose raw pointers the model was given.
    TodoDetailPageViewModel page;
    // A reference into the page, so it must stay below the page's declaration.
    TodoDetailListModel &model = *page.rows();
    QString work;
};

TEST_F(TodoDetailModel, AListWithoutGroupsShowsTheBuiltInHeaders) {
    // In fatal mode the tester aborts the run as soon as the model breaks the item model contract,
    // for example with a row count that doesn't match its insert signals.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setTarget("cat:" + work);
    EXPECT_EQ(kindColumn(model), (QStringList{"Header", "CompletedHeader"}));
    // The role gives the built-in names in Chinese although SetUp chose English, so it carries
    // them untranslated.
    EXPECT_EQ(roleColumn(model, TodoDetailListModel::GroupName), (QStringList{"默认分组", "已完成"}));
    EXPECT_EQ(roleColumn(model, TodoDetailListModel::GroupCount), (QStringList{"0", "0"}));
    EXPECT_FALSE(model.showEmptyState());
    EXPECT_EQ(page.title(), "Work");

    // A deleted list keeps the grouped view with the built-in groups and falls back to the host's title.
    page.setFallbackTitle("Fallback");
    model.setTarget("cat:gone");
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(page.title(), "Fallback");
    // Today without a todo planned shows the empty state.
    model.setTarget("today");
    EXPECT_TRUE(model.showEmptyState());
}

TEST_F(TodoDetailModel, GroupedRowsSortAndResolveGroups) {
    const QString a = addGroup("A");
    const Todo t1 = add("t1", 3, a);
    const Todo t2 = add("t2", 5, a);
    const Todo strayed = add("strayed", -1, "group_deleted_elsewhere");
    const Todo completedId = add("completedId", -1, "group_completed");
    Todo done = add("done");
    todos->toggleCompleted(done);
    model.setTarget("cat:" + work);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(roleColumn(model, TodoDetailListModel::RowKey),
              (QStringList{"group-header-group_default", strayed.id, completedId.id, "group-header-" + a, t2.id, t1.id,
                           "group-header-group_completed", "done-" + done.id}));
    EXPECT_EQ(model.reorderableCount(), 6);

    // By last update: the latest first, and its rows cannot be lifted.
    clock->advanceSeconds(5);
    todos->toggleSubtaskCompleted(t1, "none");  // no change
    todos->setTobbinTask(t1, false);            // unchanged flag: nothing stored
    todos->clearNewBadge(t1);
    TodoEdit edit{.title = "t1 again", .categoryId = work};
    ASSERT_TRUE(todos->update(*todos->todoById(t1.id), edit));
    page.setGroupSortMode(a, "updatedAt");
    const int first = model.rowOfTodo(t1.id);
    EXPECT_EQ(model.rowOfTodo(t2.id), first + 1);
    EXPECT_FALSE(model.index(first).data(TodoDetailListModel::Draggable).toBool());
    page.setGroupSortMode(a, "importance");
    EXPECT_TRUE(model.index(model.rowOfTodo(t1.id)).data(TodoDetailListModel::Draggable).toBool());

    // Collapsing keeps the header and its count, hides the rows; it is stored with the list.
    page.toggleGroupCollapsed(a);
    EXPECT_EQ(model.rowOfTodo(t1.id), -1);
    EXPECT_EQ(model.index(3).data(TodoDetailListModel::GroupCount).toInt(), 2);
    EXPECT_TRUE(lists->categories().last().effectiveGroups().at(1).collapsed);
}

// Toggling through the model moves the one todo itself; whatever path it takes, the rows must be
// those a model built afresh shows, ties in view order and the in-page search included.
TEST_F(TodoDetailModel, ToggledRowsMatchAFreshModel) {
    const QString a = addGroup("A");
    const Todo t1 = add("t1", 3, a);
    const Todo t2 = add("t2", 5, a);
    const Todo t3 = add("t3");
    const Todo t4 = add("t4", 3);
    QList<Todo> all = todos->todos().toList();
    for (Todo &todo : all) {  // t3 and t4 tie on colour, order and creation time
        // With level, sort order and creation time all equal, only the fallback order decides
        // between these two. That is where a single moved row could land differently from a full
        // sort.
        if (todo.id == t3.id || todo.id == t4.id) {
            todo.sortOrder = 7;
            todo.createdAt = t3.createdAt;
            todo.backgroundColorId = QStringLiteral("3");
        }
    }
    todos->restore(all);
    model.setTarget("cat:" + work);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The row is looked up anew on each call, because every toggle moves rows.
    const auto toggle = [&](const QString &id) { model.toggleCompleted(model.rowOfTodo(id)); };
    // All four are completed one after another, then t1 and t3 are opened again, so both
    // directions are checked with the completed part at different sizes.
    for (const QString &id : {t1.id, t2.id, t4.id, t3.id, t1.id, t3.id}) {
        toggle(id);
        expectFresh("toggled " + todos->todoById(id)->title);
    }
    // A folded group takes the todo without a row; a group sorted by update time is built again.
    page.toggleGroupCollapsed("group_completed");
    toggle(t2.id);
    expectFresh("into a folded group");
    page.toggleGroupCollapsed("group_completed");
    page.setGroupSortMode(a, "updatedAt");
    toggle(t2.id);
    expectFresh("into a group sorted by update time");
    model.setSearching(true);
    model.setSearchQuery("t");
    toggle(t2.id);
    expectFresh("while searching");
    // Row numbers just outside both ends must be ignored.
    model.toggleCompleted(-1);  // no row: nothing happens
    model.toggleCompleted(model.rowCount());
    expectFresh("no row");
}

// A change of one todo, wherever it comes from, reaches the page as that one row's change, never
// as a reset; the rows stay those a fresh model shows.
TEST_F(TodoDetailModel, OneTodoChangeIsOneRowChange) {
    struct Page {
        QString target;
        int level;  // the importance its todos are made with
    };
    for (const Page &view : {Page{"cat:" + work, -1}, Page{"important", 5}, Page{"tobbin", -1}}) {
        SCOPED_TRACE(view.target.toStdString());
        todos->restore({});
        const auto make = [&](const QString &title) {
            const Todo todo = add(title, view.level);
            if (view.target == u"tobbin") todos->setTobbinTask(todo, true);
            return *todos->todoById(todo.id);
        };
        const Todo a = make("a");
        const Todo b = make("b");
        todos->toggleCompleted(make("c"));  // the completed part is there already
        model.setTarget(view.target);
        MessageCatcher messages;
        // Created after the target is set, so the reset or inserts of opening the page are not
        // counted.
        ModelWatch watch(&model);
        const auto expectRows = [&](const QString &step, int inserts, int removes, int changedTodoRows) {
            EXPECT_EQ(watch.resets + watch.layouts + watch.moves, 0) << qPrintable(step);
            EXPECT_EQ(watch.inserts, inserts) << qPrintable(step);
            EXPECT_EQ(watch.removes, removes) << qPrintable(step);
            // Grouped pages also recount the headers the todo left and entered.
            if (changedTodoRows >= 0) {
                EXPECT_EQ(watch.changedRows, changedTodoRows) << qPrintable(step);
            }
            expectFresh(step);
            watch.clear();
        };
        const bool grouped = view.target.startsWith(u"cat:");
        watch.clear();
        const QString d = make("d").id;
        expectRows("created", 1, 0, grouped || view.target == u"tobbin" ? -1 : 0);
        model.toggleCompleted(model.rowOfTodo(d));
        // On a grouped page the two changed rows are the headers of the group left and the group
        // entered. Flat pages have no counts to refresh.
        expectRows("completed from its card", 1, 1, grouped ? 2 : 0);
        todos->toggleCompleted(*todos->todoById(d));
        expectRows("reopened elsewhere", 1, 1, grouped ? 2 : 0);
        TodoEdit rename{.title = "a renamed", .categoryId = work};
        rename.backgroundColorId = a.backgroundColorId;
        ASSERT_TRUE(todos->update(*todos->todoById(a.id), rename));
        expectRows("renamed", 0, 0, 1);
        todos->clearNewBadge(*todos->todoById(a.id));  // its edit showed the badge again
        expectRows("badge dismissed", 0, 0, 1);
        todos->deleteTodo(b.id);
        expectRows("deleted", 0, 1, grouped ? 1 : 0);
        todos->setCategoryId(a.id, kDefaultCategoryId);
        // The list's page loses the row and recounts one header. The other pages keep the row and
        // only refresh it, so one changed row is expected in each case.
        expectRows("moved to another list", 0, grouped ? 1 : 0, 1);
        EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messages().join('\n'));
    }
}

// Rows nothing shows are not worked out, and changes meanwhile leave none; once needed again they
// are the page's full rows.
TEST_F(TodoDetailModel, RowsOnlyWhileNeeded) {
    for (const QString &target : {QStringLiteral("recentlyUpdated"), "cat:" + work}) {
        SCOPED_TRACE(qPrintable(target));
        add("a");
        model.setTarget(target);
        ASSERT_GT(model.rowCount(), 0);
        // This drops the rows at once, and the two changes that follow must not bring any back.
        model.setNeeded(false);
        EXPECT_EQ(model.rowCount(), 0);
        const Todo b = add("b");
        todos->toggleCompleted(b.id);
        EXPECT_EQ(model.rowCount(), 0);
        model.setNeeded(true);
        EXPECT_GT(model.rowCount(), 1);
        expectFresh("needed again");
        model.setTarget({});
    }
}

// The page and its rows follow the settings they read; another setting's change leaves them alone.
TEST_F(TodoDetailModel, FollowsOnlyTheSettingsItReads) {
    add("a");
    model.setTarget("recentlyUpdated");
    ModelWatch watch(&model);
    // The watch covers the rows and the spy covers the page's own properties; an unrelated setting
    // must disturb neither.
    QSignalSpy pageChanges(&page, &TodoDetailPageViewModel::pageChanged);
    settings->setReduceMotion(true);
    settings->setNotificationsEnabled(true);
    settings->setSyncIntervalMinutes(30);
    EXPECT_EQ(pageChanges.count(), 0);
    EXPECT_EQ(watch.changedRows + watch.inserts + watch.removes + watch.resets, 0);

    const QString title = page.title();
    settings->setRecentlyUpdatedWindowMinutes(30);
    // The title must change, but how many signals that takes is left open.
    EXPECT_GE(pageChanges.count(), 1);
    EXPECT_NE(page.title(), title);
    settings->setExpandTodoSubtasks(true);
    EXPECT_GT(watch.changedRows, 0);
    EXPECT_TRUE(page.expandSubtasks());
}

TEST_F(TodoDetailModel, GroupMenuPresence) {
    const QString a = addGroup("A");
    const QString b = addGroup("B");
    model.setTarget("cat:" + work);
    struct Case {
        QString group;
        QStringList entries;
    };
    const QStringList sorts = {"sortByImportance", "sortByUpdatedAt", "-", "rename"};
    // The menu depends on position. The default group comes first and has no "moveUp", B is the
    // last movable one and has no "moveDown", and only groups the user added can be deleted. The
    // completed group offers just sorting and renaming.
    const Case cases[] = {
        {"group_default", QStringList{"createTodo", "-"} + sorts + QStringList{"moveDown"}},
        {a, QStringList{"createTodo", "-"} + sorts + QStringList{"moveUp", "moveDown", "-", "delete"}},
        {b, QStringList{"createTodo", "-"} + sorts + QStringList{"moveUp", "-", "delete"}},
        {"group_completed", sorts},
    };
    for (const Case &c : cases) EXPECT_EQ(page.groupMenuEntries(c.group), c.entries) << c.group.toStdString();
    model.setTarget("today");
    EXPECT_TRUE(page.groupMenuEntries("group_default").isEmpty());
}

TEST_F(TodoDetailModel, RenameAndDeleteGroups) {
    const QString a = addGroup("A");
    const QString b = addGroup("B");
    model.setTarget("cat:" + work);
    // An empty string means success and anything else is the message to show. A refused rename
    // leaves the old name in place.
    EXPECT_EQ(page.renameGroup(a, "B"), "Group names cannot be duplicated.");
    EXPECT_EQ(page.groupName(a), "A");
    EXPECT_EQ(page.renameGroup("group_default", "Inbox"), "");  // built-in groups can be renamed
    EXPECT_EQ(page.groupName("group_default"), "Inbox");
    EXPECT_EQ(page.normalizedGroupName("   "), "");
    EXPECT_EQ(page.normalizedGroupName("  Trip "), "Trip");
    const QString face = QString::fromUcs4(U"\U0001F600");  // two code units
    // The limit of 20 counts characters, not UTF-16 units: 20 of these take 40 units and pass, 21
    // are refused. A refused name comes back empty, just like a blank one.
    EXPECT_EQ(page.normalizedGroupName(face.repeated(20)), face.repeated(20));
    EXPECT_EQ(page.normalizedGroupName(face.repeated(21)), "");

    EXPECT_EQ(page.groupDeleteMessage(b), "Delete \"B\"? This cannot be undone.");
    for (const char *title : {"x", "y", "z"}) add(title, -1, a);
    EXPECT_EQ(page.groupDeleteMessage(a), "\"A\" has 3 todos. They will move to the Default group after deletion.");
    // The same page object answers in the new language at once, so the message is built on each
    // call.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(page.groupDeleteMessage(a), "分组「A」中有 3 项待办，删除后将移至默认分组。");
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());

    EXPECT_EQ(page.deleteGroup(a), "");
    EXPECT_EQ(model.index(0).data(TodoDetailListModel::GroupCount).toInt(), 3);  // now in the default group
    EXPECT_EQ(page.deleteGroup("group_default"), "");                           // refused quietly
    EXPECT_EQ(page.groupName("group_default"), "Inbox");
}

TEST_F(TodoDetailModel, DropsReorderAcrossGroups) {
    const QString a = addGroup("A");
    const QString b = addGroup("B");
    const Todo t1 = add("t1", 4, a);
    const Todo t2 = add("t2", 2, a);
    const Todo t3 = add("t3", 1, b);
    model.setTarget("cat:" + work);
    // Rows: default header, A header, t1, t2, B header, t3, completed header.
    ASSERT_EQ(model.rowOfTodo(t3.id), 5);
    // t3 between t1 and t2: the preview and the drop agree on t2's level.
    const int slot = model.dragSlot(48 + 48 + 72 + 10);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(model.previewLevel(5, slot).toInt(), 2);
    model.drop(5, slot);
    const Todo moved = *todos->todoById(t3.id);
    EXPECT_EQ(moved.groupId, a);
    EXPECT_EQ(moved.backgroundColorId, "2");
    EXPECT_EQ(model.rowOfTodo(t3.id), 3);
    // Above the first header: nothing changes.
    model.drop(2, 0);
    EXPECT_EQ(todos->todoById(t1.id)->groupId, a);
    // Into the default group: stored as no group.
    model.drop(2, 1);
    // Slot 1 lies between the default header and the A header, which makes it the end of the empty
    // default group.
    EXPECT_EQ(todos->todoById(t1.id)->groupId, std::nullopt);
}

TEST_F(TodoDetailModel, FlatListsDragAndDim) {
    QList<Todo> made;
    for (int i = 0; i < 5; ++i) made.append(add(QString("t%1").arg(i), 5));
    Todo done = add("done", 5);
    todos->toggleCompleted(done);
    model.setTarget("important");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(kindColumn(model),
              (QStringList{"Todo", "Todo", "Todo", "Todo", "Todo", "Divider", "Done"}));
    EXPECT_TRUE(model.index(6).data(TodoDetailListModel::Dimmed).toBool());
    EXPECT_EQ(model.reorderableCount(), 5);
    // The first one dragged below the third: (0, 3) becomes reorder(list, 0, 2).
    EXPECT_EQ(model.dragSlot(3 * 72 - 10), 3);
    model.drop(0, 3);
    // Slots are counted with the dragged row still in place. Once row 0 is taken out, slot 3
    // becomes row 2.
    EXPECT_EQ(model.rowOfTodo(made.at(0).id), 2);
    model.setTarget("tobbin");
    EXPECT_TRUE(page.offerListChoice());
    EXPECT_EQ(page.newTodoListId(), work);  // the first list
    model.setTarget("cat:" + work);
    EXPECT_FALSE(page.offerListChoice());
}

TEST_F(TodoDetailModel, OtherLeavesOutEveryListsTodos) {
    ASSERT_TRUE(lists->saveCategory("list_alt", "Home", "", {}));
    add("in work");
    add("in home", -1, {}, lists->categories().last().id);
    const Todo orphan = add("orphan", -1, {}, "list_gone");
    model.setTarget("orphan");
    EXPECT_EQ(roleColumn(model, TodoDetailListModel::TodoId), QStringList{orphan.id});
    // Its card names the list it now shows in, not the id of the list that went.
    EXPECT_EQ(model.index(0).data(TodoDetailListModel::MetaListName).toString(), "Other");
}

// A list's page shows the todos of that list, a todo of two lists on both, in view order, as todos
// join, leave and change and as a sync replaces the whole list.
TEST_F(TodoDetailModel, AListShowsItsOwnTodosThroughEveryChange) {
    ASSERT_TRUE(lists->saveCategory("list_alt", "Home", "", {}));
    const QString home = lists->categories().last().id;
    const Todo a = add("a", 5);
    const Todo b = add("b", -1, {}, home);
    const Todo c = add("c", 3);
    clock->advanceSeconds(1);
    const Todo both = *todos->create({.title = "both", .categoryId = home, .categoryIds = {home, work}});
    model.setTarget("cat:" + work);
    // The explicit ids check the membership and order themselves; the fresh model alone would miss
    // an error that both models share.
    const auto expectIds = [&](const char *step, const QStringList &expected) {
        EXPECT_EQ(model.todoIds(), expected) << step;
        expectFresh(step);
    };
    expectIds("opened", {a.id, c.id, both.id});
    todos->setCategoryId(b.id, work);
    expectIds("joined", {a.id, c.id, b.id, both.id});
    todos->toggleCompleted(*todos->todoById(c.id));
    expectIds("completed", {a.id, b.id, both.id, c.id});
    todos->deleteTodo(c.id);
    expectIds("deleted", {a.id, b.id, both.id});
    todos->setCategoryId(a.id, home);
    expectIds("left", {b.id, both.id});
    ASSERT_TRUE(todos->update(*todos->todoById(both.id), {.title = "both", .categoryId = home, .categoryIds = {home}}));
    expectIds("taken out of its second list", {b.id});
    QList<Todo> synced = todos->todos().toList();
    Todo pulled = synced.first();
    pulled.id = "pulled";
    pulled.title = "pulled";
    pulled.categoryId = work;
    pulled.backgroundColorId = QStringLiteral("4");
    synced.append(pulled);
    todos->restore(synced);
    expectIds("replaced by a sync", {"pulled", b.id});
    model.setTarget("cat:" + home);
    expectIds("the other list", {a.id, both.id});
}

}  // namespace todo_detail_list_model_test
