#include "heavy_store.h"
#include "offline_http.h"
#include "quiet_notifications.h"

#include "application/state/lists_controller.h"
#include "application/state/models/todo_category_list_model.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"
#include "data/remote/tobbin_mutterings_remote_store.h"
#include "features/todos/home/home_list_model.h"
#include "features/todos/home/home_page_view_model.h"
#include "platform/notifications/todo_reminder_service.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QSet>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

// Completing one todo of a heavy user's store while the home page lives, on the UI thread: the
// edit, every listener of the home page (figures, tiles, grid previews) and handing the list to
// the save, while the previous save still encodes the list on its worker ("ms"). Against the same
// completion with no home page and no save, measured alternately in the same run ("x_ref"), and
// against the 8 ms the whole may take ("x_goal", at most 1 is met). The reminders follow the change
// as the app has them follow it, re-planning the one changed todo ("reminders_ms"; notices that cost
// nothing); "all_ms" is the completion with them. For comparison, in the same run, the pass over
// every todo that each change cost before and a reset still costs, while the save still encodes
// ("full_pass_ms") and with no save beside it ("full_pass_alone_ms").

namespace {

QCoro::Task<> finishThenQuit(QCoro::Task<> task, bool *done, QEventLoop *loop) {
    co_await task;
    *done = true;
    loop->quit();
}

void waitFor(QCoro::Task<> &&task) {
    bool done = false;
    QEventLoop loop;
    auto runner = finishThenQuit(std::move(task), &done, &loop);
    if (!done) loop.exec();
}

struct Store {
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists;
    std::unique_ptr<TodoController> todos;

    explicit Store(int count) {
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
        lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
        lists->replaceCategoriesForAccountSwitch(heavy::makeLists());
        todos = std::make_unique<TodoController>();
        todos->restore(heavy::makeTodos(count, todos->now()));
        HomePageViewModel::setDefaultMutteringsStore(
            std::make_shared<TobbinMutteringsRemoteStore>(std::make_shared<OfflineHttp>()));
    }
    // An open todo in a named list, away from both ends.
    QString someOpenTodo() const {
        const auto all = todos->todos();
        for (qsizetype i = all.size() / 2; i < all.size(); ++i)
            if (all.at(i).status == TodoStatus::pending && !all.at(i).isTobbinTask) return all.at(i).id;
        return all.at(0).id;
    }
};

struct HomePage {
    HomePageViewModel vm;
    TodoCategoryListModel lists;
    HomeListModel cards;

    explicit HomePage(const Store &s) {
        vm.setSettings(s.settings.get());
        vm.setLists(s.lists.get());
        vm.setTodos(s.todos.get());
        vm.setWindowWidth(1200);
        lists.setLists(s.lists.get());
        lists.setTodos(s.todos.get());
        lists.setSection(QStringLiteral("expanded"));
        cards.setLists(&lists);
        cards.setTodos(s.todos.get());
        cards.setPreviewCount(2);
    }
};

double msSince(const QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e6; }

void BM_HomeCompleteWhileSaving(benchmark::State &state) {
    const int count = int(state.range(0));
    Store live(count);
    Store bare(count);
    HomePage home(live);
    TodoLocalStore store(PreferenceStore::inMemory());
    std::optional<QCoro::Task<>> handedOver;
    QObject::connect(live.todos.get(), &TodoController::changed,
                     [&] { handedOver.emplace(store.save(live.todos->todos())); });
    const QString liveId = live.someOpenTodo();
    const QString bareId = bare.someOpenTodo();
    TodoReminderService reminders(std::make_shared<bench::QuietNotifications>(), Clock::system(),
                                  [] { return QByteArray("Asia/Shanghai"); });
    waitFor(reminders.setRemindersEnabled(true));
    waitFor(reminders.sync(live.todos->todos()));
    // The ids the row signals name, as the app collects them for its reminders.
    QSet<QString> touched;
    QObject::connect(live.todos.get(), &TodoController::todoUpdated, [&](const QString &id) { touched.insert(id); });
    double total = 0, reference = 0, reminding = 0, fullPass = 0, fullPassAlone = 0;
    for (auto _ : state) {
        QCoro::Task<> earlier = store.save(live.todos->todos());  // still encoding below
        QElapsedTimer timer;
        timer.start();
        bare.todos->toggleCompleted(bareId);
        reference += msSince(timer);
        touched.clear();
        timer.restart();
        live.todos->toggleCompleted(liveId);
        const double ms = msSince(timer);
        total += ms;
        state.SetIterationTime(ms / 1000);
        benchmark::DoNotOptimize(home.vm.todayOpenCount());
        timer.restart();
        TodoReminderService::Changes changed;
        for (const QString &id : std::as_const(touched)) changed.insert(id, live.todos->todoById(id));
        QCoro::Task<> followed = reminders.syncChanged(live.todos->todos(), std::move(changed));
        reminding += msSince(timer);
        waitFor(std::move(followed));
        timer.restart();
        QCoro::Task<> synced = reminders.sync(live.todos->todos());
        fullPass += msSince(timer);
        waitFor(std::move(synced));
        waitFor(std::move(earlier));
        waitFor(std::move(*handedOver));
        handedOver.reset();
        // The same pass again with no save encoding beside it: what the pass itself costs.
        timer.restart();
        QCoro::Task<> again = reminders.sync(live.todos->todos());
        fullPassAlone += msSince(timer);
        waitFor(std::move(again));
    }
    const double n = double(state.iterations());
    state.counters["ms"] = total / n;
    state.counters["ref_ms"] = reference / n;
    state.counters["reminders_ms"] = reminding / n;
    state.counters["all_ms"] = (total + reminding) / n;
    state.counters["full_pass_ms"] = fullPass / n;
    state.counters["full_pass_alone_ms"] = fullPassAlone / n;
    state.counters["x_ref"] = total / reference;
    state.counters["x_goal"] = (total + reminding) / n / 8.0;
}
BENCHMARK(BM_HomeCompleteWhileSaving)
    ->Arg(10000)
    ->Arg(50000)
    ->ArgName("todos")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
