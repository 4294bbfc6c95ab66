#include "core/clock.h"
#include "core/app_error.h"
#include "domain/todo/todo.h"
#include "platform/notifications/local_notifications.h"
#include "platform/notifications/todo_reminder_policy.h"
#include "platform/notifications/todo_reminder_service.h"
#include "support/debug_log_catcher.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QSet>
#include <chrono>

using namespace todo_reminder_policy;

namespace {

// Takes the place of the desktop at the end of the chain and keeps what it was asked to show.
class RecordingNotifier final : public DesktopNotifier {
public:
    void setUp(const LocalNotificationSettings &s) override { settings = s; }
    // Without a notification area (`noTray`), showing fails as the tray's does.
    void show(const NotificationRequest &request) override {
        // Throws before the request is recorded, so a failed notice leaves the list of shown ones
        // untouched.
        if (noTray) throw StateError(QStringLiteral("no system tray to show notifications"));
        shown.append(request);
    }
    bool noTray = false;
    // Enters through the base class's click hook, so a test click takes the whole way back through
    // the facility to the service.
    void click(const QString &payload) { clicked(payload); }

    LocalNotificationSettings settings;
    QList<NotificationRequest> shown;
};

// The desktop facility with hooks: a log of its steps, a pause in each step so overlapping
// callers get a chance to interleave, an action run on the permission request, failing set-ups.
class ScriptedNotifications final : public LocalNotifications {
public:
    ScriptedNotifications(std::shared_ptr<DesktopNotifier> notifier, std::shared_ptr<ReminderScheduler> scheduler)
        : inner(std::move(notifier), std::move(scheduler)) {
        // The service holds this outer object, so activations that arrive at the inner facility
        // are passed on here. The handler captures this, which is why the object must stay at one
        // address; the fixture keeps it behind a shared pointer.
        inner.setActivationHandler([this](const QString &payload) { activated(payload); });
    }

    QCoro::Task<> initialize(LocalNotificationSettings settings) override {
        ++initializeCalls;
        co_await pause();
        // Counts down, so a value of 1 makes one set-up fail and lets the next through. The throw
        // comes before the inner facility is touched, which leaves that one without the settings.
        if (failingInitializations > 0) {
            --failingInitializations;
            throw StateError(QStringLiteral("notification service broken"));
        }
        co_await inner.initialize(settings);
    }
    QCoro::Task<bool> requestPermissions() override {
        ++permissionRequests;
        // Runs in the middle of a sync, after it has found something to schedule and before it
        // schedules, so a test can change the clock in between.
        if (onPermission) onPermission();
        co_return co_await inner.requestPermissions();
    }
    QCoro::Task<> zonedSchedule(NotificationRequest request, ZonedTime at) override {
        // Logged before the pause, so the log gives the order in which steps begin, and two
        // overlapping syncs would show up as mixed entries.
        log.append(QStringLiteral("schedule %1").arg(request.id));
        lastZone = at.zone;
        co_await pause();
        co_await inner.zonedSchedule(std::move(request), at);
    }
    // Not logged: the log holds schedules and cancels only, and shown notices are checked at the
    // notifier.
    QCoro::Task<> show(NotificationRequest request) override { co_await inner.show(std::move(request)); }
    QCoro::Task<> cancel(int id) override {
        log.append(QStringLiteral("cancel %1").arg(id));
        co_await pause();
        co_await inner.cancel(id);
    }

    QCoro::Task<> pause() {
        // The timer returns control to the event loop, which lets another suspended sync run. With
        // the flag off, no timer is started and the tests need not wait.
        if (pauseEachStep) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }

