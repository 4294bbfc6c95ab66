/*
 * Runs the whole root against a fixture of emulated server, in-memory preferences, hand-driven
 * timers and a recording dispatch. An edit travels from a controller into the preference store and
 * the outbox, then to the server with a sync pass; the tests check these stations separately,
 * because a fault can hide in any hand-over. `clock` supplies timestamps and the refresh cooldown,
 * while `timers` fires debounce, retry, poll and periodic sync, so a test advances the one its
 * step depends on. `settle()` and `waitUntil` let pending work finish before a count is read.
 * `passes` counts ended passes across roots of one test.
 */
#include "app/root_fixture.h"

#include "application/state/cold_archive_controller.h"
#include "application/state/mailbox_controller.h"
#include "application/state/todo_user_template_controller.h"
#include "application/supervisor/tobbin_actions.h"
#include "application/supervisor/tobbin_dispatch.h"
#include "core/app_theme.h"
#include "data/local/todo_local_store.h"
#include "domain/todo/todo_categories_document.h"
#include "domain/todo/todo_sync_payload.h"
#include "domain/todo/todo_user_template.h"
#include "platform/notifications/todo_reminder_policy.h"
#include "platform/notifications/todo_reminder_service.h"
#include "support/debug_log_catcher.h"
#include "support/held_todo_store_work.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPromise>
#include <QtCore/QScopeGuard>
#include <QtQml/QJSEngine>
#include <QtTest/QSignalSpy>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

Todo todo(const QString &id, const QString &title) {
    Todo t;
    t.id = id;
    t.title = title;
    t.categoryId = u"todo_cat_work"_s;
    t.categoryIds = {u"todo_cat_work"_s};
    t.createdAt = Instant::fromLocalFields(2025, 3, 1, 8, 0, 0);
    t.updatedAt = t.createdAt;
    return t;
}

QList<Todo> storedTodos(PreferenceStore &prefs) {
    TodoLocalStore store(std::shared_ptr<PreferenceStore>(&prefs, [](PreferenceStore *) {}));
    return runTask(store.load()).toList();
}

}  // namespace

// ---- start-up and tear-down -------------------------------------------------------------------------------------

TEST_F(RootFixture, StartsWithStoredTodosAndBindsTheStoredWorkspaceOwner) {
    // Both preferences are written before `start()`, because the root reads the list and the owner
    // while it comes up.
    prefs->setString(TodoLocalStore::kPreferenceKey,
                     QString::fromUtf8(encodeTodoList({todo(u"1"_s, u"Buy milk"_s), todo(u"2"_s, u"Call Bo"_s)})));
    prefs->setString(QuillmereAppState::kWorkspaceOwnerKey, u"user_7"_s);
    start();
    ASSERT_TRUE(waitUntil([&] { return todos()->todoCount() == 2; }));
    EXPECT_EQ(titles(), (QStringList{u"Buy milk"_s, u"Call Bo"_s}));
    ASSERT_TRUE(root->syncEngine());
    ASSERT_TRUE(root->syncStore());
    EXPECT_EQ(root->workspaceOwnerId(), u"user_7"_s);
    // The mailbox and the archive take the owner over asynchronously, so each is waited for on its
    // own.
    ASSERT_TRUE(waitUntil([&] { return root->mailboxController()->ownerId() == u"user_7"_s; }));
    ASSERT_TRUE(waitUntil([&] { return root->coldArchiveController()->ownerId() == u"user_7"_s; }));
    // Nobody signed in: no pass, no periodic sync, no interrupt watch.
    EXPECT_EQ(passes, 0);
    EXPECT_FALSE(root->isPeriodicSyncRunning());
    EXPECT_FALSE(root->isInterruptWatchRunning());
    EXPECT_EQ(root->windowTitle(), u"Tandril List"_s);
    EXPECT_EQ(root->localeName(), u"en"_s);
}

// A large list decodes for a while; the backends come up meanwhile and must not save the still
// empty list over it.
TEST_F(RootFixture, ALoadStillRunningWhenTheBackendsAreReadyKeepsTheStoredTodos) {
    QList<Todo> many;
    for (int i = 0; i < 20000; ++i) many.append(todo(QString::number(1000 + i), u"Todo %1"_s.arg(i)));
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList(many)));
    start();
    ASSERT_TRUE(waitUntil([&] { return root->todosRestored(); }, 20000));
    settle();
    // Settling and flushing first gives a wrong save of the empty list the chance to reach the
    // store, where the next line would see it.
    runTask(prefs->flush());
    EXPECT_EQ(storedTodos(*prefs).size(), 20000);
    EXPECT_EQ(todos()->todoCount(), 20000);
}

TEST_F(RootFixture, DisposeCancelsEveryTimerEvenBeforeTheBootstrapFinished) {
    // The debounce is asked for while the bootstrap is still under way; dispose has to cancel it
    // all the same.
    start(false);
    root->scheduleDebouncedSync();
    root->dispose();
    EXPECT_EQ(timers->activeCount(), 0);

    stop();
    // The second round gets every kind of timer going before dispose: the periodic sync needs an
    // account and an interval, the mailbox poll a worker with a workspace path, the interrupt
    // watch a signed-in user.
    start();
    signIn();
    settings()->setSyncIntervalMinutes(5);
    workers()->upsertTobbinWorker({.name = u"Box"_s, .workspacePath = dir.path()});
    root->scheduleDebouncedSync();
    EXPECT_TRUE(root->isPeriodicSyncRunning());
    EXPECT_TRUE(root->isMailboxPollRunning());
    EXPECT_TRUE(root->isInterruptWatchRunning());
    EXPECT_TRUE(root->isDebouncedSyncPending());
    root->dispose();
    EXPECT_EQ(timers->activeCount(), 0);
    EXPECT_EQ(TodoReminderService::current(), nullptr);
    // An hour is far more than the poll's three seconds, so a timer that survived dispose would
    // have raised the poll count.
    timers->advance(1h);
    EXPECT_EQ(dispatch->polls, 0);
}

TEST_F(RootFixture, ASessionFromAnEarlierRunGetsExactlyOnePassInItsSignedInPeriod) {
    start();
    signIn();
    stop();
    // The counter belongs to the fixture and outlives `stop()`, so it is cleared to count the
    // second root's passes alone.
    passes = 0;
    start();
    ASSERT_TRUE(waitUntil([&] { return passes == 1 && !root->isSyncing(); }));
    EXPECT_TRUE(account()->isSignedIn());
    EXPECT_TRUE(root->firstSyncDone());
    // A settings notification arrives while the user is still signed in; it must not be taken for
    // a new signed-in period and start another pass.
    settings()->setAmbientSound(!settings()->ambientSound());
    settle();
    EXPECT_EQ(passes, 1);
    runTask(account()->signOutSync());
    settle();
    // Signing out ends the period, so the next sign-in is owed a first pass again.
    EXPECT_FALSE(root->firstSyncDone());
}

// ---- timers -------------------------------------------------------------------------------------------------------

