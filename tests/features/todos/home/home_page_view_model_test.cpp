#include "application/state/account_controller.h"
#include "application/state/first_frame.h"
#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/remote/tobbin_mutterings_remote_store.h"
#include "features/todos/home/home_list_drag.h"
#include "features/todos/home/home_list_model.h"
#include "features/todos/home/home_page_view_model.h"
#include "features/todos/home/private_list_passcode.h"
#include "features/todos/lists/todo_search_model.h"
#include "domain/todo/recently_updated_list_title.h"
#include "domain/todo/todo_list_target.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace home_page_view_model_test {

namespace {

// The server copy of the idle phrases never answers: the shipped phrases stay.
class NoNetwork final : public HttpGetClient {
public:
    QCoro::Task<HttpGetReply> get(QUrl, std::chrono::milliseconds) override {
        throw HttpGetError(QStringLiteral("offline"));
        // Never reached, but the co_return makes this function a coroutine. The exception is then
        // kept in the returned task and comes out where the task is awaited; a plain function
        // would throw at the call itself.
        co_return HttpGetReply{};
    }
};

// Each call builds a separate store, so pages made in the same test do not share one.
std::shared_ptr<TobbinMutteringsRemoteStore> offlineMutterings() {
    return std::make_shared<TobbinMutteringsRemoteStore>(std::make_shared<NoNetwork>());
}

// Counts the requests for the server copy, which never answers.
class CountingNoNetwork final : public HttpGetClient {
public:
    int requests = 0;
    QCoro::Task<HttpGetReply> get(QUrl, std::chrono::milliseconds) override {
        // Counted before the throw, so a request that fails still counts as one that was made.
        ++requests;
        throw HttpGetError(QStringLiteral("offline"));
        co_return HttpGetReply{};
    }
};

// ---- list targets ------------------------------------------------------------------------------

TEST(TodoListTarget, ParsesStorageIds) {
    // The match is exact and keeps case: "Today" is nothing while "today" is a target. After the
    // "cat:" prefix the rest is taken as it stands, so "cat: work" keeps its space and
    // "cat:recentlyUpdated" is a list with that id, not the built-in target.
    struct Case {
        std::optional<QString> text;
        std::optional<TodoListTarget> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {"cat:", std::nullopt},
        {"cat", std::nullopt},
        {"Today", std::nullopt},
        {"cat:a1", TodoListTarget::category("a1")},
        {"cat: work", TodoListTarget::category(" work")},
        {"cat:recentlyUpdated", TodoListTarget::category("recentlyUpdated")},
        {"tobbin", TodoListTarget::tobbin()},
        {"orphan", TodoListTarget::orphan()},
        {"today", TodoListTarget::today()},
        {"important", TodoListTarget::important()},
        {"recentlyUpdated", TodoListTarget::recentlyUpdated()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TodoListTarget::fromStorage(c.text), c.expected) << c.text.value_or("<none>").toStdString();
        // Every text that parses must also survive the way back: the target's own storage id has
        // to parse to an equal target, or a stored selection would change when it is read again.
        if (c.expected) {
            EXPECT_EQ(TodoListTarget::fromStorage(c.expected->storageId()), c.expected);
        }
    }
    // A list target made without an id does not survive its storage id.
    const TodoListTarget bare = TodoListTarget::category(std::nullopt);
    EXPECT_EQ(bare.storageId(), "cat:");
    EXPECT_EQ(TodoListTarget::fromStorage(bare.storageId()), std::nullopt);
    EXPECT_EQ(TodoListTarget::category("a").toString(), "TodoListTarget(cat:a)");
    EXPECT_EQ(todoListTargetKindText(TodoListTargetKind::recentlyUpdated), "TodoListTargetKind.recentlyUpdated");
    // Equal targets must hash alike to work as keys in a hash. Different targets may share a hash,
    // so that is not checked.
    EXPECT_EQ(qHash(TodoListTarget::category("x")), qHash(TodoListTarget::category("x")));
    // The kind is part of the comparison: a list whose id happens to be "today" is not the
    // built-in target.
    EXPECT_NE(TodoListTarget::category("today"), TodoListTarget::today());
}

// A list target resolves when its id is among the lists passed in. One that does not resolve is
// titled with its bare id ("gone"), or with nothing when it has no id.
TEST(TodoListTarget, ResolvesAndTitles) {
    TodoCategory work;
    work.id = "w1";
    work.name = "Work";
    TodoCategory blank;
    blank.id = "b1";
    // Two spaces, to show that a blank name is returned unchanged and does not fall back to the
    // id, and that the list still resolves.
    blank.name = "  ";
    const QList<TodoCategory> lists{work, blank};
    const AppLocalizations &en = AppLocalizations::english();
    const AppLocalizations &zh = AppLocalizations::chinese();
    struct Case {
        TodoListTarget target;
        bool resolvable;
        QString en, zh;
    };
    const Case cases[] = {
        {TodoListTarget::category("w1"), true, "Work", "Work"},
        {TodoListTarget::category("b1"), true, "  ", "  "},
        {TodoListTarget::category("gone"), false, "gone", "gone"},
        {TodoListTarget::category(std::nullopt), false, "", ""},
        {TodoListTarget::tobbin(), true, "Fox Todos", "Fox的待办"},
        {TodoListTarget::orphan(), true, "Other", "其他"},
        {TodoListTarget::today(), true, "Today", "今日事项"},
        {TodoListTarget::important(), true, "Important", "重要事项"},
        {TodoListTarget::recentlyUpdated(), true, "Last 2 hours", "最近 2 小时"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toString().toStdString());
        EXPECT_EQ(c.target.isResolvable(lists), c.resolvable);
        // "Fox" goes into the title of the tobbin target and 120, a number of minutes, into the
        // recently updated one, where it reads as 2 hours. Both come from the caller, so the
        // target holds neither.
        EXPECT_EQ(c.target.title(en, lists, "Fox", 120), c.en);
        EXPECT_EQ(c.target.title(zh, lists, "Fox", 120), c.zh);
    }
}

TEST(RecentlyUpdatedListTitle, TakesTheLargestWholeUnit) {
    // A unit is used when the minutes divide by it evenly: 4320 / 1440 gives 3 days and 360 / 60
    // gives 6 hours, but 90 is no whole number of hours and stays in minutes. Days are the largest
    // unit, so 10080 is 7 days. One hour or one day drops its number, and 0 stays in minutes
    // although it divides by everything.
    const std::pair<int, const char *> english[] = {
        {30, "Last 30 minutes"}, {60, "Last hour"},  {120, "Last 2 hours"}, {360, "Last 6 hours"},
        {720, "Last 12 hours"},  {1440, "Last day"}, {4320, "Last 3 days"}, {10080, "Last 7 days"},
        {90, "Last 90 minutes"}, {0, "Last 0 minutes"},
    };
    for (const auto &[minutes, title] : english)
        EXPECT_EQ(recentlyUpdatedListTitle(AppLocalizations::english(), minutes), title) << minutes;
    EXPECT_EQ(recentlyUpdatedListTitle(AppLocalizations::chinese(), 4320), "最近 3 天");
    EXPECT_EQ(recentlyUpdatedListTitle(AppLocalizations::chinese(), 30), "最近 30 分钟");
}

// ---- the home page -------------------------------------------------------------------------------

// Real controllers over an in-memory store and a fixed clock (Friday 7 March 2025, 09:00 local).
class HomeViewModel : public ::testing::Test {
protected:
    void SetUp() override {
        // Texts come from the process-wide localization, so English is set before anything here is
        // asked for a title or message.
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        PrivateListUnlocks::instance()->resetForTesting();
        // The default serves pages that a test builds without giving them a store, as the
        // selection test does. The fixture's own page exists before SetUp runs, so it is handed
        // its store directly on the next line.
        HomePageViewModel::setDefaultMutteringsStore(offlineMutterings());
        vm.setMutteringsStore(offlineMutterings());
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory(), clock);
        account = std::make_unique<AccountController>(PreferenceStore::inMemory(), clock);
        // The flag is read each time the provider runs, not copied here, so a test can clear it
        // after SetUp and the next question about the server gets the new answer.
        account->setBackendConfigProvider([this](AccountRegion) {
            SyncBackendConfig config;
            if (backendConfigured) config.serverAddress = "http://127.0.0.1:9";
            return config;
        });
        // Settings load asynchronously. Waiting here keeps a late load from arriving after a test
        // has begun to set and read preferences.
        runTask(settings->ready().wait());
        lists = std::make_unique<ListsController>(PreferenceStore::inMemory(), clock);
        workers = std::make_unique<TobbinWorkersController>(PreferenceStore::inMemory(), clock);
        todos = std::make_unique<TodoController>(clock);
        vm.setClock(clock);
        vm.setStatusCheck([this]() -> QCoro::Task<bool> {
            // Raised before the first suspension, so it counts checks that were started, also
            // those that later fail or are refused.
            ++checks;
            // The pause keeps the check in flight after the call returns, which gives a test time
            // to ask for a second one. The two flags below are read after it, so they decide the
            // result as they stand when the check ends.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (checkFails) throw AppError(AppErrorCode::notLoggedIn);
            co_return checkAnswer;
        });
        vm.setSettings(settings.get());
        vm.setAccount(account.get());
        vm.setLists(lists.get());
        vm.setWorkers(workers.get());
        vm.setTodos(todos.get());
    }
    void TearDown() override {
        HomePageViewModel::setDefaultMutteringsStore(nullptr);
        PrivateListUnlocks::instance()->resetForTesting();
        // Chinese is also what the tests outside this fixture put back when they have switched to
        // English.
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    QString addList(const QString &name, std::optional<QString> passcode = std::nullopt) {
        CategorySaveOptions options;
        // The list receives the hash of the passcode, so private lists made here have the same
        // form as the ones a user makes through the passcode rules tested below.
        if (passcode) options.passwordHash = hashCategoryPassword(*passcode);
        EXPECT_TRUE(lists->saveCategory("list_alt", name, "", options));
        // Relies on a new list being added at the end. If lists were ever inserted elsewhere, this
        // would return the id of a different list and most page tests would fill the wrong one.
        return lists->categories().last().id;
    }
    // The edit runs after the title and the list are set, so it may override either. Left out, it
    // is an empty function and is skipped.
    Todo addTodo(const QString &title, const QString &listId, std::function<void(TodoDraft &)> edit = {}) {
        TodoDraft draft;
        draft.title = title;
        draft.categoryId = listId;
        if (edit) edit(draft);
        const std::optional<Todo> todo = todos->create(draft);
        EXPECT_TRUE(todo);
        return *todo;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 7, 9, 0, 0));
    bool backendConfigured = true;
    int checks = 0;
    bool checkFails = false;
    // The result of a check that does not throw; false stands for a check that was refused.
    bool checkAnswer = true;
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<AccountController> account;
    std::unique_ptr<ListsController> lists;
    std::unique_ptr<TobbinWorkersController> workers;
    std::unique_ptr<TodoController> todos;
    // Declared after the controllers and so destroyed before them. The page holds plain pointers
    // to them, and the reverse order would leave it with pointers to destroyed objects.
    HomePageViewModel vm;
};