    DesktopLocalNotifications inner;
    int initializeCalls = 0;
    int permissionRequests = 0;
    int failingInitializations = 0;
    bool pauseEachStep = false;
    std::function<void()> onPermission;
    QStringList log;
    QTimeZone lastZone;
};

// The seven texts differ from one another, so a text that ends up in the wrong field is noticed.
TodoReminderTexts sampleTexts() {
    TodoReminderTexts t;
    t.reminderChannelName = QStringLiteral("Reminders");
    t.reminderChannelDescription = QStringLiteral("Todo reminders");
    t.reminderNotificationTitle = QStringLiteral("Todo reminder");
    t.reminderTicker = QStringLiteral("Reminder");
    t.reminderDefaultAction = QStringLiteral("Open");
    t.tobbinResultChannelName = QStringLiteral("Results of Vidu");
    t.tobbinResultChannelDescription = QStringLiteral("When Vidu finishes a task");
    return t;
}

// The title has blanks on both sides on purpose: "  Call t1  " must reach the notification as
// "Call t1".
Todo todoAt(const QString &id, std::optional<Instant> reminderAt, TodoStatus status = TodoStatus::pending) {
    Todo t;
    t.id = id;
    t.title = QStringLiteral("  Call %1  ").arg(id);
    t.status = status;
    t.reminderAt = reminderAt;
    return t;
}

class TodoReminderServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        TodoReminderService::setTexts(sampleTexts());
        // The callback captures the fixture, so TearDown has to take it back before the fixture is
        // destroyed.
        TodoReminderService::setOpenTodoCallback([this](const QString &id) { opened.append(id); });
        notifications = std::make_shared<ScriptedNotifications>(notifier, scheduler);
        makeService(QByteArrayLiteral("Asia/Shanghai"));
    }
    void TearDown() override {
        TodoReminderService::setOpenTodoCallback({});
        TodoReminderService::setTexts({});
    }

    // Replaces only the service; the facility, the scheduler and its entries stay. The new service
    // has not been initialised, which the failure tests need. An empty zone id makes the lookup
    // throw, while an unknown name is returned as if it were valid, giving two separate ways to
    // fail.
    void makeService(QByteArray zoneId) {
        service = std::make_unique<TodoReminderService>(notifications, clock, [zoneId] {
            if (zoneId.isEmpty()) throw StateError(QStringLiteral("no zone"));
            return zoneId;
        });
        // A sync schedules nothing while the setting is off, so the fixture switches it on before
        // the cases run.
        runTask(service->setRemindersEnabled(true));
    }

    // Counts from the clock's present moment, so the same argument means a later time once the
    // clock has been advanced.
    Instant inMinutes(int minutes) const { return clock->now().addSeconds(minutes * 60); }
    // Asks the scheduler rather than the log, so it tells what is in force and not what was once
    // requested.
    bool isScheduled(const QString &todoId) const {
        return scheduler->scheduledAt(notificationIdForTodo(todoId)).has_value();
    }

    // Declared before the scheduler, whose initialiser takes this clock; members are initialised
    // in order of declaration.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 7, 10, 0));
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<ClockReminderScheduler> scheduler = std::make_shared<ClockReminderScheduler>(clock);
    std::shared_ptr<ScriptedNotifications> notifications;
    std::unique_ptr<TodoReminderService> service;
    QStringList opened;
};

}  // namespace

TEST(TodoReminderPolicy, SchedulesOnlyOpenTodosWithAFutureReminder) {
    const Instant now = Instant::fromLocalFields(2025, 3, 7, 10, 0);
    struct Case {
        const char *name;
        TodoStatus status;
        std::optional<Instant> reminderAt;
        bool deleted;
        bool expected;
    } cases[] = {
        {"pending, future", TodoStatus::pending, now.addSeconds(60), false, true},
        {"in progress, future", TodoStatus::inProgress, now.addSeconds(1), false, true},
        {"completed", TodoStatus::completed, now.addSeconds(60), false, false},
        {"archived", TodoStatus::archived, now.addSeconds(60), false, false},
        {"deleted", TodoStatus::pending, now.addSeconds(60), true, false},
        {"reminder now", TodoStatus::pending, now, false, false},
        {"reminder past", TodoStatus::pending, now.addSeconds(-1), false, false},
        {"no reminder", TodoStatus::pending, std::nullopt, false, false},
    };
    // The table pins the time limit as strict: one second ahead is enough, while a reminder at
    // exactly the present moment is too late.
    for (const auto &c : cases) {
        Todo t = todoAt(QStringLiteral("1"), c.reminderAt, c.status);
        if (c.deleted) t.deletedAt = now;
        EXPECT_EQ(shouldScheduleTodoReminder(t, now), c.expected) << c.name;
    }
}