TEST_F(RootFixture, EditsWithinThreeSecondsGiveOnePassThreeSecondsAfterTheLast) {
    start();
    signIn();
    for (int i = 0; i < 3; ++i) {
        todos()->create({.title = u"Edit %1"_s.arg(i)});
        // From the second edit on the debounce is already pending, so the empty `dirtyIds()` is
        // what shows that this edit was queued. Advancing earlier would measure the three seconds
        // from the wrong moment.
        ASSERT_TRUE(waitUntil([&] { return root->isDebouncedSyncPending() && todos()->dirtyIds().isEmpty(); }));
        timers->advance(900ms);
    }
    EXPECT_EQ(passes, 0);
    // The loop already spent 900 ms after the last edit: 900 + 2099 = 2999 ms, one short of the
    // delay. Had later edits not restarted the debounce, the first one's delay, 2700 ms old by
    // now, would run out within this step.
    timers->advance(2099ms);
    settle();
    EXPECT_EQ(passes, 0);
    timers->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return passes == 1 && !root->isSyncing(); }));
    EXPECT_EQ(emulator.rows(u"sync_records"_s).size(), 3);
    // The edits are in local storage as well as on the server; uploading does not replace the
    // save.
    EXPECT_EQ(storedTodos(*prefs).size(), 3);
}

TEST_F(RootFixture, PeriodicSyncSurvivesUnrelatedSettingsNotifications) {
    start();
    signIn();
    settings()->setSyncIntervalMinutes(1);
    ASSERT_TRUE(root->isPeriodicSyncRunning());
    // Every 3 s a mailbox pass's worker snapshot notifies; the periodic timer must still fire.
    for (int i = 0; i < 19; ++i) {
        timers->advance(3s);
        settings()->setAmbientSound(i % 2 == 0);
    }
    EXPECT_EQ(passes, 0);
    timers->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return passes == 1 && !root->isSyncing(); }));

    // An interval of 0 switches the periodic sync off, and ten minutes later the pass count is
    // unchanged.
    settings()->setSyncIntervalMinutes(0);
    EXPECT_FALSE(root->isPeriodicSyncRunning());
    timers->advance(10min);
    settle();
    EXPECT_EQ(passes, 1);
}

TEST_F(RootFixture, MailboxPollAndInterruptWatchTickIntoTheDispatchLoop) {
    start();
    EXPECT_FALSE(root->isMailboxPollRunning());
    // A worker with a workspace path is enough for the mailbox poll, with nobody signed in. The
    // interrupt watch stays off until there is an account.
    workers()->upsertTobbinWorker({.name = u"Box"_s, .workspacePath = dir.path()});
    EXPECT_TRUE(root->isMailboxPollRunning());
    EXPECT_FALSE(root->isInterruptWatchRunning());
    timers->advance(9s);
    // The poll ticks every 3 s, so 9 s give three polls.
    EXPECT_EQ(dispatch->polls, 3);
    EXPECT_EQ(dispatch->watches, 0);
    signIn();
    EXPECT_TRUE(root->isInterruptWatchRunning());
    // Read after the sign-in, so that the difference below covers just the next 15 s: one tick of
    // the watch and 15 / 3 = 5 polls.
    const int polls = dispatch->polls;
    timers->advance(15s);
    EXPECT_EQ(dispatch->watches, 1);
    EXPECT_EQ(dispatch->polls, polls + 5);
}

// ---- saving and queueing ------------------------------------------------------------------------------------------

TEST_F(RootFixture, WithoutAnAccountEditsAreSavedAndTheirIdsStayMarked) {
    start();
    const auto a = todos()->create({.title = u"A"_s});
    const auto b = todos()->create({.title = u"B"_s});
    todos()->deleteTodo(*b);
    ASSERT_TRUE(waitUntil([&] { return storedTodos(*prefs).size() == 2; }));
    EXPECT_EQ(todos()->dirtyIds(), (QStringList{a->id, b->id}));
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_FALSE(root->isDebouncedSyncPending());
}

TEST_F(RootFixture, AnIdBothDirtyAndDeletedGoesUpOnceAsADelete) {
    start();
    const auto a = todos()->create({.title = u"A"_s});
    todos()->deleteTodo(*a);
    const auto b = todos()->create({.title = u"B"_s});
    signIn();  // the signed-in period queues what was marked before and syncs it 3 s later
    timers->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return passes == 1 && !root->isSyncing(); }));
    QStringList rows;
    for (const QJsonObject &row : emulator.rows(u"sync_records"_s))
        rows.append(row.value(u"record_id"_s).toString() +
                    (row.value(u"deleted_at"_s).toString().isEmpty() ? u" live"_s : u" deleted"_s));
    // Both sides are sorted because the order of the server's rows is no part of the promise; one
    // row for each id is.
    rows.sort();
    QStringList expected{a->id + u" deleted"_s, b->id + u" live"_s};
    expected.sort();
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(RootFixture, OverlappingSavesEndInCallOrderAndTheLastListWins) {
    start();
    todos()->create({.title = u"one"_s});
    std::vector<int> finished;
    // Takes what it needs as parameters because these are copied into the coroutine's frame, while
    // captures would live in the lambda object and be reached through it after a suspension.
    auto save = [](QuillmereAppState *root, std::vector<int> *finished, int n) -> QCoro::Task<> {
        co_await root->persistTodos();
        finished->push_back(n);
    };
    auto first = save(root.get(), &finished, 1);
    todos()->create({.title = u"two"_s});
    auto second = save(root.get(), &finished, 2);
    // Awaited in reverse on purpose: the order in `finished` then has to come from the saves
    // themselves and not from the order in which the test waits.
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(finished, (std::vector<int>{1, 2}));
    QStringList stored;
    for (const Todo &t : storedTodos(*prefs)) stored.append(t.title);
    EXPECT_EQ(stored, (QStringList{u"one"_s, u"two"_s}));
}