// The drawer takes 72% of the window up to 320: 400 gives 288, 444 gives 319.68, and 445 would
// give 320.4 and is held at 320. The split layout starts at exactly 600, where the header also
// drops from 56 to 52.
TEST_F(HomeViewModel, LayoutFollowsTheWindowWidth) {
    struct Case {
        double width;
        bool split;
        double drawer;
        int header;
    };
    const Case cases[] = {
        {360, false, 259.2, 56}, {400, false, 288, 56}, {444, false, 319.68, 56}, {445, false, 320, 56},
        {599, false, 320, 56},   {600, true, 320, 52},  {1200, true, 320, 52},
    };
    // With the grid stored as the choice, the list layout seen in the wide cases can come only
    // from the split, not from the setting.
    settings->setHomeListsLayoutMode(HomeListsLayoutMode::grid);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        vm.setWindowWidth(c.width);
        EXPECT_EQ(vm.splitLayout(), c.split);
        // Compared with a tolerance because products such as 360 * 0.72 have no exact binary form.
        EXPECT_NEAR(vm.drawerWidth(), c.drawer, 1e-9);
        EXPECT_EQ(vm.headerHeight(), c.header);
        // The split layout always lists, without the layout controls.
        EXPECT_EQ(vm.layoutMode(), c.split ? HomePageViewModel::ListLayout : HomePageViewModel::GridLayout);
        EXPECT_EQ(vm.showLayoutControls(), !c.split);
    }
    // The drawer widens with the text, up to the same share of the window.
    EXPECT_EQ(HomePageViewModel::drawerWidthFor(1200, 1.6), 512);
    EXPECT_EQ(HomePageViewModel::drawerWidthFor(1200, 1.25), 400);
    EXPECT_NEAR(HomePageViewModel::drawerWidthFor(600, 1.6), 432, 1e-9);
    EXPECT_EQ(HomePageViewModel::drawerWidthFor(1200, 0.85), 320);
    // The strip keeps a width of 28 even for 0, and for 40 it reaches beyond that width, to 64.
    EXPECT_EQ(HomePageViewModel::edgeStripWidthFor(0), 28);
    EXPECT_EQ(HomePageViewModel::edgeStripWidthFor(40), 64);

    struct Grid {
        // What the settings store; the field below is the page's own name for the same size, and
        // the loop checks that the two are matched up correctly.
        HomeListsGridSize size;
        HomePageViewModel::GridSize choice;
        int columns, height, previews;
    };
    for (const Grid &g : {Grid{HomeListsGridSize::small, HomePageViewModel::SmallGrid, 3, 78, 0},
                          Grid{HomeListsGridSize::medium, HomePageViewModel::MediumGrid, 2, 114, 2},
                          Grid{HomeListsGridSize::large, HomePageViewModel::LargeGrid, 2, 168, 5}}) {
        // The window is still 1200 wide from the cases above, so this also shows that the grid
        // size can be chosen and stored while the split layout shows a plain list.
        vm.setGridSize(g.choice);
        EXPECT_EQ(vm.gridSize(), g.choice);
        EXPECT_EQ(settings->homeListsGridSize(), g.size);  // stored as before
        EXPECT_EQ(vm.gridColumns(), g.columns);
        EXPECT_EQ(vm.gridTileHeight(), g.height);
        EXPECT_EQ(vm.previewLineCount(), g.previews);
    }
    // The loop ends on the large grid, which is the size the label names here.
    EXPECT_EQ(vm.gridSizeLabel(), "Large");
}