TEST(TodoReminderPolicy, IdsAreStableSeparateAndInRange) {
    // Fixed values: a reminder scheduled by an earlier run must be found by its id again.
    EXPECT_EQ(notificationIdForTodo(QStringLiteral("42")), notificationIdForTodo(QStringLiteral("42")));
    EXPECT_EQ(notificationIdForTodo(QStringLiteral("42")), 1263152543);
    EXPECT_NE(notificationIdForTodo(QStringLiteral("42")), notificationIdForTodo(QStringLiteral("tobbin:42")));
    QSet<int> seen;
    for (int i = 0; i < 5000; ++i) {
        const int id = notificationIdForTodo(QString::number(1741312800000000LL + i));
        EXPECT_GE(id, 0);
        seen.insert(id);
    }
    // Of 5000 ids at least 4991 must differ, which leaves room for nine collisions.
    EXPECT_GT(seen.size(), 4990);  // neighbouring microsecond ids do not collide in practice
    EXPECT_EQ(reminderPayloadForTodo(QStringLiteral("42")), QStringLiteral("todo:42"));
    EXPECT_EQ(todoIdFromReminderPayload(QStringLiteral("todo:42")), QStringLiteral("42"));
    // A prefix with nothing after it, like a foreign prefix, yields no id at all instead of an
    // empty one.
    EXPECT_EQ(todoIdFromReminderPayload(QStringLiteral("todo:")), std::nullopt);
    EXPECT_EQ(todoIdFromReminderPayload(QStringLiteral("list:42")), std::nullopt);
}

TEST_F(TodoReminderServiceTest, SchedulesFiresAtItsTimeAndOpensTheTodo) {
    const Instant at = inMinutes(30);
    runTask(service->sync({todoAt(QStringLiteral("t1"), at)}));

    ASSERT_EQ(scheduler->scheduledAt(notificationIdForTodo(QStringLiteral("t1"))), at.toUtc());
    EXPECT_EQ(notifications->lastZone.id(), QByteArrayLiteral("Asia/Shanghai"));
    EXPECT_EQ(notifier->settings.defaultActionLabel, QStringLiteral("Open"));

    // One minute short of the reminder nothing may fire; the next step reaches 30 minutes exactly,
    // and an entry due at precisely the present moment does fire.
    clock->advanceSeconds(29 * 60);
    scheduler->fireDue();
    EXPECT_TRUE(notifier->shown.isEmpty());

    clock->advanceSeconds(60);
    scheduler->fireDue();
    ASSERT_EQ(notifier->shown.size(), 1);
    const NotificationRequest &shown = notifier->shown.first();
    EXPECT_EQ(shown.title, QStringLiteral("Todo reminder"));
    EXPECT_EQ(shown.body, QStringLiteral("Call t1"));
    EXPECT_EQ(shown.payload, QStringLiteral("todo:t1"));
    EXPECT_EQ(shown.channel.id, TodoReminderService::kReminderChannelId);
    EXPECT_EQ(shown.channel.name, QStringLiteral("Reminders"));
    EXPECT_EQ(shown.channel.ticker, QStringLiteral("Reminder"));
    // Firing removes the entry, so a later fireDue cannot show the same reminder twice.
    EXPECT_FALSE(isScheduled(QStringLiteral("t1")));

    notifier->click(shown.payload);
    EXPECT_EQ(opened, QStringList{QStringLiteral("t1")});
}

TEST_F(TodoReminderServiceTest, ChangedTodosCancelTheirReminders) {
    const Instant at = inMinutes(60);
    const QStringList ids = {QStringLiteral("done"), QStringLiteral("archived"), QStringLiteral("deleted"),
                             QStringLiteral("past"), QStringLiteral("cleared"),  QStringLiteral("kept")};
    QList<Todo> todos;
    for (const QString &id : ids) todos.append(todoAt(id, at));
    runTask(service->sync(todos));
    for (const QString &id : ids) ASSERT_TRUE(isScheduled(id)) << qPrintable(id);

    todos[0].status = TodoStatus::completed;
    todos[1].status = TodoStatus::archived;
    todos[2].deletedAt = clock->now();
    todos[3].reminderAt = inMinutes(-1);
    todos[4].reminderAt.reset();
    runTask(service->sync(todos));

    // Stops at index 4, because the last id is the one that must remain scheduled.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(isScheduled(ids[i])) << qPrintable(ids[i]);
    EXPECT_TRUE(isScheduled(QStringLiteral("kept")));
}