// A save encodes the whole list before it queues the changed todos, and a pass awaits the archive
// between reading its records and applying them. A pass that read a todo as it was must not put that
// copy back over the edit, whether the edit is still on its way to the outbox when the pass applies
// or reached it while the pass awaited (a run's result put back to "queued" was claimed and run again).
TEST_F(RootFixture, AnEditMadeBeforeAPassReadTheOlderRecordOutlivesIt) {
    start();
    signIn();
    const auto serverStatus = [&](const QString &id) { return serverTodo(id).value(u"status"_s).toString(); };
    // The first round leaves the edit held in its save while the pass applies; the second puts it
    // into the outbox in the middle of the pass. Each needs the local edit kept for a different
    // reason: still owed, or queued after the records were read.
    for (const bool queuedWhileThePassAwaits : {false, true}) {
        SCOPED_TRACE(queuedWhileThePassAwaits ? "queued while the pass awaits" : "still on its way");
        const auto created = todos()->create({.title = u"Sort the inbox"_s});
        ASSERT_TRUE(created);
        runTask(root->persistTodos());
        syncNow();
        // Makes sure the server really holds the older "pending" state, since without it the pass
        // would have nothing to put back over the edit.
        ASSERT_EQ(serverStatus(created->id), u"pending"_s);

        HeldTodoSaves held;
        const auto release = [&] { held.release(); };
        // Another owner's archive: the pass switches back to this one's after it has read its records.
        if (queuedWhileThePassAwaits) runTask(root->coldArchiveController()->switchOwner(u"elsewhere"_s));
        todos()->toggleCompleted(*created);
        bool queuedInPass = false;
        // What the save does once its list is written: the changed todos go to the outbox.
        const auto queue = QObject::connect(root->coldArchiveController(), &ColdArchiveController::changed, [&] {
            // The archive also signals changes outside a pass, and may do so more than once within
            // it. The work is done in the first signal that comes during a pass; the flag is set
            // before `runTask`, which can let further signals in while it waits.
            if (!queuedWhileThePassAwaits || queuedInPass || !root->isSyncing()) return;
            queuedInPass = true;
            const TodoController::OutboxTake taken = todos()->takeDirtyIdsForOutbox();
            for (const QString &id : taken.ids())
                runTask(root->syncEngine()->queueUpsert(u"todo"_s, todoSyncPayload(*todos()->todoById(id)), id));
        });
        // The save goes on once the pass has applied what it read.
        const auto applied = QObject::connect(todos(), &TodoController::todosReset, release);
        syncNow();
        // Both connections refer to locals of this round, so they go before the round ends; the
        // second pass must also run without their help.
        QObject::disconnect(applied);
        QObject::disconnect(queue);
        // Guards the test itself: if the archive's signal never came during the pass, the second
        // round would repeat the first and still look fine.
        EXPECT_EQ(queuedInPass, queuedWhileThePassAwaits);
        EXPECT_EQ(todos()->todoById(created->id)->status, TodoStatus::completed);
        // The second pass carries the edit up. Checking both sides after it shows that the edit
        // survived the apply and also replaced the server's copy.
        syncNow();
        EXPECT_EQ(todos()->todoById(created->id)->status, TodoStatus::completed);
        EXPECT_EQ(serverStatus(created->id), u"completed"_s);
    }
}

// Two devices edit one todo at about the same time: the later edit wins on both, also when this
// device's earlier one is still on its way to the outbox as the other's arrives. Kept because it was
// owed, the earlier edit could stay here for good: the server refuses it, and once other rows come
// after the newer one, no later pull reads it again.
TEST_F(RootFixture, ANewerEditFromAnotherDeviceWinsOverAnEarlierOneStillOwedToTheOutbox) {
    start();
    signIn();
    const auto created = todos()->create({.title = u"Draft"_s});
    ASSERT_TRUE(created);
    runTask(root->persistTodos());
    syncNow();

    HeldTodoSaves held;
    const auto release = [&] { held.release(); };
    // The clock is moved before each edit to give them an order: created at t, "Earlier" at t + 1
    // s and "Later" at t + 2 s.
    clock->advanceSeconds(1);
    ASSERT_TRUE(todos()->update(*todos()->todoById(created->id), {.title = u"Earlier"_s}));
    // The case depends on this: with the edit already in the outbox, the pass would be deciding
    // between other things.
    ASSERT_TRUE(todos()->owesOutbox(created->id));

    clock->advanceSeconds(1);
    Todo later = *todos()->todoById(created->id);
    later.title = u"Later"_s;
    later.updatedAt = clock->now();
    OtherDevice other(emulator, userId);
    // The other device writes straight to the server, so this device learns of the newer edit only
    // by pulling.
    other.put(u"todo"_s, later.toSyncPayload(), later.id);

    // The held save goes on once the pass has applied, so the earlier edit gets its chance to be
    // queued after the newer one has arrived.
    const auto applied = QObject::connect(todos(), &TodoController::todosReset, release);
    syncNow();
    QObject::disconnect(applied);
    EXPECT_EQ(todos()->todoById(created->id)->title, u"Later"_s);
    // A leftover mark or outbox entry for "Earlier" would go up now; the checks on both sides show
    // that it does no harm.
    syncNow();
    EXPECT_EQ(todos()->todoById(created->id)->title, u"Later"_s);
    EXPECT_EQ(serverTodo(created->id).value(u"title"_s).toString(), u"Later"_s);
}

// A run's outcome the dispatch queues and syncs goes up once: the pass it starts finds nothing of
// it owed, and leaves no second queueing and no further pass behind.
TEST_F(RootFixture, TheDispatchsBatchGoesUpOnceWithThePassItStarts) {
    start();
    signIn();
    const auto created = todos()->create({.title = u"Sort the inbox"_s, .isTobbinTask = true});
    ASSERT_TRUE(created);
    runTask(root->persistTodos());
    timers->advance(3s);  // the pass the creation asked for
    // Waits for quiet on all three counts, debounce, pass and outbox, so that `before` is not
    // raised later by work from the creation.
    ASSERT_TRUE(waitUntil([&] {
        return !root->isDebouncedSyncPending() && !root->isSyncing() && outbox(u"todo"_s).isEmpty();
    }));
    const int before = passes;

    root->setApplyingRemote(true);  // as a mailbox pass applies a result
    todos()->setExecutionState(created->id, u"completed"_s, u"Done"_s);
    root->setApplyingRemote(false);
    runTask(root->tobbinDispatch()->flushTodoExecutionSync(created->id));
    settle();
    EXPECT_EQ(passes, before + 1);
    EXPECT_TRUE(outbox(u"todo"_s).isEmpty()) << outbox().join(u", "_s).toStdString();
    EXPECT_FALSE(root->isDebouncedSyncPending());
}