// Where a drag settles depends on where it began. Coming from closed, 0.4 is far enough to open;
// coming from open, the same 0.4 closes and 0.5 is needed to stay open. Only a speed beyond 300
// either way overrides the place.
TEST(HomeDrawer, DragsSettleAndReducedMotion) {
    struct Case {
        // Value and start run from 0 (closed) to 1 (open); a positive velocity points right,
        // towards open.
        double value, start, velocity;
        bool open;
    };
    const Case cases[] = {
        {0.4, 0, 0, true},        // slow drag towards open past 0.35
        {0.4, 1, 0, false},       // the same place reached while closing
        {0.5, 1, 0, true},        // half open stays open
        {0.3, 0, 0, false},       // not far enough
        {0.9, 0.5, -301, false},  // a fast fling left closes even when mostly open
        {0.1, 0.5, 301, true},    // a fast fling right opens from anywhere
        {0.9, 0.5, -300, true},   // 300 is no fling
    };
    for (const Case &c : cases)
        EXPECT_EQ(HomePageViewModel::drawerSettlesOpen(c.value, c.start, c.velocity), c.open)
            << c.value << " from " << c.start << " at " << c.velocity;
    // The distance is turned into a share of the drawer's width and added to the old value: 0.2 +
    // 144 / 288 = 0.7. The result is held between 0 and 1, however far the finger goes.
    EXPECT_DOUBLE_EQ(HomePageViewModel::drawerDragValue(0.2, 144, 288), 0.7);
    EXPECT_DOUBLE_EQ(HomePageViewModel::drawerDragValue(0.2, 1000, 288), 1);
    EXPECT_DOUBLE_EQ(HomePageViewModel::drawerDragValue(0.2, -1000, 288), 0);
    // The left edge sits at (value - 1) * width, so half open is -160 for a drawer of 320.
    EXPECT_DOUBLE_EQ(HomePageViewModel::drawerX(0.5, 320, false), -160);
    // With reduced motion there are no places in between: at 0.99 the drawer is still fully out of
    // sight, and it appears in one step when the value reaches 1.
    EXPECT_DOUBLE_EQ(HomePageViewModel::drawerX(0.99, 320, true), -320);
    EXPECT_DOUBLE_EQ(HomePageViewModel::drawerX(1, 320, true), 0);
}

TEST_F(HomeViewModel, BannersInOrderUntilDismissedOrSignedIn) {
    EXPECT_EQ(vm.banners(), QStringList({"localOnly", "worker"}));
    EXPECT_EQ(vm.workerBannerMessage(), "No Worker yet. Add one on your computer to hand todos to Vidu ZI Vuzaruduze.");
    EXPECT_EQ(vm.workerBannerAction(), "Go to Settings");
    // The banner stays after this but asks for something else: the worker now exists, and what is
    // left is to start it.
    ASSERT_TRUE(workers->upsertTobbinWorker({.name = "Builder", .workspacePath = QString("/tmp/ws")}));
    // Configured but not running.
    EXPECT_EQ(vm.banners(), QStringList({"localOnly", "worker"}));
    EXPECT_EQ(vm.workerBannerAction(), "Start it");
    EXPECT_FALSE(vm.workerBannerCompact());
    // Width alone changes the form of the banner; neither the worker nor the settings are touched
    // between the two checks.
    vm.setWindowWidth(800);
    EXPECT_TRUE(vm.workerBannerCompact());

    vm.dismissWorkerBanner();
    // The dismissal is written to the settings as an answered prompt, not just remembered by the
    // page.
    EXPECT_TRUE(settings->workerSetupPromptAnswered());
    EXPECT_EQ(vm.banners(), QStringList({"localOnly"}));
    vm.dismissLocalOnlyBanner();
    EXPECT_TRUE(vm.banners().isEmpty());
}

// The fixture's account is signed out, which alone would bring up the local-only banner. With no
// server configured there is nothing to sign in to, so only the worker banner remains.
TEST_F(HomeViewModel, LocalOnlyBannerNeedsAServer) {
    backendConfigured = false;
    EXPECT_EQ(vm.banners(), QStringList({"worker"}));
}