// A sync runs after every change of any todo: it asks the platform only for what differs from what
// it scheduled or cancelled before.
TEST_F(TodoReminderServiceTest, ASyncAsksOnlyForWhatChanged) {
    QList<Todo> todos = {todoAt(QStringLiteral("r1"), inMinutes(10)), todoAt(QStringLiteral("r2"), inMinutes(20)),
                         todoAt(QStringLiteral("plain"), std::nullopt)};
    const auto step = [&] {
        // Cleared before the sync, so the returned log holds the requests of this one step. The
        // list is captured by reference, and edits between steps are therefore seen.
        notifications->log.clear();
        runTask(service->sync(todos));
        return notifications->log;
    };
    const auto id = [](const char *todo) { return notificationIdForTodo(QString::fromLatin1(todo)); };
    EXPECT_EQ(step(), (QStringList{QStringLiteral("cancel %1").arg(id("plain")), QStringLiteral("schedule %1").arg(id("r1")),
                                   QStringLiteral("schedule %1").arg(id("r2"))}));
    EXPECT_EQ(step(), QStringList());  // nothing changed
    // The title is part of the comparison: with the time unchanged, the new name alone makes the
    // reminder be scheduled again.
    todos[1].title = QStringLiteral("Renamed");
    todos.append(todoAt(QStringLiteral("new"), std::nullopt));
    EXPECT_EQ(step(), (QStringList{QStringLiteral("cancel %1").arg(id("new")), QStringLiteral("schedule %1").arg(id("r2"))}));
    todos[0].status = TodoStatus::completed;
    EXPECT_EQ(step(), QStringList{QStringLiteral("cancel %1").arg(id("r1"))});
    EXPECT_EQ(step(), QStringList());
    EXPECT_FALSE(isScheduled(QStringLiteral("r1")));
    EXPECT_EQ(scheduler->scheduledAt(id("r2")), inMinutes(20).toUtc());
    // The texts changing (a new language) schedules the notices again in it.
    TodoReminderTexts english = sampleTexts();
    english.reminderNotificationTitle = QStringLiteral("Reminder!");
    TodoReminderService::setTexts(english);
    EXPECT_EQ(step(), QStringList{QStringLiteral("schedule %1").arg(id("r2"))});
}

// After a change of a few todos only those are planned again: the others are not read, even when
// they would plan differently now, and a switch back on plans the whole list handed in last.
TEST_F(TodoReminderServiceTest, AChangeReplansOnlyTheChangedTodos) {
    QList<Todo> todos = {todoAt(QStringLiteral("r1"), inMinutes(10)), todoAt(QStringLiteral("r2"), inMinutes(20)),
                         todoAt(QStringLiteral("plain"), std::nullopt)};
    runTask(service->sync(todos));
    const auto id = [](const char *todo) { return notificationIdForTodo(QString::fromLatin1(todo)); };
    const auto step = [&](TodoReminderService::Changes changed) {
        notifications->log.clear();
        // The whole list goes along with the changes: the changes decide what is planned now, and
        // the list is kept for when reminders are switched on again.
        runTask(service->syncChanged(todos, std::move(changed)));
        return notifications->log;
    };

    todos[0].reminderAt = inMinutes(15);
    todos[1].status = TodoStatus::completed;  // not handed in as changed: left as it is
    EXPECT_EQ(step({{QStringLiteral("r1"), todos[0]}}), QStringList{QStringLiteral("schedule %1").arg(id("r1"))});
    EXPECT_EQ(scheduler->scheduledAt(id("r1")), inMinutes(15).toUtc());
    EXPECT_TRUE(isScheduled(QStringLiteral("r2")));

    // Unchanged as planned, a new todo without a reminder, one that left the list, one completed.
    todos.append(todoAt(QStringLiteral("new"), std::nullopt));
    // Being named as changed is not enough to cause a request: r1 is already planned for minute 15
    // with the same content.
    EXPECT_EQ(step({{QStringLiteral("r1"), todos[0]}}), QStringList());
    EXPECT_EQ(step({{QStringLiteral("new"), todos[3]}}), QStringList{QStringLiteral("cancel %1").arg(id("new"))});
    EXPECT_EQ(step({{QStringLiteral("r1"), std::nullopt}}), QStringList{QStringLiteral("cancel %1").arg(id("r1"))});
    EXPECT_EQ(step({{QStringLiteral("r2"), todos[1]}, {QStringLiteral("plain"), todos[2]}}),
              QStringList{QStringLiteral("cancel %1").arg(id("r2"))});
    EXPECT_TRUE(scheduler->scheduledIds().isEmpty());

    // Off: nothing is planned; on again: the list of the last change is.
    todos[1] = todoAt(QStringLiteral("r2"), inMinutes(30));
    runTask(service->setRemindersEnabled(false));
    EXPECT_EQ(step({{QStringLiteral("r2"), todos[1]}}), QStringList());
    todos[0] = todoAt(QStringLiteral("r1"), inMinutes(40));  // only in the list handed in
    // Even with no changes named, this call replaces the remembered list. Switching on then plans
    // r1 for minute 40, a time that was never announced as a change.
    runTask(service->syncChanged(todos, {}));
    runTask(service->setRemindersEnabled(true));
    EXPECT_EQ(scheduler->scheduledAt(id("r1")), inMinutes(40).toUtc());
    EXPECT_EQ(scheduler->scheduledAt(id("r2")), inMinutes(30).toUtc());
}