// The clock set back a day: the edits made after it still win over what the server holds, on
// this device after its own pull and on another device of the same account.
TEST_F(RootFixture, EditsAfterTheClockWentBackADayReachAnotherDevice) {
    start();
    signIn();
    const auto kept = todos()->create({.title = u"Draft"_s});
    const auto dropped = todos()->create({.title = u"Spare"_s});
    ASSERT_TRUE(kept && dropped);
    ASSERT_TRUE(lists()->saveCategory(u"list_alt"_s, u"Work"_s, QString()));
    // The id is remembered because the edit below renames the list and has to say which list it
    // means.
    const QString listId = lists()->categories().constLast().id;
    ASSERT_TRUE(workers()->upsertTobbinWorker({.name = u"Builder"_s}));
    const QString workerId = workers()->tobbinWorkers().constFirst().id;
    runTask(root->templateController()->addFromTodos({*kept}));
    runTask(root->persistTodos());
    // The first versions go up with timestamps from before the clock is set back, and these are
    // what the later edits must beat.
    syncNow();

    // 24 * 60 * 60 = 86400 s back. An edit stamped with the bare clock would now be a day older
    // than the server's copy and lose to it.
    clock->set(clock->nowUtc().addSeconds(-24 * 60 * 60));
    ASSERT_TRUE(todos()->update(*kept, {.title = u"Final"_s}));
    todos()->deleteTodo(*dropped);
    // `previousId` turns this into a rename of the existing list; the name saved before was
    // "Work".
    ASSERT_TRUE(lists()->saveCategory(u"list_alt"_s, u"Office"_s, QString(), {.previousId = listId}));
    ASSERT_TRUE(workers()->upsertTobbinWorker({.id = workerId, .name = u"Reviewer"_s}));
    // Templates are added and not replaced, so the one made from "Draft" and the one made from
    // "Final" give the count of 2.
    runTask(root->templateController()->addFromTodos({todos()->todoById(kept->id).value()}));
    runTask(root->persistTodos());
    syncNow();

    // First this device after its own pass, where a pulled older copy could have undone the edits.
    EXPECT_EQ(todos()->todoById(kept->id)->title, u"Final"_s);
    EXPECT_EQ(lists()->categories().constLast().name, u"Office"_s);
    EXPECT_EQ(workers()->tobbinWorkers().constFirst().name, u"Reviewer"_s);
    EXPECT_EQ(root->templateController()->count(), 2);

    OtherDevice other(emulator, userId);
    // The second device has its own store and reads everything through the sync engine, so its
    // records show what an ordinary client gets.
    runTask(other.engine->synchronize(userId));
    QHash<QString, SyncRecord> records;
    for (const SyncRecord &r : runTask(other.store->readRecords())) records.insert(r.key(), r);
    const auto payload = [&](const QString &key) { return records.value(key).payload.toQt(); };
    EXPECT_EQ(payload(u"todo:"_s + kept->id).value(u"title"_s).toString(), u"Final"_s);
    EXPECT_TRUE(records.value(u"todo:"_s + dropped->id).isDeleted());
    const QJsonArray otherLists = payload(u"todo_categories:default"_s).value(u"categories"_s).toArray();
    // Searches the whole document, since the renamed list need not be the sole one or stand at a
    // fixed place.
    EXPECT_TRUE(std::any_of(otherLists.begin(), otherLists.end(), [](const QJsonValue &list) {
        return list.toObject().value(u"name"_s).toString() == u"Office"_s;
    })) << records.value(u"todo_categories:default"_s).toString().toStdString();
    EXPECT_EQ(payload(u"tobbin_workers:default"_s).value(u"workers"_s)[0][u"name"_s].toString(), u"Reviewer"_s);
    EXPECT_EQ(payload(u"todo_user_templates:default"_s).value(u"templates"_s).toArray().size(), 2);
}

TEST_F(RootFixture, ReminderServiceFollowsTheNotificationSetting) {
    start();
    EXPECT_EQ(root->reminderService()->remindersEnabled(), settings()->notificationsEnabled());
    settings()->setNotificationsEnabled(!settings()->notificationsEnabled());
    ASSERT_TRUE(
        waitUntil([&] { return root->reminderService()->remindersEnabled() == settings()->notificationsEnabled(); }));
}

// Records what the root asks of the platform's notices.
class RecordingNotifications final : public LocalNotifications {
public:
    QCoro::Task<> initialize(LocalNotificationSettings) override { co_return; }
    QCoro::Task<bool> requestPermissions() override { co_return true; }
    QCoro::Task<> zonedSchedule(NotificationRequest request, ZonedTime) override {
        log.append(u"schedule "_s + request.payload);
        co_return;
    }
    QCoro::Task<> show(NotificationRequest) override { co_return; }
    QCoro::Task<> cancel(int id) override {
        log.append(u"cancel "_s + QString::number(id));
        co_return;
    }
    QStringList log;
};

// A ready root whose notices are recorded, with reminders on.
class RootWithNotices : public RootFixture {
protected:
    void startWithReminders() {
        AppRootServices s = services();
        s.notifications = notices;
        root = std::make_unique<QuillmereAppState>(std::move(s));
        root->setSupervisorDispatch(dispatch);
        QObject::connect(root.get(), &QuillmereAppState::syncPassEnded, [this] { ++passes; });
        ASSERT_TRUE(waitUntil([&] { return root->backendsReadyOnce() && account()->authResolved(); }));
        settings()->setNotificationsEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return root->reminderService()->remindersEnabled(); }));
    }
    std::shared_ptr<RecordingNotifications> notices = std::make_shared<RecordingNotifications>();
};

// Each edit re-plans the reminder of the todo it changed (the other todos' reminders are not read
// again), and a change of many (a restored list) re-plans them all.
TEST_F(RootWithNotices, RemindersFollowEachChangedTodo) {
    ASSERT_NO_FATAL_FAILURE(startWithReminders());

    // The reminder lies an hour ahead, which makes it one to schedule.
    const auto created = todos()->create({.title = u"Call Bo"_s, .reminderAt = clock->now().addSeconds(3600)});
    ASSERT_TRUE(created);
    ASSERT_TRUE(waitUntil([&] { return notices->log.contains(u"schedule todo:"_s + created->id); }));
    notices->log.clear();
    todos()->toggleCompleted(*created);
    const QString cancelled = u"cancel "_s + QString::number(todo_reminder_policy::notificationIdForTodo(created->id));
    ASSERT_TRUE(waitUntil([&] { return notices->log.contains(cancelled); }));
    EXPECT_EQ(notices->log, QStringList{cancelled});

    notices->log.clear();
    Todo later = todo(u"9"_s, u"Pay rent"_s);
    later.reminderAt = clock->now().addSeconds(7200);
    todos()->restore(QList<Todo>{later});
    ASSERT_TRUE(waitUntil([&] { return notices->log.contains(u"schedule todo:9"_s); }));
}

// Counts the root's requests to reconcile the account workspace.
class CountingWorkspaces final : public AccountWorkspaceSwitcher {
public:
    void reconcile() override { ++reconciles; }
    int reconciles = 0;
};