TEST_F(HomeViewModel, FiguresMatchTheControllersViews) {
    const QString work = addList("Work");
    addList("Home");
    const Instant today = clock->now();
    addTodo("plain", work);
    addTodo("today", work, [&](TodoDraft &d) { d.plannedDate = today; });
    // 24 hours in microseconds, which puts the date on the next day and so outside the today
    // figure.
    addTodo("tomorrow", work, [&](TodoDraft &d) { d.plannedDate = today.addMicros(86'400'000'000); });
    addTodo("urgent", work, [](TodoDraft &d) { d.backgroundColorId = "5"; });
    addTodo("fairly", work, [](TodoDraft &d) { d.backgroundColorId = "4"; });
    addTodo("stray", "deleted_list");
    const Todo doneStray = addTodo("done stray", "deleted_list");
    todos->toggleCompleted(doneStray);
    const Todo task = addTodo("task", work, [](TodoDraft &d) { d.isTobbinTask = true; });
    todos->setExecutionState(task.id, "completed", "done");
    addTodo("queued task", work, [](TodoDraft &d) { d.isTobbinTask = true; });
    const Todo gone = addTodo("gone", work, [&](TodoDraft &d) { d.plannedDate = today; });
    todos->deleteTodo(gone);

    QSet<QString> named;
    for (const TodoCategory &list : lists->categories()) named.insert(list.id);
    const std::pair<TodoProgress, TodoViewFilter> views[] = {
        {vm.figures().tobbin, {.isTobbinTask = true}},
        {vm.figures().today, {.onlyToday = true}},
        {vm.figures().important, {.minImportance = 5}},
        {vm.figures().other, {.orphanOutsideCategoryIds = named}},
    };
    for (const auto &[figure, filter] : views) EXPECT_EQ(figure, todos->listProgress(filter));
    EXPECT_EQ(vm.figures().today, (TodoProgress{0, 1}));
    // The first number is the done ones, the second all of them: of the two strays one is
    // completed.
    EXPECT_EQ(vm.figures().other, (TodoProgress{1, 2}));
    EXPECT_EQ(vm.tobbinOpenCount(), 1);  // awaiting review counts as done
    EXPECT_EQ(vm.importantOpenCount(), 1);
    EXPECT_EQ(vm.recentlyUpdatedCount(), 8);
    EXPECT_FALSE(vm.emptyState());
}

// Each emission re-runs every figure binding of the page: one when the page is built, one per change
// of what it shows, none for a todo change that leaves the figures as they were.
TEST_F(HomeViewModel, FiguresChangeOncePerChangeShown) {
    const QString work = addList("Work");
    const Todo plain = addTodo("plain", work);
    HomePageViewModel built;
    built.setMutteringsStore(offlineMutterings());
    // The spy is attached before building starts, so an emission from any of the setters would
    // show in the count.
    QSignalSpy spy(&built, &HomePageViewModel::figuresChanged);
    // The setters run between classBegin and componentComplete, as when QML builds the page.
    // Inside that pair they hold back their signals, so four inputs end in a single emission at
    // completion.
    built.classBegin();
    built.setSettings(settings.get());
    built.setLists(lists.get());
    built.setTodos(todos.get());
    built.setClock(clock);
    built.componentComplete();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(built.mutterings().isEmpty());
    EXPECT_EQ(built.figures().other, (TodoProgress{0, 0}));

    spy.clear();
    ASSERT_TRUE(todos->update(plain, {.title = QStringLiteral("renamed"), .categoryId = work}));
    EXPECT_EQ(spy.count(), 0);
    addTodo("today", work, [&](TodoDraft &d) { d.plannedDate = clock->now(); });
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(built.todayOpenCount(), 1);
    addList("Home");
    EXPECT_EQ(spy.count(), 2);
}

// A binding that reads a figure while the page is built gets it counted; completion then emits
// nothing, unless an input moved after the read.
TEST_F(HomeViewModel, FigureReadWhileBuildingIsCounted) {
    const QString work = addList("Work");
    addTodo("today", work, [&](TodoDraft &d) { d.plannedDate = clock->now(); });
    for (const bool inputMovesAfterRead : {false, true}) {
        SCOPED_TRACE(inputMovesAfterRead);
        HomePageViewModel built;
        built.setMutteringsStore(offlineMutterings());
        built.setClock(clock);
        QSignalSpy spy(&built, &HomePageViewModel::figuresChanged);
        built.classBegin();
        built.setSettings(settings.get());
        built.setLists(lists.get());
        built.setTodos(todos.get());
        // Reading before completion forces the count to be made now, so the binding does not see a
        // 0 that is corrected later.
        EXPECT_EQ(built.todayOpenCount(), 1);
        if (inputMovesAfterRead)
            addTodo("also today", work, [&](TodoDraft &d) { d.plannedDate = clock->now(); });
        built.componentComplete();
        EXPECT_EQ(spy.count(), inputMovesAfterRead ? 1 : 0);
        EXPECT_EQ(built.todayOpenCount(), inputMovesAfterRead ? 2 : 1);
    }
}

// The figures follow each todo change on its own; after every kind of change they equal a fresh
// count over the whole list, also as the clock leaves the recent window behind and the day turns.
TEST_F(HomeViewModel, FiguresFollowingEachChangeEqualAFreshCount) {
    const QString work = addList("Work");
    const QString secret = addList("Secret", QString("1234"));
    const auto fresh = [&] {
        HomePageViewModel counted;
        counted.setMutteringsStore(offlineMutterings());
        counted.setClock(clock);
        counted.setSettings(settings.get());
        counted.setLists(lists.get());
        counted.setTodos(todos.get());
        return counted.figures();
    };
    const auto stored = [&](const Todo &t) { return *todos->todoById(t.id); };
    // Taken once, so the planned dates stay on the first day while later steps move the clock on.
    const Instant today = clock->now();
    // Filled in by the steps and used by later ones. The steps therefore depend on their order and
    // cannot be moved or dropped one at a time.
    Todo plain, dated, stray, task, other, hidden;
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"create", [&] { plain = addTodo("plain", work); }},
        {"create for today", [&] { dated = addTodo("dated", work, [&](TodoDraft &d) { d.plannedDate = today; }); }},
        {"create outside the lists", [&] { stray = addTodo("stray", "gone_list"); }},
        {"create in a locked list",
         [&] { hidden = addTodo("hidden", secret, [&](TodoDraft &d) { d.plannedDate = today; }); }},
        {"complete", [&] { todos->toggleCompleted(stored(dated)); }},
        {"reopen", [&] { todos->toggleCompleted(stored(dated)); }},
        {"make important",
         [&] { todos->update(stored(plain), {.title = "plain", .categoryId = work, .backgroundColorId = "5"}); }},
        {"move out of the lists", [&] { todos->setCategoryId(stored(plain), "gone_list"); }},
        {"supervisor task", [&] { task = addTodo("task", work, [](TodoDraft &d) { d.isTobbinTask = true; }); }},
        {"queued", [&] { todos->setExecutionState(task.id, "queued", ""); }},
        {"running", [&] { todos->setExecutionState(task.id, "running", ""); }},
        {"a second runs later",
         [&] {
             // Gives the second run a later time than the first, so that the choice of the running
             // title is clear. The step after this one then makes the two times equal, which both
             // ways of counting must settle alike.
             clock->advanceSeconds(1);
             other = addTodo(" other ", work, [](TodoDraft &d) { d.isTobbinTask = true; });
             todos->setExecutionState(other.id, "running", "");
         }},
        {"the first runs again at the same time", [&] { todos->setExecutionState(task.id, "running", "again"); }},
        {"awaiting review", [&] { todos->setExecutionState(task.id, "completed", ""); }},
        {"a worker's status changes as the recent window passes", [&] {
             clock->advanceSeconds(3 * 3600);
             emit workers->tobbinWorkerStatusChanged();
         }},
        {"the recent window passes", [&] {
             clock->advanceSeconds(3 * 3600);
             todos->toggleCompleted(stored(stray));
         }},
        {"unlock", [&] { PrivateListUnlocks::instance()->unlock(secret); }},
        {"delete", [&] { todos->deleteTodo(stored(hidden)); }},
        {"the account changes as the day turns", [&] {
             clock->advanceSeconds(24 * 3600);
             emit account->syncUserNameChanged();
         }},
        {"the day turns", [&] {
             clock->advanceSeconds(24 * 3600);
             todos->toggleCompleted(stored(dated));
         }},
        {"archive", [&] { todos->archive(stored(stray)); }},
        {"replace the list", [&] { todos->restore(todos->todos().toList().mid(1)); }},
    };
    for (const auto &[name, step] : steps) {
        step();
        EXPECT_EQ(vm.figures(), fresh()) << name;
    }
    // The first task awaits review by now, so the second is the one still running. Its title was
    // entered as " other " and is shown without the spaces.
    EXPECT_EQ(vm.figures().runningTitle, std::optional<QString>("other"));
}

// What happens between a count made ahead and the page that would take it, and whether the page
// still takes it.
struct MeanwhileCase {
    const char *meanwhile;
    std::function<void()> step;
    // Whether the count must still be accepted after the step.
    bool taken;
};

// The first count, made off the UI thread before the page exists, is taken only while it still
// holds: for the very list the controller shows, by the same lists, locks and recent window, on the
// same day with the clock not gone back. Taken, it shows what a fresh count shows.
TEST_F(HomeViewModel, FiguresCountedAheadAreTakenOnlyWhileTheyHold) {
    vm.setTodos(nullptr);  // only the pages made here take counts
    const QString work = addList("Work");
    const QString secret = addList("Secret", QString("1234"));
    const Todo dated = addTodo("dated", work, [&](TodoDraft &d) { d.plannedDate = clock->now(); });
    addTodo("hidden", secret, [&](TodoDraft &d) { d.plannedDate = clock->now(); });
    const auto made = [&](TodoController *shown = nullptr) {
        auto page = std::make_unique<HomePageViewModel>();
        page->setMutteringsStore(offlineMutterings());
        page->setClock(clock);
        page->setSettings(settings.get());
        page->setLists(lists.get());
        page->setTodos(shown ? shown : todos.get());
        return page;
    };
    const auto countAhead = [&] {
        HomeFiguresAhead::counter(HomeCountInputs::of(lists.get(), settings.get()), todos->now())(todos->todos());
    };
    // Taking hands the count out once and leaves nothing behind, so this also serves to ask
    // whether a page has already taken it.
    const auto takeAhead = [&] {
        return HomeFiguresAhead::take(todos->todos(), HomeCountInputs::of(lists.get(), settings.get()), todos->now());
    };

    {
        countAhead();
        TodoController notYetIn(clock);
        EXPECT_EQ(made(&notYetIn)->figures(), HomeFigures{});
        EXPECT_TRUE(takeAhead()) << "a page made before the todos are in leaves the count for them";
        // The check above took the count, so a new one is made for the page that is meant to find
        // it.
        countAhead();
        const auto page = made();
        EXPECT_FALSE(takeAhead()) << "the page took the count";
        // Nothing is left to take at this point, so the page on the right has to count for itself.
        EXPECT_EQ(page->figures(), made()->figures());
        EXPECT_EQ(page->todayOpenCount(), 1);
    }

    // The steps build on each other, but each case counts ahead again first, so just its own step
    // lies between count and taking. From 09:00 the clock goes to 12:00 on the same day, where the
    // count holds; later it goes back to 09:00 and then on to the next day, where it does not.
    const MeanwhileCase cases[] = {
        {"nothing", [] {}, true},
        {"the recent window moves on", [&] { clock->advanceSeconds(3 * 3600); }, true},
        {"a todo changes", [&] { todos->toggleCompleted(*todos->todoById(dated.id)); }, false},
        {"a private list is unlocked", [&] { PrivateListUnlocks::instance()->unlock(secret); }, false},
        {"the recent window widens", [&] { settings->setRecentlyUpdatedWindowMinutes(1440); }, false},
        {"the clock goes back", [&] { clock->advanceSeconds(-3 * 3600); }, false},
        {"the day turns", [&] { clock->advanceSeconds(24 * 3600); }, false},
    };
    for (const auto &c : cases) {
        countAhead();
        c.step();
        const std::optional<HomeFigureTally> ahead = takeAhead();
        EXPECT_EQ(ahead.has_value(), c.taken) << c.meanwhile;
        if (ahead) {
            EXPECT_EQ(ahead->figures(), made()->figures()) << c.meanwhile;
        }
    }
}

// The grid cards' first previews, made off the UI thread with the figures, are taken only while they
// hold: for the very list the controller shows, the same expanded lists and the same lines a card.
// Taken, they equal a fresh pass.
TEST_F(HomeViewModel, GridPreviewsMadeAheadAreTakenOnlyWhileTheyHold) {
    const QString work = addList("Work");
    const QString home = addList("Home");
    const Todo first = addTodo("first", work);
    addTodo("second", work, [](TodoDraft &d) { d.backgroundColorId = "5"; });
    addTodo("third", home);
    settings->setHomeListsLayoutMode(HomeListsLayoutMode::grid);
    settings->setHomeListsGridSize(HomeListsGridSize::large);
    // Read from the controllers anew at each call. The previews are made from the inputs before a
    // step and asked for with the inputs after it, so a changed layout, size or set of lists shows
    // up as a mismatch.
    const auto inputs = [&] { return HomeCountInputs::of(lists.get(), settings.get()); };
    const auto countAhead = [&] { HomeFiguresAhead::counter(inputs(), todos->now())(todos->todos()); };
    const auto takeAhead = [&] {
        return HomePreviewsAhead::take(todos->todos(), inputs().previewListIds, inputs().previewCount);
    };
    // A grid's model of the lists in `section`, built as QML builds it.
    const auto made = [&](TodoCategoryListModel &rows, const char *section, TodoController *shown) {
        rows.setSection(section);
        rows.setLists(lists.get());
        rows.setTodos(shown);
        auto model = std::make_unique<HomeListModel>();
        model->classBegin();
        model->setLists(&rows);
        model->setTodos(shown);
        model->setPreviewCount(inputs().previewCount);
        model->componentComplete();
        return model;
    };
    const auto fresh = [&] { return HomeListModel::previewTitles(todos->todos(), {work, home}, 5); };
    // Lists with no title to show are left out, so that the result can be compared directly with
    // the plain pass, whatever entries were kept for empty cards.
    const auto titles = [](const HomeListModel::PreviewEntries &entries) {
        QHash<QString, QStringList> out;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            if (const QStringList shown = HomeListModel::titlesOf(*it); !shown.isEmpty()) out.insert(it.key(), shown);
        return out;
    };

    {
        countAhead();
        TodoController notYetIn(clock);
        TodoCategoryListModel waiting;
        made(waiting, "expanded", &notYetIn);
        EXPECT_TRUE(takeAhead()) << "a model made before the todos are in leaves the previews for them";
        countAhead();
        // No list is collapsed here, so this section is empty; a model for it must not use up
        // previews made for the expanded lists.
        TodoCategoryListModel collapsed;
        made(collapsed, "collapsed", todos.get());
        EXPECT_TRUE(takeAhead()) << "a model of other lists leaves them";
        countAhead();
        TodoCategoryListModel expanded;
        const auto model = made(expanded, "expanded", todos.get());
        EXPECT_FALSE(takeAhead()) << "the model took them";
        const auto shown = [&](int row) { return model->index(row, 0).data(HomeListModel::PreviewTitles).toStringList(); };
        EXPECT_EQ(shown(0), fresh().value(work));
        EXPECT_EQ(shown(0), QStringList({"second", "first"}));
        EXPECT_EQ(shown(1), fresh().value(home));
    }

    // The widened recent window spoils the figures counted ahead but not the previews, since no
    // card line depends on it. Collapsing a list, smaller cards or the plain list layout change
    // what is to be shown, and the previews are refused.
    const MeanwhileCase cases[] = {
        {"nothing", [] {}, true},
        {"the recent window widens", [&] { settings->setRecentlyUpdatedWindowMinutes(1440); }, true},
        {"a todo changes", [&] { todos->toggleCompleted(*todos->todoById(first.id)); }, false},
        {"a list is collapsed", [&] { lists->setCategoryCollapsed(home, true); }, false},
        {"the cards show fewer lines", [&] { settings->setHomeListsGridSize(HomeListsGridSize::medium); }, false},
        {"the lists show as a list", [&] { settings->setHomeListsLayoutMode(HomeListsLayoutMode::list); }, false},
    };
    for (const auto &c : cases) {
        countAhead();
        c.step();
        const std::optional<HomeListModel::PreviewEntries> ahead = takeAhead();
        EXPECT_EQ(ahead.has_value(), c.taken) << c.meanwhile;
        if (ahead) {
            EXPECT_EQ(titles(*ahead), fresh()) << c.meanwhile;
        }
        // Undoes what a step may have changed, so that the next case starts again from large cards
        // with both lists expanded.
        lists->setCategoryCollapsed(home, false);
        settings->setHomeListsGridSize(HomeListsGridSize::large);
        settings->setHomeListsLayoutMode(HomeListsLayoutMode::grid);
        takeAhead();  // none left for the next case
    }
}

TEST_F(HomeViewModel, LockedPrivateListsStayOutOfEveryCrossListFigure) {
    const QString open = addList("Open");
    const QString secret = addList("Secret", QString("1234"));
    const Instant today = clock->now();
    for (const QString &list : {open, secret}) {
        addTodo("today " + list, list, [&](TodoDraft &d) {
            d.plannedDate = today;
            d.backgroundColorId = "5";
            d.isTobbinTask = true;
        });
    }
    EXPECT_EQ(vm.todayOpenCount(), 1);
    EXPECT_EQ(vm.importantOpenCount(), 1);
    EXPECT_EQ(vm.tobbinOpenCount(), 1);
    EXPECT_EQ(vm.recentlyUpdatedCount(), 1);
    EXPECT_EQ(vm.toPlanCount(), 1);

    // The pages show what the figures count.
    const auto shown = [&](const QString &target) {
        return todos->activeTodos(TodoSearch::pageFilter(target, lists->categories())).size();
    };
    for (const char *target : {"today", "important", "tobbin", "recentlyUpdated", ""})
        EXPECT_EQ(shown(target), 1) << target;
    EXPECT_EQ(shown("cat:" + secret), 1);  // the list itself shows its todos once opened

    // Unlocking for the run brings them back everywhere.
    PrivateListUnlocks::instance()->unlock(secret);
    EXPECT_EQ(vm.todayOpenCount(), 2);
    EXPECT_EQ(vm.recentlyUpdatedCount(), 2);
    EXPECT_EQ(shown("today"), 2);
}

TEST_F(HomeViewModel, SupervisorDigestAndIdleLine) {
    const QString work = addList("Work");
    const auto task = [&](const QString &title, const char *status) {
        const Todo t = addTodo(title, work, [](TodoDraft &d) { d.isTobbinTask = true; });
        // Without a status the task has not been handed on yet and counts as still to be planned.
        if (status) todos->setExecutionState(t.id, status, "");
        // Sets the tasks one second apart, so that the latest update among the running ones is
        // never a tie.
        clock->advanceSeconds(1);
        return t;
    };
    task("wait", nullptr);
    task("q1", "queued");
    task("q2", "queued");
    task("review", "completed");
    task("broken", "failed");
    task("help", "requiresAttention");
    // Of the six tasks the failed one and the one that needs attention fall under none of these
    // three counts.
    EXPECT_EQ(vm.reviewCount(), 1);
    EXPECT_EQ(vm.queuedCount(), 2);
    EXPECT_EQ(vm.toPlanCount(), 1);

    // Idle phrases off: the list's own title and the sleeping line; nothing runs.
    settings->setTobbinMutteringsEnabled(false);
    EXPECT_EQ(vm.tobbinCardTitle(), "Vidu ZI Vuzaruduze Todos");
    EXPECT_EQ(vm.tobbinCardSubtitle(), "ZZZZzzzz...");
    EXPECT_FALSE(vm.subtitleExpanded());
    settings->setTobbinMutteringsEnabled(true);
    EXPECT_EQ(vm.tobbinCardTitle(), "Vidu ZI Vuzaruduze is muttering…");
    EXPECT_TRUE(vm.subtitleExpanded());
    ASSERT_FALSE(vm.mutterings().isEmpty());
    // The phrases are loaded and switched on, but one result awaits review, and a waiting count
    // goes before a phrase.
    EXPECT_EQ(vm.tobbinCardSubtitle(), "Results are waiting for your review.");  // not an idle phrase

    // A running todo with a blank title counts as nothing running; the later update wins.
    task("blank", "running");
    QList<Todo> all = todos->todos().toList();  // a title only a synced record can leave blank
    // The last entry is the task just created. Its blank title stands for one that cannot be named
    // in the running line, so the card goes on as if idle.
    all.last().title = "   ";
    todos->restore(all);
    EXPECT_EQ(vm.tobbinCardTitle(), "Vidu ZI Vuzaruduze is muttering…");
    task(" first ", "running");
    task("second", "running");
    EXPECT_EQ(vm.tobbinCardTitle(), "Vidu ZI Vuzaruduze is busy…");
    // Both tasks are running; "second" was updated a second later and is the one named.
    EXPECT_EQ(vm.tobbinCardSubtitle(), "Working on: second");
    EXPECT_FALSE(vm.subtitleExpanded());
}

// The idle line never says the desk is empty beside a count above 0.
TEST(HomeTobbinSubtitle, IdlePhrasesOnlyOnAnEmptyDesk) {
    const AppLocalizations &en = AppLocalizations::english();
    // This phrase claims there are no reports, so it would be plainly wrong beside 16 results
    // waiting for review.
    const QString phrase = "No reports to read. I reread the old ones for fun.";
    struct Case {
        int review, queued, plan;
        std::optional<QString> running;
        bool phrasesOn;
        std::optional<QString> picked;
        QString line;
    };
    const Case cases[] = {
        {0, 0, 0, {}, true, phrase, phrase},
        {0, 0, 0, {}, true, {}, "ZZZZzzzz..."},  // no phrases loaded
        {16, 0, 0, {}, true, phrase, "Results are waiting for your review."},
        {16, 3, 2, {}, true, phrase, "Results are waiting for your review."},
        {0, 3, 2, {}, true, phrase, "Todos are in the queue, waiting for a worker."},
        {0, 0, 2, {}, true, phrase, "Todos are waiting to be planned."},
        {16, 3, 2, {}, false, {}, "ZZZZzzzz..."},
        {16, 3, 2, "Write the docs", true, phrase, "Working on: Write the docs"},
    };
    for (const Case &c : cases) {
        HomeFigures figures;
        figures.reviewCount = c.review;
        figures.queuedCount = c.queued;
        figures.waitingCount = c.plan;
        figures.runningTitle = c.running;
        EXPECT_EQ(HomePageViewModel::tobbinSubtitleFor(en, figures, c.phrasesOn, c.picked), c.line)
            << c.review << "/" << c.queued << "/" << c.plan;
    }
    HomeFigures reviewing;
    reviewing.reviewCount = 1;
    EXPECT_EQ(HomePageViewModel::tobbinSubtitleFor(AppLocalizations::chinese(), reviewing, true, phrase),
              "有执行结果等你验收。");
}

TEST_F(HomeViewModel, StatusCheckRunsOnceAndReports) {
    QSignalSpy messages(&vm, &HomePageViewModel::message);
    vm.checkTobbinStatus();
    // The first check is still waiting in its pause, so this second call must be dropped: one
    // check is counted and one message sent.
    vm.checkTobbinStatus();
    ASSERT_TRUE(waitUntil([&] { return !vm.checkingStatus(); }));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(vm.mutteringSalt(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "Vidu ZI Vuzaruduze status refreshed");

    checkAnswer = false;  // refused (cooldown, another check): silent
    vm.checkTobbinStatus();
    ASSERT_TRUE(waitUntil([&] { return !vm.checkingStatus(); }));
    EXPECT_EQ(messages.size(), 1);
    // The salt moved with the check that succeeded and stays where it was for the refused one.
    EXPECT_EQ(vm.mutteringSalt(), 1);

    checkFails = true;
    vm.checkTobbinStatus();
    ASSERT_TRUE(waitUntil([&] { return !vm.checkingStatus(); }));
    ASSERT_EQ(messages.size(), 2);
    // The error thrown by the check reaches the user as a localized sentence, and the page is free
    // for another check afterwards.
    EXPECT_EQ(messages.at(1).at(0).toString(), "Check failed: Sign in to your sync account first.");
}

TEST_F(HomeViewModel, HeaderNamesDateAndGreeting) {
    EXPECT_EQ(vm.displayName(), "Guest");
    EXPECT_EQ(vm.dateText(), "03/07");
    EXPECT_EQ(vm.weekdayText(), "Fri");
    // Days run from 1 to 7 with Sunday as 7; a number outside that range, such as 0, gives an
    // empty label.
    EXPECT_EQ(HomePageViewModel::weekdayLabel(AppLocalizations::chinese(), 7), "星期日");
    EXPECT_EQ(HomePageViewModel::weekdayLabel(AppLocalizations::english(), 0), "");

    const QString first = vm.greetingLine();
    // Sets a nonce other than 0, and with it the greeting must differ from the one shown before.
    vm.shuffleGreeting();
    EXPECT_NE(vm.greetingNonce(), 0);
    EXPECT_NE(vm.greetingLine(), first);
    clock->advanceSeconds(60);
    vm.checkGreetingPeriod();
    EXPECT_NE(vm.greetingNonce(), 0);  // same four-hour period
    // Now 13:01. Four hours always lead out of a four-hour period, so the check drops the shuffled
    // greeting and returns the nonce to 0.
    clock->advanceSeconds(4 * 3600);
    vm.checkGreetingPeriod();
    EXPECT_EQ(vm.greetingNonce(), 0);
}

TEST_F(HomeViewModel, SelectionRestoresOnlyWhatResolves) {
    const QString work = addList("Work");
    const QString secret = addList("Secret", QString("1234"));
    vm.setWindowWidth(1000);
    struct Case {
        QString stored;
        QString restored;
    };
    // Each kind of stored id: an open list and a built-in target come back; a locked private list,
    // a list that is gone and a text that is no target leave the pane empty.
    const Case cases[] = {
        {"cat:" + work, "cat:" + work}, {"cat:" + secret, ""}, {"cat:gone", ""}, {"today", "today"}, {"bogus", ""}};
    for (const Case &c : cases) {
        // A new page for each stored id, so that no selection from an earlier case can pass for a
        // restored one.
        HomePageViewModel fresh;
        fresh.setSettings(settings.get());
        fresh.setLists(lists.get());
        fresh.setWindowWidth(1000);
        settings->setSplitSelectedListId(c.stored);
        fresh.restoreSelection();
        EXPECT_EQ(fresh.selection(), c.restored) << c.stored.toStdString();
    }
    vm.select("cat:" + work);
    EXPECT_EQ(vm.selectionTitle(), "Work");
    EXPECT_EQ(settings->splitSelectedListId(), "cat:" + work);
    // Deleting the selected list empties the pane; the stored id stays.
    ASSERT_TRUE(lists->deleteCategory(work));
    EXPECT_EQ(vm.selection(), "");
    EXPECT_EQ(settings->splitSelectedListId(), "cat:" + work);
}

// Opening a list changes no figure: the page hears nothing but the selection, with no count
// over the todos; the recent window, which the figures are counted by, still counts them again.
TEST_F(HomeViewModel, SelectingAListCountsNothing) {
    const QString work = addList("Work");
    addTodo("open", work);
    vm.setWindowWidth(1000);
    QSignalSpy figures(&vm, &HomePageViewModel::figuresChanged);
    QSignalSpy layout(&vm, &HomePageViewModel::layoutChanged);
    QSignalSpy selection(&vm, &HomePageViewModel::selectionChanged);
    vm.select("cat:" + work);
    // Written past the page, straight to the settings. The page does not follow it: the selection
    // signal stays at the one sent by the call above.
    settings->setSplitSelectedListId("today");
    EXPECT_EQ(settings->splitSelectedListId(), "today");
    EXPECT_EQ(figures.count(), 0);
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(vm.recentlyUpdatedCount(), 1);

    // 61 minutes come to 3,660,000,000 microseconds, more than a 32-bit integer holds, hence the
    // 64-bit factor at the front.
    clock->advanceMicros(std::int64_t(61) * 60 * 1000000);
    settings->setRecentlyUpdatedWindowMinutes(60);
    EXPECT_EQ(figures.count(), 1);
    EXPECT_EQ(vm.recentlyUpdatedCount(), 0);
}

TEST_F(HomeViewModel, PinCollapseAndPrint) {
    const QString work = addList("Work");
    const QString secret = addList("Secret", QString("1234"));
    // The result tells whether to show the guide, not whether the list is now pinned. It is true
    // here because this call pins a list and the guide has not been seen.
    EXPECT_TRUE(vm.togglePinned(work));  // the guide is due once
    vm.markPinGuideSeen();
    EXPECT_FALSE(vm.togglePinned(work));  // unpins
    EXPECT_EQ(lists->pinnedListId(), std::nullopt);
    EXPECT_FALSE(vm.togglePinned(work));  // pinned again, guide seen
    EXPECT_EQ(lists->pinnedListId(), work);
    // A private list cannot be pinned, and the refusal leaves the earlier pin in place.
    EXPECT_FALSE(vm.togglePinned(secret));  // refused
    EXPECT_EQ(lists->pinnedListId(), work);

    vm.toggleCollapsed(work);
    EXPECT_EQ(vm.collapsedListCount(), 1);
    // Two lists exist; the collapsed one is taken out of the active count and the private one
    // stays in it.
    EXPECT_EQ(vm.activeListCount(), 1);
    vm.toggleCollapsed(work);
    EXPECT_EQ(vm.collapsedListCount(), 0);

    EXPECT_TRUE(vm.needsPasscode(secret));
    EXPECT_FALSE(vm.needsPasscode(work));
    QSignalSpy messages(&vm, &HomePageViewModel::message);
    const Todo done = addTodo("done", work);
    todos->toggleCompleted(done);
    vm.printList(work);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "No unfinished todos to print");
}

// The shipped phrases are there at once; the server is asked only once the window's first frame is
// on screen, and at once where nobody holds that frame back.
TEST(HomeViewModelMutterings, ServerCopyWaitsForTheFirstFrame) {
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    SettingsController settings(PreferenceStore::inMemory());
    runTask(settings.ready().wait());
    // The held pass comes first and ends with a release, so the second pass starts with nobody
    // holding the frame. Each pass has its own network, and its count starts at 0.
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "not held");
        if (held) first_frame::hold();
        auto network = std::make_shared<CountingNoNetwork>();
        HomePageViewModel vm;
        vm.setMutteringsStore(std::make_shared<TobbinMutteringsRemoteStore>(network));
        vm.setSettings(&settings);
        EXPECT_FALSE(vm.mutterings().isEmpty());
        // Gives a request that was wrongly queued the chance to run, so the 0 of the held pass
        // means it is really waiting and not just late.
        QCoreApplication::processEvents();
        EXPECT_EQ(network->requests, held ? 0 : 1);
        first_frame::release();
        // Where nothing was held, the one request has already gone out and the wait ends at once.
        EXPECT_TRUE(waitUntil([&] { return network->requests == 1; }));
    }
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
}