TEST_F(TodoReminderServiceTest, NothingToScheduleAsksNoPermission) {
    runTask(service->sync({}));
    // A past reminder and a missing one both lead to a cancel, and cancelling needs no permission,
    // so the user is not asked until something can be scheduled.
    runTask(service->sync({todoAt(QStringLiteral("a"), inMinutes(-5)), todoAt(QStringLiteral("b"), std::nullopt)}));
    EXPECT_EQ(notifications->permissionRequests, 0);
    EXPECT_EQ(notifications->log,
              (QStringList{QStringLiteral("cancel %1").arg(notificationIdForTodo(QStringLiteral("a"))),
                           QStringLiteral("cancel %1").arg(notificationIdForTodo(QStringLiteral("b")))}));

    runTask(service->sync({todoAt(QStringLiteral("c"), inMinutes(5))}));
    EXPECT_EQ(notifications->permissionRequests, 1);
}

TEST_F(TodoReminderServiceTest, AReminderThatPassesBeforeSchedulingIsCancelled) {
    runTask(service->sync({todoAt(QStringLiteral("soon"), inMinutes(2))}));
    ASSERT_TRUE(isScheduled(QStringLiteral("soon")));

    // The time passes while the permission is being asked for.
    notifications->onPermission = [this] { clock->advanceSeconds(3 * 60); };
    // The reminder lies at minute 2 and is still ahead when this sync begins. The permission
    // request moves the clock to minute 3, so the time has to be checked again before scheduling,
    // and the old entry has to go.
    runTask(service->sync({todoAt(QStringLiteral("soon"), inMinutes(2))}));
    EXPECT_FALSE(isScheduled(QStringLiteral("soon")));
    EXPECT_TRUE(notifications->log.last().endsWith(
        QStringLiteral("cancel %1").arg(notificationIdForTodo(QStringLiteral("soon")))));
}

TEST_F(TodoReminderServiceTest, ALaterTodoWithTheSameIdWins) {
    runTask(service->sync({todoAt(QStringLiteral("d"), inMinutes(10)), todoAt(QStringLiteral("d"), inMinutes(20))}));
    EXPECT_EQ(scheduler->scheduledAt(notificationIdForTodo(QStringLiteral("d"))), inMinutes(20).toUtc());
    EXPECT_EQ(scheduler->scheduledIds().size(), 1);
}