// Each step of the root follows the signals of what it reads: a new colour or text scale restarts
// no timer, reconciles no workspace, sweeps nothing into the cold archive, migrates no list
// reference and plans no reminder again; a change of what a step reads runs that step.
TEST_F(RootWithNotices, EachStepFollowsOnlyWhatItReads) {
    ASSERT_NO_FATAL_FAILURE(startWithReminders());
    auto workspaces = std::make_shared<CountingWorkspaces>();
    root->setAccountWorkspaceSwitcher(workspaces);
    signIn();
    // The interval, the worker and the sign-in together bring up all the timers, so a needless
    // restart of one of them would be noticed later.
    settings()->setSyncIntervalMinutes(1);
    workers()->upsertTobbinWorker({.name = u"Box"_s, .workspacePath = dir.path()});
    ASSERT_TRUE(root->isPeriodicSyncRunning() && root->isMailboxPollRunning() && root->isInterruptWatchRunning());

    ASSERT_TRUE(lists()->saveCategory(u"list_alt"_s, u"Errands"_s, QString(), {}));
    const QString errands = lists()->categories().constLast().id;
    Todo legacy = todo(u"legacy"_s, u"Post the letter"_s);  // names its list the old way
    legacy.categoryId = u"Errands"_s;
    legacy.categoryIds = {u"Errands"_s};
    Todo shelved = todo(u"shelved"_s, u"Old plan"_s);  // due for the cold archive
    shelved.status = TodoStatus::archived;
    Todo reminded = todo(u"reminded"_s, u"Call Bo"_s);
    reminded.reminderAt = clock->now().addSeconds(3600);
    todos()->restore(QList<Todo>{legacy, shelved, reminded});
    // The baselines below are good only once the restore has been planned and saved; otherwise its
    // late effects would be blamed on the colour change.
    ASSERT_TRUE(waitUntil([&] {
        return notices->log.contains(u"schedule todo:reminded"_s) && storedTodos(*prefs).size() == 3;
    }));
    settle();

    const QString scheme = AppTheme::instance()->schemeId();
    // Counts timers made, because a timer stopped and started again would leave the number of
    // running ones as it was.
    const int timersBefore = timers->made();
    const int reconcilesBefore = workspaces->reconciles;
    notices->log.clear();
    // Picks whichever of the two schemes is not in force, so that the setting really changes.
    settings()->setColorSchemeId(settings()->colorSchemeId() == AppColorSchemeId::mint ? AppColorSchemeId::sky
                                                                                        : AppColorSchemeId::mint);
    settings()->setFontScale(1.2);
    // Waiting for the theme proves that the change got through to the shell; the unchanged counts
    // below would mean little if it had not.
    EXPECT_TRUE(waitUntil([&] { return AppTheme::instance()->schemeId() != scheme; }));  // the shell follows them
    EXPECT_DOUBLE_EQ(AppTheme::instance()->fontScale(), 1.2);
    settle();
    EXPECT_EQ(timers->made(), timersBefore);
    EXPECT_EQ(workspaces->reconciles, reconcilesBefore);
    EXPECT_TRUE(todos()->todoById(u"shelved"_s));
    // The reference still holds the name, so the migration to ids has not run.
    EXPECT_EQ(todos()->todoById(u"legacy"_s)->categoryId, u"Errands"_s);
    EXPECT_TRUE(notices->log.isEmpty()) << notices->log.join(u", "_s).toStdString();
    // `AppTheme` is one instance for the whole process, so the scale and scheme are put back for
    // the tests that follow.
    settings()->setFontScale(1.0);
    settings()->setColorSchemeId(appColorSchemeIdFromStorage(scheme));

    // The lists: their references.
    ASSERT_TRUE(lists()->saveCategory(u"list_alt"_s, u"Garden"_s, QString(), {}));
    EXPECT_EQ(todos()->todoById(u"legacy"_s)->categoryId, errands);
    // The cold archive's switch: the sweep.
    settings()->setAutoColdArchiveEnabled(!settings()->autoColdArchiveEnabled());
    ASSERT_TRUE(waitUntil([&] { return !todos()->todoById(u"shelved"_s); }));
    // The language: the reminders' texts.
    const AppLanguage language = settings()->language();
    // Switches to whichever language is not in use; the reminder has to be scheduled again because
    // its text was written in the old one.
    settings()->setLanguage(language == AppLanguage::english ? AppLanguage::simplifiedChinese : AppLanguage::english);
    ASSERT_TRUE(waitUntil([&] { return notices->log.contains(u"schedule todo:reminded"_s); }));
    settings()->setLanguage(language);
    // The workers: the mailbox poll, kept going while a local worker remains.
    const int periodic = timers->periodicMade();
    workers()->upsertTobbinWorker({.name = u"Shelf"_s, .workspacePath = dir.path()});
    // A second worker must leave the running poll alone, so no new periodic timer is made.
    EXPECT_EQ(timers->periodicMade(), periodic);
    for (const TobbinWorker &worker : workers()->tobbinWorkers()) workers()->deleteTobbinWorker(worker.id);
    // With the last worker gone there is no mailbox left to poll.
    EXPECT_FALSE(root->isMailboxPollRunning());
    // The signed-in user: the workspace, the periodic sync and the interrupt watch.
    runTask(account()->signOutSync());
    EXPECT_GT(workspaces->reconciles, reconcilesBefore);
    EXPECT_FALSE(root->isPeriodicSyncRunning());
    EXPECT_FALSE(root->isInterruptWatchRunning());
}

// ---- sync passes --------------------------------------------------------------------------------------------------

TEST_F(RootFixture, MergeBackRebuildsFromRecordsAndKeepsWhatOnlyThisDeviceHas) {
    start();
    const QString user = signIn();
    OtherDevice other(emulator, user);
    // On the server: kept, deleted later, archived here, and one without a planned date.
    Todo kept = todo(u"100"_s, u"Server todo"_s);
    Todo gone = todo(u"101"_s, u"Deleted elsewhere"_s);
    Todo archived = todo(u"102"_s, u"Archived here"_s);
    Todo dated = todo(u"103"_s, u"Dated here"_s);
    for (const Todo &t : {kept, gone, archived, dated}) other.put(u"todo"_s, t.toSyncPayload(), t.id);
    syncNow();
    EXPECT_EQ(titles(), (QStringList{u"Server todo"_s, u"Deleted elsewhere"_s, u"Archived here"_s, u"Dated here"_s}));

    // The server now knows 101 as deleted. Compare 200 below, which the server has never seen: the
    // first must leave this device, the second must stay.
    other.remove(gone.id);
    Todo archivedDone = archived;
    archivedDone.status = TodoStatus::completed;
    // 102 sits in this device's archive while the server still has it live. The pass must not
    // bring it back into the list and has to queue its deletion instead.
    runTask(root->coldArchiveController()->upsertAll({archivedDone}));
    // This device gave the todo a planned date the server copy lacks.
    Todo datedHere = *todos()->todoById(dated.id);
    datedHere.plannedDate = Instant::fromLocalFields(2025, 3, 9, 0, 0, 0);
    QJsonObject withoutDate = dated.toSyncPayload();
    // The key is removed altogether, not set to null, so the pulled record says nothing about a
    // date.
    withoutDate.remove(u"plannedDate"_s);
    other.put(u"todo"_s, withoutDate, dated.id);
    QList<Todo> local = todos()->todos().toList();
    for (Todo &t : local)
        if (t.id == dated.id) t = datedHere;
    local.append(todo(u"200"_s, u"Made before signing in"_s));
    todos()->restore(local);
    settle();

    // Created before the pass, since it has to be listening when the removals are logged.
    DebugLogCatcher log;
    syncNow();
    EXPECT_EQ(titles(), (QStringList{u"Server todo"_s, u"Dated here"_s, u"Made before signing in"_s}));
    EXPECT_EQ(todos()->todoById(dated.id)->plannedDate, datedHere.plannedDate);
    EXPECT_TRUE(log.lines().contains(u"Tobbin 同步：1 条本地待办因云端已删除而移出列表（Deleted elsewhere#101）"_s));
    EXPECT_TRUE(log.lines().contains(u"Tobbin 同步：1 条本地待办因在本机冷归档而移出列表（Archived here#102）"_s));
    // Queued again: the archived todo's delete, the re-dated todo and the local-only todo.
    const QStringList queued = outbox();
    EXPECT_TRUE(queued.contains(u"delete:102"_s)) << queued.join(u", "_s).toStdString();
    EXPECT_TRUE(queued.contains(u"upsert:103"_s));
    EXPECT_TRUE(queued.contains(u"upsert:200"_s));
    // What the merge queued needs a pass of its own, so the debounce is left pending.
    EXPECT_TRUE(root->isDebouncedSyncPending());
    EXPECT_GE(dispatch->claims, 2);
    EXPECT_GE(dispatch->notices, 2);
}