TEST(PrivateListPasscode, SetAndVerifyRules) {
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    PrivateListUnlocks::instance()->resetForTesting();
    ListsController lists(PreferenceStore::inMemory());
    ASSERT_TRUE(lists.saveCategory("list_alt", "Diary", "", {.passwordHash = hashCategoryPassword("2468")}));
    const QString id = lists.categories().last().id;

    // The rule for text while it is typed: up to ten digits from 0 to 9. Empty text passes so that
    // the field can be cleared, and full-width digits are refused although they are digits too.
    // The minimum length is checked on submit.
    for (const auto &[text, ok] : {std::pair<QString, bool>{"0123456789", true},
                                   {"", true},
                                   {"12a", false},
                                   {"12345678901", false},
                                   {"-1", false},
                                   {"１２", false}})
        EXPECT_EQ(PrivateListPasscode::isAcceptableInput(text), ok) << text.toStdString();

    // Without a list the object sets a new passcode; given one, as further down, it checks the
    // entry against that list.
    PrivateListPasscode set;
    EXPECT_FALSE(set.verifyMode());
    EXPECT_EQ(set.title(), "Set Passcode");
    // Spaces are trimmed before the length is checked: five characters, but only three digits, one
    // short of the minimum.
    EXPECT_FALSE(set.submit(" 123 "));
    EXPECT_EQ(set.errorText(), "Passcode must be at least 4 digits");
    EXPECT_TRUE(set.submit(" 1234 "));
    EXPECT_EQ(set.acceptedPasscode(), "1234");
    EXPECT_EQ(set.errorText(), "");

    PrivateListPasscode verify;
    verify.setLists(&lists);
    verify.setListId(id);
    EXPECT_EQ(verify.title(), "Enter Passcode");
    EXPECT_EQ(verify.message(), "\"Diary\" is a private list");
    EXPECT_TRUE(verify.verifyMode());   // the remember box shows
    EXPECT_FALSE(verify.submit("24"));  // any length is compared
    EXPECT_EQ(verify.errorText(), "Incorrect passcode");
    // Accepted this once; without the remember choice the list counts as locked again right
    // afterwards.
    EXPECT_TRUE(verify.submit("2468"));
    EXPECT_TRUE(PrivateListPasscode::isLocked(lists.categories().last()));  // not remembered
    verify.setRemember(true);
    EXPECT_TRUE(verify.submit(" 2468 "));
    EXPECT_FALSE(PrivateListPasscode::isLocked(lists.categories().last()));
    // The stored form is untouched: the hash other devices read.
    EXPECT_EQ(lists.categories().last().passwordHash, hashCategoryPassword("2468"));
    PrivateListUnlocks::instance()->resetForTesting();
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
}