TEST_F(TodoReminderServiceTest, AnUnreadableTimeZoneFallsBackToUtcOncePerInitialisation) {
    // The first value is a well-formed name of no real zone, and the empty one makes the lookup
    // throw; both must end in UTC.
    for (const QByteArray &zoneId : {QByteArrayLiteral("Mars/Olympus_Mons"), QByteArray()}) {
        // A new catcher for each round starts the count at zero.
        DebugLogCatcher log;
        makeService(zoneId);
        const Instant at = inMinutes(45);
        runTask(service->sync({todoAt(QStringLiteral("z1"), at)}));
        // The second sync reuses the zone found by the first, so the fallback must not be logged
        // again.
        runTask(service->sync({todoAt(QStringLiteral("z2"), at)}));

        EXPECT_EQ(log.countStartingWith(QStringLiteral("本地时区解析失败，回退 UTC：")), 1)
            << log.lines().join('\n').toStdString();
        EXPECT_EQ(service->localZone(), QTimeZone::utc());
        EXPECT_EQ(notifications->lastZone, QTimeZone::utc());
        // Still the same moment: 10:45 in Shanghai is 02:45 UTC.
        EXPECT_EQ(scheduler->scheduledAt(notificationIdForTodo(QStringLiteral("z2"))), at.toUtc());
        // The local fields stand for a time eight hours ahead of UTC: 10:45 less eight hours is
        // 02:45, so the hour is 2.
        EXPECT_EQ((ZonedTime{at.toUtc(), QTimeZone::utc()}.wallFields().hour), 2);
    }
    EXPECT_EQ((ZonedTime{inMinutes(45).toUtc(), QTimeZone("Asia/Shanghai")}.wallFields().hour), 10);
}

TEST_F(TodoReminderServiceTest, OverlappingSyncsDoNotInterleave) {
    notifications->pauseEachStep = true;
    // Set-up is finished first, so the two syncs below meet in their scheduling steps and not
    // while waiting for the facility.
    runTask(service->ensureInitialized());
    const int id1 = notificationIdForTodo(QStringLiteral("o1"));
    const int id2 = notificationIdForTodo(QStringLiteral("o2"));

    // The first call schedules both, the second completes o1 and moves o2; neither waits for
    // the other, and each step pauses so the two could interleave.
    QCoro::Task<> first =
        service->sync({todoAt(QStringLiteral("o1"), inMinutes(10)), todoAt(QStringLiteral("o2"), inMinutes(10))});
    // Started while the first sync is suspended in a pause, since a QCoro task runs at once up to
    // its first suspension.
    QCoro::Task<> second = service->sync({todoAt(QStringLiteral("o1"), inMinutes(10), TodoStatus::completed),
                                          todoAt(QStringLiteral("o2"), inMinutes(20))});
    runTask(std::move(first));
    runTask(std::move(second));

    const QStringList expected = {
        QStringLiteral("schedule %1").arg(id1),
        QStringLiteral("schedule %1").arg(id2),
        QStringLiteral("cancel %1").arg(id1),
        QStringLiteral("schedule %1").arg(id2),
    };
    EXPECT_EQ(notifications->log, expected);
    EXPECT_FALSE(isScheduled(QStringLiteral("o1")));
    EXPECT_EQ(scheduler->scheduledAt(id2), inMinutes(20).toUtc());
}

TEST_F(TodoReminderServiceTest, RemindersFollowTheUserSetting) {
    runTask(service->setRemindersEnabled(false));
    const QList<Todo> todos = {todoAt(QStringLiteral("s1"), inMinutes(10)),
                               todoAt(QStringLiteral("s2"), inMinutes(20))};
    // With the setting off, the sync remembers the list but neither schedules nor asks for
    // permission.
    runTask(service->sync(todos));
    EXPECT_TRUE(scheduler->scheduledIds().isEmpty());
    EXPECT_EQ(notifications->permissionRequests, 0);

    runTask(service->setRemindersEnabled(true));  // schedules the todos of the last sync
    EXPECT_TRUE(isScheduled(QStringLiteral("s1")));
    EXPECT_TRUE(isScheduled(QStringLiteral("s2")));

    runTask(service->setRemindersEnabled(false));
    EXPECT_TRUE(scheduler->scheduledIds().isEmpty());
    // One hour passes both reminders, at 10 and 20 minutes, so a leftover entry would fire here.
    clock->advanceSeconds(3600);
    scheduler->fireDue();
    EXPECT_TRUE(notifier->shown.isEmpty());
}