TEST_F(RootFixture, MalformedRecordsAndElementsAreSkippedAndTheRestApplied) {
    start();
    const QString user = signIn();
    OtherDevice other(emulator, user);
    other.put(u"todo"_s, todo(u"1"_s, u"Good"_s).toSyncPayload(), u"1"_s);
    // A number for a title and text for a time make this record unusable, while the one before it
    // must still be applied. The two documents below each pair one good element with one whose
    // name or title has the wrong type.
    other.put(u"todo"_s, QJsonObject{{u"id"_s, u"2"_s}, {u"title"_s, 42}, {u"createdAt"_s, u"not a time"_s}}, u"2"_s);
    other.put(u"todo_categories"_s,
              QJsonObject{{u"categories"_s, QJsonArray{QJsonObject{{u"id"_s, u"l1"_s}, {u"name"_s, u"Home"_s}},
                                                       QJsonObject{{u"id"_s, u"l2"_s}, {u"name"_s, 7}}}}},
              u"default"_s);
    other.put(u"todo_user_templates"_s,
              QJsonObject{{u"templates"_s, QJsonArray{QJsonObject{{u"id"_s, u"tpl_1"_s}, {u"title"_s, u"Daily"_s}},
                                                      QJsonObject{{u"id"_s, u"tpl_2"_s}, {u"title"_s, QJsonArray{}}}}}},
              u"default"_s);
    // A second round on the same data shows that the skipped elements neither fail a later pass
    // nor double the good ones.
    for (int round = 0; round < 2; ++round) {
        syncNow();
        EXPECT_TRUE(account()->lastSyncErrorText().isEmpty()) << account()->lastSyncErrorText().toStdString();
        EXPECT_EQ(titles(), QStringList{u"Good"_s});
        ASSERT_EQ(lists()->categories().size(), 1);
        EXPECT_EQ(lists()->categories()[0].name, u"Home"_s);
        ASSERT_EQ(root->templateController()->count(), 1);
    }
}

TEST_F(RootFixture, DocumentsWithoutListsKeepLocalListsAndAnEmptyTemplateDocumentEmptiesTemplates) {
    start();
    const QString user = signIn();
    ASSERT_TRUE(lists()->saveCategory(u"work"_s, u"Mine"_s, u""_s));
    runTask(root->templateController()->addFromTodos({todo(u"9"_s, u"Template me"_s)}));
    ASSERT_EQ(root->templateController()->count(), 1);
    OtherDevice other(emulator, user);
    // Both documents arrive empty but are read differently: an empty set of lists is not taken as
    // an order to delete the local ones, while an empty set of templates is.
    other.put(u"todo_categories"_s, QJsonObject{{u"categories"_s, QJsonArray{}}}, u"default"_s);
    other.put(u"todo_user_templates"_s, QJsonObject{{u"templates"_s, QJsonArray{}}}, u"default"_s);
    // This device's own queued documents would win; drop them so the server's apply.
    runTask(root->syncStore()->saveOutbox({}));
    syncNow();
    bool hasMine = false;
    for (const auto &l : lists()->categories()) hasMine = hasMine || l.name == u"Mine"_s;
    EXPECT_TRUE(hasMine);
    EXPECT_EQ(root->templateController()->count(), 0);
}

TEST_F(RootFixture, RequestsDuringAPassGiveExactlyOneFollowUpPass) {
    start();
    signIn();
    // The task is not awaited. It runs up to its first suspension during the call, so the pass is
    // already under way when the next line checks.
    root->synchronizeNow();
    ASSERT_TRUE(root->isSyncing());
    for (int i = 0; i < 3; ++i) root->synchronizeNow();
    // Four requests give two passes: the one running and a single follow-up that answers the three
    // made meanwhile.
    ASSERT_TRUE(waitUntil([&] { return passes == 2 && !root->isSyncing(); }));
    settle();
    // Gives a third pass the chance to start, so that the final count would catch it.
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 2);
}

TEST_F(RootFixture, MissingCredentialsAreRetriedOnceAfter800Ms) {
    start();
    signIn();
    int pulls = 0;
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        // Other requests go through to the emulator, so the session itself stays valid and `pulls`
        // counts sync requests alone.
        if (!r.path.contains(u"sync_records"_s)) return std::nullopt;
        ++pulls;
        return PocketBaseEmulator::Response::error(401, u"MISSING_CREDENTIALS: no session"_s);
    });
    root->synchronizeNow();
    // Waits for the error text and not for the end of the pass, because the pass is still waiting
    // for its retry and has not ended.
    ASSERT_TRUE(waitUntil([&] { return pulls == 1 && !account()->lastSyncErrorText().isEmpty(); }));
    settle();
    EXPECT_TRUE(account()->lastSyncErrorText().contains(u"MISSING_CREDENTIALS"_s));
    // 799 + 1 = 800 ms: one millisecond before the delay there is still one request, and at the
    // full delay the second goes out.
    timers->advance(799ms);
    settle();
    EXPECT_EQ(pulls, 1);
    timers->advance(1ms);
    // Two requests but one ended pass: the retry belongs to the pass that failed.
    ASSERT_TRUE(waitUntil([&] { return passes == 1 && !root->isSyncing(); }));
    EXPECT_EQ(pulls, 2);
    // The second failure is final. Ten more seconds bring no further request, and the error text
    // stays for the user to see.
    timers->advance(10s);
    settle();
    EXPECT_EQ(pulls, 2);
    EXPECT_TRUE(account()->lastSyncErrorText().contains(u"MISSING_CREDENTIALS"_s));
}

TEST_F(RootFixture, OtherFailuresAreRecordedAndRaisedOnlyWhenAsked) {
    start();
    signIn();
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        if (!r.path.contains(u"sync_records"_s)) return std::nullopt;
        return PocketBaseEmulator::Response::error(500, u"boom"_s);
    });
    // By default the failure ends up in the account's error text and the task completes normally,
    // which suits callers that do not wait for an answer.
    EXPECT_NO_THROW(runTask(root->synchronizeNow()));
    EXPECT_TRUE(account()->lastSyncErrorText().contains(u"boom"_s));
    // The same failure is thrown to a caller that asked for it.
    EXPECT_ANY_THROW(runTask(root->synchronizeNow({.rethrowErrors = true})));
    timers->advance(10s);
    // Two calls, two passes: unlike missing credentials, a server error gets no retry, even 10 s
    // later.
    EXPECT_EQ(passes, 2);
}