TEST_F(HomeViewModel, GridPreviewTitles) {
    const QString work = addList("Work");
    const QString secret = addList("Secret", QString("1234"));
    const QString home = addList("Home");
    addTodo("first", work, [](TodoDraft &d) { d.backgroundColorId = "5"; });
    addTodo("blank", work, [](TodoDraft &d) { d.backgroundColorId = "4"; });
    addTodo("third", work);
    addTodo("hidden", secret);
    addTodo("shared", home);
    QList<Todo> all = todos->todos().toList();  // a title only a synced record can leave blank
    all[1].title = "  ";
    all[4].categoryIds = {" " + work + " ", work, home};  // also in Work, named twice, padded
    todos->restore(all);
    TodoCategoryListModel rows;
    rows.setLists(lists.get());
    rows.setTodos(todos.get());
    HomeListModel model;
    model.setLists(&rows);
    model.setTodos(todos.get());
    const auto previews = [&](int row) {
        return model.index(row, 0).data(HomeListModel::PreviewTitles).toStringList();
    };
    EXPECT_TRUE(previews(0).isEmpty());  // no work while no card shows previews
    model.setPreviewCount(2);
    // The limit is applied first and blank titles are dropped after it: the two taken are "first"
    // and the blank one, so a single line is left and "third" does not move up.
    EXPECT_EQ(previews(0), QStringList({"first"}));  // the blank second is dropped after taking two
    EXPECT_TRUE(previews(1).isEmpty());
    model.setPreviewCount(5);
    EXPECT_EQ(previews(0), QStringList({"first", "third", "shared"}));
    EXPECT_EQ(previews(2), QStringList({"shared"}));
    model.setSelectedId(work);
    EXPECT_TRUE(model.index(0, 0).data(HomeListModel::Selected).toBool());
    EXPECT_EQ(model.index(0, 0).data(HomeListModel::IconName).toString(), "list_alt");
}

}  // namespace