TEST_F(TodoReminderServiceTest, AFailedInitialisationIsLoggedAndTriedAgain) {
    makeService(QByteArrayLiteral("Asia/Shanghai"));
    // Set after makeService, so that whatever switching reminders on there asks for is not counted
    // and does not use up the failure.
    notifications->failingInitializations = 1;
    notifications->initializeCalls = 0;
    {
        DebugLogCatcher log;
        // A sync does not pass the error on: it logs it and ends normally, so runTask returns
        // without throwing.
        runTask(service->sync({todoAt(QStringLiteral("i1"), inMinutes(10))}));
        EXPECT_EQ(log.countStartingWith(QStringLiteral("同步待办闹钟失败：notification service broken")), 1);
    }
    EXPECT_FALSE(service->isInitialized());
    EXPECT_FALSE(isScheduled(QStringLiteral("i1")));

    runTask(service->sync({todoAt(QStringLiteral("i1"), inMinutes(10))}));
    EXPECT_TRUE(service->isInitialized());
    EXPECT_TRUE(isScheduled(QStringLiteral("i1")));
    // One failed attempt and one that worked; the failure is not remembered as a finished set-up.
    EXPECT_EQ(notifications->initializeCalls, 2);

    // Concurrent callers share one initialisation.
    makeService(QByteArrayLiteral("Asia/Shanghai"));
    notifications->pauseEachStep = true;
    notifications->initializeCalls = 0;
    // With pauses on, the first call is still inside initialize when the second arrives, so the
    // second has to join it rather than start its own.
    QCoro::Task<bool> a = service->ensurePermissions();
    QCoro::Task<bool> b = service->ensurePermissions();
    EXPECT_TRUE(runTask(std::move(a)));
    EXPECT_TRUE(runTask(std::move(b)));
    EXPECT_EQ(notifications->initializeCalls, 1);

    makeService(QByteArrayLiteral("Asia/Shanghai"));
    notifications->failingInitializations = 1;
    // Unlike a sync, this call lets the error reach the caller. The next call tries again and
    // succeeds, because the failure count is used up.
    EXPECT_THROW(runTask(service->ensurePermissions()), StateError);
    EXPECT_TRUE(runTask(service->ensurePermissions()));
}

TEST_F(TodoReminderServiceTest, ResultNoticesShowAtOnceAndNeverReplaceTheReminder) {
    runTask(service->sync({todoAt(QStringLiteral("r1"), inMinutes(10))}));
    // The clock has not moved, so the notice that appears is shown directly and does not come from
    // the scheduler.
    runTask(service->showTobbinResult(QStringLiteral("r1"), QStringLiteral("Done"), QStringLiteral("Task finished")));

    ASSERT_EQ(notifier->shown.size(), 1);
    // Refers into the recorded list, so it is last used before another notice is appended below.
    const NotificationRequest &notice = notifier->shown.first();
    EXPECT_EQ(notice.id, notificationIdForTodo(QStringLiteral("tobbin:r1")));
    EXPECT_EQ(notice.title, QStringLiteral("Done"));
    EXPECT_EQ(notice.body, QStringLiteral("Task finished"));
    EXPECT_EQ(notice.payload, QStringLiteral("todo:r1"));
    EXPECT_EQ(notice.channel.id, TodoReminderService::kTobbinResultChannelId);
    EXPECT_EQ(notice.channel.name, QStringLiteral("Results of Vidu"));
    EXPECT_TRUE(isScheduled(QStringLiteral("r1")));

    notifier->click(notice.payload);
    EXPECT_EQ(opened, QStringList{QStringLiteral("r1")});

    // Result notices do not depend on the reminder setting, and their failures reach the caller.
    runTask(service->setRemindersEnabled(false));
    runTask(service->showTobbinResult(QStringLiteral("r2"), QStringLiteral("Failed"), QString()));
    EXPECT_EQ(notifier->shown.size(), 2);
    // A new service has to initialise again, which gives the scripted failure a place to occur.
    makeService(QByteArrayLiteral("Asia/Shanghai"));
    notifications->failingInitializations = 1;
    EXPECT_THROW(runTask(service->showTobbinResult(QStringLiteral("r3"), QStringLiteral("x"), QStringLiteral("y"))),
                 StateError);
}

TEST_F(TodoReminderServiceTest, CurrentServiceRegistration) {
    // Registers a plain pointer without ownership, so the service's destruction has to clear it or
    // current would point at a dead object.
    TodoReminderService::setCurrent(service.get());
    EXPECT_EQ(TodoReminderService::current(), service.get());
    TodoReminderService other(notifications, clock);
    TodoReminderService::clearCurrent(&other);  // not the registered one: stays
    EXPECT_EQ(TodoReminderService::current(), service.get());
    service.reset();  // destroying the registered service clears the registration
    EXPECT_EQ(TodoReminderService::current(), nullptr);
}