TEST_F(RootFixture, APassRacingAnAccountSwitchAppliesNothing) {
    start();
    const QString user = signIn();
    OtherDevice other(emulator, user);
    other.put(u"todo"_s, todo(u"1"_s, u"Ada's todo"_s).toSyncPayload(), u"1"_s);
    bool signedOut = false;
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        // The account goes while the pull is on the wire.
        if (r.method == "GET" && r.path.contains(u"sync_records"_s) && !signedOut) {
            signedOut = true;
            account()->signOutSync();
        }
        // The pull itself is answered normally, so the data does arrive, but for an account that
        // is no longer signed in.
        return std::nullopt;
    });
    // Taken before the pass for the comparison below. A cursor moved on without its rows being
    // applied would let later pulls pass over them.
    const auto cursorBefore = runTask(root->syncStore()->readCursor());
    const int claimsBefore = dispatch->claims;
    root->synchronizeNow();
    ASSERT_TRUE(waitUntil([&] { return !root->isSyncing() && !account()->isSignedIn(); }));
    settle();
    EXPECT_TRUE(todos()->todos().isEmpty());
    EXPECT_TRUE(runTask(root->syncStore()->readRecords()).isEmpty());
    EXPECT_EQ(runTask(root->syncStore()->readCursor()), cursorBefore);
    // A pass dropped for this reason is no failure, so no error is shown, and the dispatch is not
    // asked to claim anything either.
    EXPECT_TRUE(account()->lastSyncErrorText().isEmpty());
    EXPECT_EQ(dispatch->claims, claimsBefore);
}

TEST_F(RootFixture, ARequeueRequestQueuesEveryTodoAndDocumentAgain) {
    // Text that is not JSON makes the stored outbox unreadable, so what it once held cannot be
    // known and everything has to be queued again.
    prefs->setString(SharedPreferencesSyncStore::kOutboxKey, u"{not json"_s);
    start();
    signIn();
    todos()->restore({todo(u"1"_s, u"Kept"_s)});
    settle();
    // The pass finds the outbox unreadable; what it asks for goes up with the next debounced pass.
    syncNow();
    timers->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return passes == 2 && !root->isSyncing(); }));
    QStringList types;
    for (const QJsonObject &row : emulator.rows(u"sync_records"_s))
        types.append(row.value(u"entity_type"_s).toString());
    EXPECT_TRUE(types.contains(u"todo"_s)) << types.join(u","_s).toStdString();
    EXPECT_TRUE(types.contains(u"todo_categories"_s));
}

// ---- manual refresh and the first pass after a sign-in ------------------------------------------------------------

TEST_F(RootFixture, ManualRefreshHasAFiveSecondCooldown) {
    start();
    // Without an account the refresh throws, which is different from the plain false it returns
    // during the cooldown.
    EXPECT_EQ(appErrorOf([&] { runTask(root->syncNowFromSettings()); }), AppErrorCode::notLoggedIn);
    signIn();
    EXPECT_TRUE(runTask(root->syncNowFromSettings()));
    // 4.9 s after the first refresh the answer is still no; another 0.1 s makes exactly 5 s, and
    // that is already enough.
    clock->advanceMicros(4'900'000);
    EXPECT_FALSE(runTask(root->syncNowFromSettings()));
    clock->advanceMicros(100'000);
    EXPECT_TRUE(runTask(root->syncNowFromSettings()));
    // Three calls but two passes: the refused one started none.
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(account()->isFullSyncing());
}

// The list pages' refresh hears how the credential retry ended: a retry that fails too is a
// failure with its text, never "done".
TEST_F(RootFixture, ManualRefreshAnswersForItsCredentialRetry) {
    start();
    signIn();
    QJSEngine js;
    js.globalObject().setProperty(u"answers"_s, js.newArray());
    // Each answer is stored as a pair of `granted` and `failure`, so that the checks can read it
    // by index.
    const QJSValue done = js.evaluate(u"(function (answer) { answers.push([answer.granted, answer.failure]) })"_s);
    ASSERT_TRUE(done.isCallable());
    // The number says how many sync requests fail: 2 covers the first attempt and its retry, 1 the
    // first attempt alone.
    const struct {
        const char *what;
        int failingRequests;
        bool fails;
    } cases[] = {{"the retry fails too", 2, true}, {"the retry succeeds", 1, false}};
    int answered = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left its error shown: the wait below must see this pass's failure, which
        // starts the retry's timer, or on a loaded machine the clock moves before that timer exists.
        account()->setLastSyncError(std::nullopt);
        int requests = 0;
        emulator.setInterceptor(
            [&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
                // The path is tested first, so other requests do not raise the count. With
                // `failingRequests` at 1, request 1 fails and request 2 passes.
                if (!r.path.contains(u"sync_records"_s) || ++requests > c.failingRequests) return std::nullopt;
                return PocketBaseEmulator::Response::error(401, u"MISSING_CREDENTIALS: no session"_s);
            });
        // Gets past the 5 s cooldown left by the round before; without it the second refresh would
        // be refused.
        clock->advanceMicros(5'000'000);
        root->syncNowFromScreen().then(done);
        ASSERT_TRUE(waitUntil([&] { return requests >= 1 && !account()->lastSyncErrorText().isEmpty(); }));
        settle();
        timers->advance(800ms);
        // The array grows by one answer a round, so its length shows that the refresh has spoken
        // and that it spoke once.
        ASSERT_TRUE(waitUntil(
            [&] { return js.globalObject().property(u"answers"_s).property(u"length"_s).toInt() == answered + 1; }));
        const QJSValue answer = js.globalObject().property(u"answers"_s).property(answered++);
        EXPECT_EQ(answer.property(0).toBool(), !c.fails);
        const QString failure = answer.property(1).toString();
        if (c.fails) {
            EXPECT_TRUE(failure.contains(u"MISSING_CREDENTIALS"_s)) << failure.toStdString();
        } else {
            EXPECT_EQ(failure, QString());
            EXPECT_EQ(account()->lastSyncErrorText(), QString());
        }
        EXPECT_FALSE(account()->isFullSyncing());
        // The interceptor refers to this round's `requests` and must be gone before that variable
        // is.
        emulator.setInterceptor(nullptr);
    }
}