// ---- dragging a list -----------------------------------------------------------------------------

// The previews follow each todo change on their own; after every kind of change they equal a pass
// over the whole list.
TEST_F(HomeViewModel, GridPreviewsFollowingEachChangeEqualAFreshPass) {
    const QString work = addList("Work");
    const QString home = addList("Home");
    QList<Todo> made;
    for (int i = 0; i < 6; ++i) {
        made.append(addTodo(QString("work %1").arg(i), work, [i](TodoDraft &d) { d.backgroundColorId = QString::number(i % 3); }));
        clock->advanceSeconds(1);
    }
    made.append(addTodo("home", home));
    TodoCategoryListModel rows;
    rows.setLists(lists.get());
    rows.setTodos(todos.get());
    HomeListModel model;
    model.setLists(&rows);
    model.setTodos(todos.get());
    model.setPreviewCount(2);
    const auto stored = [&](int i) { return *todos->todoById(made.at(i).id); };
    // Passes title, list and colour together, so a step that changes one of them repeats the other
    // two.
    const auto edit = [&](int i, const QString &title, const QString &list, const QString &colour) {
        ASSERT_TRUE(todos->update(stored(i), {.title = title, .categoryId = list, .backgroundColorId = colour}));
    };
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"complete the first shown", [&] { todos->toggleCompleted(stored(2)); }},
        {"reopen it", [&] { todos->toggleCompleted(stored(2)); }},
        {"raise one from behind", [&] { edit(0, "work 0", work, "5"); }},
        {"lower the first shown", [&] { edit(0, "work 0", work, "0"); }},
        {"retitle in place", [&] { edit(5, "five", work, "2"); }},
        {"move to another list", [&] { edit(5, "five", home, "2"); }},
        {"into both lists", [&] {
             ASSERT_TRUE(todos->update(stored(4), {.title = "both", .categoryId = work, .categoryIds = {work, home},
                                                    .backgroundColorId = "4"}));
         }},
        {"delete", [&] { todos->deleteTodo(stored(4)); }},
        {"create in front", [&] { made.append(addTodo("new", work, [](TodoDraft &d) { d.backgroundColorId = "5"; })); }},
        {"complete the last open of a list", [&] { todos->toggleCompleted(stored(6)); }},
        {"archive", [&] { todos->archive(stored(6)); }},
        {"reorder", [&] {
             const QList<Todo> shown = todos->activeTodos({.categoryId = work});
             QStringList ids;
             // The ids are collected in the order the list shows them, and the first of them is
             // the one to be moved.
             for (const Todo &t : shown) ids.append(t.id);
             todos->reorder(ids, 0, int(ids.size()) - 1);
         }},
    };
    for (const auto &[name, step] : steps) {
        step();
        // The limit must equal the model's preview count above. A list with nothing to show has no
        // entry here and reads as an empty list in the comparison.
        const QHash<QString, QStringList> fresh = HomeListModel::previewTitles(todos->todos(), {work, home}, 2);
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString id = model.index(row, 0).data(HomeListModel::ListId).toString();
            EXPECT_EQ(model.index(row, 0).data(HomeListModel::PreviewTitles).toStringList(), fresh.value(id))
                << name << " " << id.toStdString();
        }
    }
}