TEST(ClockReminderScheduler, WakesByItselfOnTheSystemClock) {
    // Uses the system clock and never calls fireDue: the scheduler has to wake by itself while
    // waitUntil waits.
    ClockReminderScheduler scheduler(Clock::system());
    int fired = 0;
    scheduler.schedule(1, Clock::system()->nowUtc().addMicros(20000), [&fired] { ++fired; });
    // Adds 100 where the first entry adds 1, so the sum tells which of the two ran; exactly 1
    // means the distant one did not.
    scheduler.schedule(2, Clock::system()->nowUtc().addSeconds(3600), [&fired] { fired += 100; });
    ASSERT_TRUE(waitUntil([&fired] { return fired > 0; }, 2000));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(scheduler.scheduledIds(), QList<int>{2});
}

TEST(ClockReminderScheduler, FiresDueEntriesInTimeOrderAfterMovesAndCancels) {
    auto clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 7, 10, 0));
    ClockReminderScheduler scheduler(clock);
    QList<int> fired;
    // Measured from the clock's present moment, so after 15 minutes have passed at(75) is the
    // instant that was at(90) before.
    const auto at = [&clock](int minutes) { return clock->nowUtc().addSeconds(minutes * 60); };
    // The id is captured by value because the returned callback outlives this call; only the list
    // is shared by reference.
    const auto record = [&fired](int id) { return [&fired, id] { fired.append(id); }; };
    scheduler.schedule(1, at(30), record(1));
    scheduler.schedule(2, at(10), record(2));
    scheduler.schedule(3, at(10), record(3));
    scheduler.schedule(4, at(5), record(4));
    scheduler.schedule(5, at(20), record(5));
    scheduler.schedule(1, at(1), record(1));   // moved earlier: its old time must not fire again
    scheduler.schedule(4, at(90), record(4));  // moved later
    scheduler.cancel(5);
    scheduler.cancel(42);                      // unknown ids are ignored

    clock->advanceSeconds(15 * 60);
    scheduler.fireDue();
    // By minute 15, entry 1 is due from minute 1 and entries 2 and 3 from minute 10, while 4 has
    // moved to minute 90 and 5 is cancelled.
    EXPECT_EQ(fired, (QList<int>{1, 2, 3}));  // equal times by id
    EXPECT_EQ(scheduler.scheduledIds(), QList<int>{4});
    EXPECT_EQ(scheduler.scheduledAt(4), at(75));

    // A whole day also passes minute 30, the old time of entry 1, and minute 20, that of the
    // cancelled entry 5. Only entry 4 may be added, which shows that moves and cancels leave
    // nothing behind.
    clock->advanceSeconds(24 * 60 * 60);
    scheduler.fireDue();
    EXPECT_EQ(fired, (QList<int>{1, 2, 3, 4}));
    EXPECT_TRUE(scheduler.scheduledIds().isEmpty());
}

// A due reminder the desktop cannot show goes to the facility's handler (the app shows it in its
// window) rather than only to the log.
TEST_F(TodoReminderServiceTest, ADueReminderTheDesktopCannotShowGoesToTheUnshownHandler) {
    QList<NotificationRequest> unshown;
    // Set on the inner facility, since that is where due reminders are handed to the notifier and
    // a failure to show them is noticed.
    notifications->inner.setUnshownHandler([&](const NotificationRequest &request) { unshown.append(request); });
    notifier->noTray = true;
    runTask(service->sync({todoAt(QStringLiteral("t1"), inMinutes(30))}));
    clock->advanceSeconds(30 * 60);
    // The notifier throws here, but the error does not escape fireDue: the request goes to the
    // handler once, with its body and payload intact.
    scheduler->fireDue();
    EXPECT_TRUE(notifier->shown.isEmpty());
    ASSERT_EQ(unshown.size(), 1);
    EXPECT_EQ(unshown.first().body, QStringLiteral("Call t1"));
    EXPECT_EQ(unshown.first().payload, QStringLiteral("todo:t1"));
}