TEST_F(RootFixture, FirstPassAfterSignInBlocksAnEmptyDeviceAndSeedsAnEmptyServer) {
    start();
    ASSERT_TRUE(lists()->saveCategory(u"work"_s, u"Mine"_s, u""_s));
    runTask(root->templateController()->addFromTodos({todo(u"9"_s, u"Template me"_s)}));
    const QString user = signIn();
    QList<bool> overlay;
    // Declared after `overlay` and so destroyed before it, which cuts the connection before the
    // list it writes to goes away.
    QObject context;
    QObject::connect(root.get(), &QuillmereAppState::shellChanged, &context,
                     [&] { overlay.append(root->initialSyncing()); });
    runTask(root->synchronizeAfterLogin(user));
    // The layer comes and goes within the awaited call, so it has to be caught from the signal;
    // afterwards the flag is down again.
    EXPECT_TRUE(overlay.contains(true));
    EXPECT_FALSE(root->initialSyncing());
    // The seeding queued the two documents, and this pass makes sure they have reached the server.
    syncNow();
    QStringList types;
    for (const QJsonObject &row : emulator.rows(u"sync_records"_s))
        types.append(row.value(u"entity_type"_s).toString());
    EXPECT_TRUE(types.contains(u"todo_categories"_s));
    EXPECT_TRUE(types.contains(u"todo_user_templates"_s));

    // A failing pass still lifts the layer, and seeds nothing.
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        if (!r.path.contains(u"sync_records"_s)) return std::nullopt;
        return PocketBaseEmulator::Response::error(500, u"down"_s);
    });
    runTask(root->synchronizeAfterLogin(user));
    EXPECT_FALSE(root->initialSyncing());
    EXPECT_FALSE(account()->lastSyncErrorText().isEmpty());
}

// ---- app links ----------------------------------------------------------------------------------------------------

TEST_F(RootFixture, AppLinksOpenAListOrHomeAndOthersGoToTheWeChatSignIn) {
    // Set before `start()`, as the link the app was opened with.
    links->start = QUrl(u"quillmere://list/abc"_s);
    start();
    // `openListId()` leaves the request in place and `takeOpenListId()` clears it, so the screen
    // that acts on a link takes it once.
    EXPECT_EQ(root->openListId(), u"abc"_s);
    EXPECT_EQ(root->takeOpenListId(), u"abc"_s);
    EXPECT_FALSE(root->hasOpenListId());

    struct Case {
        const char *link;
        // An empty string asks for home and nullopt for nothing at all, so the two must not be
        // mixed up.
        std::optional<QString> listId;
    };
    // The cases cover upper-case spelling, a percent-encoded space that has to be decoded, an
    // unknown target and a web address; the last two open nothing.
    const Case cases[] = {
        {"VESKELTODO://HOME", u""_s},
        {"quillmere://list/work%20list", u"work list"_s},
        {"quillmere://settings", std::nullopt},
        {"https://example.com/list/abc", std::nullopt},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.link);
        links->send(QUrl(QString::fromLatin1(k.link)));
        EXPECT_EQ(root->openListId(), k.listId);
        // Clears the request between cases, or a link that opens nothing would seem to have opened
        // the previous one's list.
        root->takeOpenListId();
    }
    // A WeChat callback that nobody waits for is kept for the sign-in that completes it.
    weChat->setPreferenceStore(prefs);
    links->send(QUrl(u"quillmere://wechat?wechat_code=C&wechat_state=S"_s));
    EXPECT_FALSE(root->hasOpenListId());
}

TEST_F(RootFixture, ASecondStartHandsItsLinkToTheRunningInstance) {
    // The process id keeps test processes running side by side from reaching each other's socket.
    const QString name = u"quillmere-test-links-%1"_s.arg(QCoreApplication::applicationPid());
    auto channel = std::make_shared<LocalSocketAppLinks>(name, std::nullopt);
    ASSERT_TRUE(channel->listen());
    AppRootServices s = services();
    // The root listens to this channel in place of the fixture's links, so the link travels
    // through the real socket.
    s.appLinks = channel;
    root = std::make_unique<QuillmereAppState>(s);
    ASSERT_TRUE(waitUntil([&] { return root->backendsReadyOnce(); }));

    // Laid out like a command line, with the program's name first and the link after it.
    const QStringList secondStart{u"quillmere"_s, u"quillmere://list/xyz"_s};
    EXPECT_TRUE(
        LocalSocketAppLinks::handOverToRunningInstance(name, LocalSocketAppLinks::linkFromArguments(secondStart)));
    ASSERT_TRUE(waitUntil([&] { return root->hasOpenListId(); }));
    EXPECT_EQ(root->openListId(), u"xyz"_s);
    // Nobody listening: the start keeps its link.
    EXPECT_FALSE(LocalSocketAppLinks::handOverToRunningInstance(name + u"-none"_s, std::nullopt, 200));
}

// ---- the shell ----------------------------------------------------------------------------------------------------

TEST(RootShell, TextScaleMultipliesOnlyAScaleOtherThanOne) {
    // At a scale of 1 the system's 1.5 passes through as it is; at 1.2 the result is 1.5 * 1.2 =
    // 1.8.
    EXPECT_DOUBLE_EQ(QuillmereAppState::textScale(1.5, 1.0), 1.5);
    EXPECT_DOUBLE_EQ(QuillmereAppState::textScale(1.5, 1.2), 1.8);
}

// The screens' supervisor actions answer once, through the task they return; unknown todos and
// workers answer as refusals, a refused hand-over with the words to show.
TEST_F(RootFixture, SupervisorActionsAnswerUnknownIdsAsRefusalsThroughTheirTask) {
    start();
    QJSEngine js;
    js.globalObject().setProperty(u"answers"_s, js.newArray());
    const QJSValue keep = js.evaluate(u"(function (answer) { answers.push(answer) })"_s);
    ASSERT_TRUE(keep.isCallable());
    TobbinActions *actions = root->tobbinActions();
    ASSERT_TRUE(actions);
    // All seven are started without waiting, and the checks below read the answers by position, so
    // they rely on the answers arriving in the order of the calls.
    actions->stop(u"nobody"_s).then(keep);
    actions->interrupt(u"nobody"_s).then(keep);
    actions->steer(u"nobody"_s, u"note"_s).then(keep);
    actions->releaseTasks(u"w"_s).then(keep);
    actions->deleteWorker(u"w"_s).then(keep);
    actions->reassign(u"nobody"_s, u"w"_s).then(keep);
    actions->queue(u"nobody"_s, QString()).then(keep);
    const auto answer = [&](int i) { return js.globalObject().property(u"answers"_s).property(i); };
    ASSERT_TRUE(waitUntil([&] { return js.globalObject().property(u"answers"_s).property(u"length"_s).toInt() == 7; }));
    // `isBool` matters here: an undefined answer would also convert to false and pass for a
    // refusal.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(answer(i).isBool() && !answer(i).toBool()) << i;
    EXPECT_EQ(answer(3).property(u"released"_s).toInt(), 0);
    EXPECT_EQ(answer(3).property(u"failure"_s).toString(), QString());
    // Deleting an unknown worker leaves both texts empty, so the screen has nothing to report.
    EXPECT_EQ(answer(4).property(u"refusal"_s).toString(), QString());
    EXPECT_EQ(answer(4).property(u"failure"_s).toString(), QString());
    EXPECT_FALSE(answer(5).property(u"reassigned"_s).toBool());
    // The answer repeats the worker id it was asked about even though nothing was reassigned.
    EXPECT_EQ(answer(5).property(u"workerId"_s).toString(), u"w"_s);
    EXPECT_FALSE(answer(6).property(u"message"_s).toString().isEmpty());
    settle();
    EXPECT_EQ(js.globalObject().property(u"answers"_s).property(u"length"_s).toInt(), 7);  // each once
}