TEST(HomeListDrag, PlacesFromPositions) {
    // List rows 64 apart (56 tile + 8 spacing), five rows.
    EXPECT_EQ(HomeListDrag::listPlace(-30, 64, 5), 0);
    // The position is divided by the row distance and rounded down: 28 is still in row 0, 64
    // starts row 1, and 316 is in row 4. Anything above the list goes to the first place.
    EXPECT_EQ(HomeListDrag::listPlace(28, 64, 5), 0);
    EXPECT_EQ(HomeListDrag::listPlace(64, 64, 5), 1);
    EXPECT_EQ(HomeListDrag::listPlace(4 * 64 + 60, 64, 5), 4);
    EXPECT_EQ(HomeListDrag::listPlace(900, 64, 5), 4);  // past the end: the last place
    // With no rows there is no last place to hold on to, and the answer is 0 rather than -1.
    EXPECT_EQ(HomeListDrag::listPlace(10, 64, 0), 0);

    // Grid of cards 100 x 114 with spacing 8, two columns, five cards (the third row holds one).
    struct Cell {
        double x, y;
        int columns, count, place;
    };
    // A column is 108 wide and a row 122 high, spacing included. The point (10, 130) is in column
    // 0 of row 1, which with two columns is place 2; (150, 250) comes to row 2, column 1, place 5,
    // and is held at the last card, 4.
    const Cell cells[] = {
        {10, 10, 2, 5, 0},   {150, 10, 2, 5, 1},  {104, 10, 2, 5, 0},   // the spacing after a card is that card's
        {10, 130, 2, 5, 2},  {150, 250, 2, 5, 4},                       // right of the last card: still the last
        {-40, 130, 2, 5, 2}, {900, 10, 2, 5, 1},                        // outside the grid's sides
        {10, 900, 2, 5, 4},  {200, 10, 3, 5, 1},  {250, 130, 3, 5, 4},  // below; three columns
    };
    for (const Cell &c : cells)
        EXPECT_EQ(HomeListDrag::gridPlace(c.x, c.y, 100, 114, 8, c.columns, c.count), c.place) << c.x << "," << c.y;

    // The reorderable list's convention: a downward move counts the old place.
    EXPECT_EQ(HomeListDrag::reorderTarget(2, 0), 0);
    // The dragged row is still counted at its old place, so landing on place 2 from above is
    // passed on as 3. A move up or no move needs no such correction.
    EXPECT_EQ(HomeListDrag::reorderTarget(0, 2), 3);
    EXPECT_EQ(HomeListDrag::reorderTarget(1, 1), 1);

    EXPECT_EQ(HomeListDrag::autoScrollStep(10, 70, 500), 0);
    // The step is how far the dragged tile sticks out of the view: its top is 12 above the edge,
    // so the view scrolls by -12.
    EXPECT_EQ(HomeListDrag::autoScrollStep(-12, 48, 500), -12);
    EXPECT_EQ(HomeListDrag::autoScrollStep(450, 530, 500), 30);
    // The bottom is 200 past the edge, but the step stops at 40.
    EXPECT_EQ(HomeListDrag::autoScrollStep(480, 700, 500), 40);  // at most one step's worth
}

TEST_F(HomeViewModel, DroppingAListMovesOnlyTheExpandedLists) {
    for (const char *name : {"A", "B", "C", "D"}) addList(name);
    const QString folded = addList("Folded");
    lists->setCategoryCollapsed(folded, true);
    struct Case {
        // Both are positions among the expanded lists, and the place is where the list ends up:
        // from 0 to 2 makes A the third.
        int from, place;
        QString order;  // of every list after the drop
        bool moved;
    };
    // In the grid, the third card to the first place passes (2, 0) and the first to the third
    // (0, 3); both arrive as the list layout reports them.
    const Case cases[] = {
        {2, 0, "C A B D Folded", true}, {0, 2, "B C A D Folded", true},  {3, 0, "D A B C Folded", true},
        {1, 3, "A C D B Folded", true}, {1, 1, "A B C D Folded", false}, {4, 0, "A B C D Folded", false},
    };
    const QList<TodoCategory> start = lists->categories();
    for (const Case &c : cases) {
        // Puts the starting order back, so each drop is judged on its own and not on the result of
        // the one before.
        lists->applySyncedCategories(start);
        EXPECT_EQ(vm.moveList(c.from, c.place), c.moved) << c.from << "->" << c.place;
        QStringList names;
        for (const TodoCategory &list : lists->categories()) names.append(list.name);
        EXPECT_EQ(names.join(u' '), c.order) << c.from << "->" << c.place;
    }
}

}  // namespace home_page_view_model_test
