#pragma once

#include "application/supervisor/tobbin_dispatch.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/local/tobbin_local_execution_store.h"
#include "data/sync/sync_engine.h"
#include "l10n/app_localizations.h"
#include "platform/desktop_execution/tobbin_mailbox_protocol.h"
#include "platform/desktop_execution/tobbin_worker_service.h"
#include "platform/device_identity/device_identity.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// The preference-backed sync store, whose record writes can be made to fail.
class FailingSyncStore final : public LocalSyncStore {
public:
    FailingSyncStore(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<Clock> clock)
        : m_inner(std::make_shared<SharedPreferencesSyncStore>(std::move(prefs), std::move(clock))) {}
    // Goes down by one with each updateRecords call: at 1 the first call passes and the second
    // throws. It then stays at 0, so calls keep failing until a test sets it again.
    int failAfterWrites = -1;  // negative: never

    QCoro::Task<QList<SyncOperation>> readOutbox() override { return m_inner->readOutbox(); }
    QCoro::Task<> saveOutbox(QList<SyncOperation> operations) override {
        return m_inner->saveOutbox(std::move(operations));
    }
    QCoro::Task<> updateOutbox(OutboxEdit edit) override { return m_inner->updateOutbox(std::move(edit)); }
    QCoro::Task<QList<SyncRecord>> readRecords() override { return m_inner->readRecords(); }
    QCoro::Task<> saveRecord(SyncRecord record) override { return m_inner->saveRecord(std::move(record)); }
    // The only call that can fail; saveRecord and the outbox writes pass through even at 0. As
    // this is a plain function and no coroutine, it throws at the call itself, before the inner
    // store is touched, so a failed edit leaves the records as they were.
    QCoro::Task<> updateRecords(RecordsEdit edit) override {
        if (failAfterWrites == 0) throw StateError("disk full");
        if (failAfterWrites > 0) --failAfterWrites;
        return m_inner->updateRecords(std::move(edit));
    }
    QCoro::Task<std::optional<Instant>> readCursor() override { return m_inner->readCursor(); }
    QCoro::Task<> saveCursor(Instant cursor) override { return m_inner->saveCursor(cursor); }
    QCoro::Task<> replaceSnapshot(std::optional<Instant> cursor, QList<SyncOperation> outbox,
                                  QList<SyncRecord> records) override {
        return m_inner->replaceSnapshot(cursor, std::move(outbox), std::move(records));
    }
    QCoro::Task<bool> takeRequeueRequest() override { return m_inner->takeRequeueRequest(); }

private:
    std::shared_ptr<SharedPreferencesSyncStore> m_inner;
};

// Drops what is pushed and answers a pull with a default-built result, which is enough to
// construct the engine.
class NullGateway final : public SyncGateway {
public:
    QCoro::Task<> push(QList<SyncOperation>, QString) override { co_return; }
    QCoro::Task<SyncPullResult> pull(std::optional<Instant>, QString, std::optional<QString>) override {
        co_return SyncPullResult{};
    }
};

// The root's side, reduced to counters and switches.
class FakeDispatchHost : public TobbinDispatchHost {
public:
    bool signedIn = true;
    bool syncRunning = false;
    int syncs = 0;
    // A subset of syncs: a call that asks for raised errors counts in both.
    int raisingSyncs = 0;
    int debouncedSyncs = 0;
    int persists = 0;
    bool refreshAllowed = true;
    bool applyingRemote = false;
    QStringList tips;
    // Borrowed, not owned. Null until SetUp points it at the fixture's engine; a test sets it back
    // to null to act as a host without sync.
    SyncEngine *engine = nullptr;
    TobbinClaimGateway *gateway = nullptr;
    // Chinese unless a test changes it, hence the Chinese texts most hand-overs are compared with.
    const AppLocalizations *l10n = &AppLocalizations::forLanguageCode(QStringLiteral("zh"));

    std::function<void()> onSync;  // what a pass brings in from the server

    // The engine is not run here, so outbox entries stay where a test can read them. A test that
    // needs a pull to change something does it in onSync, which runs before the task ends.
    QCoro::Task<> synchronizeNow(bool raiseErrors) override {
        ++syncs;
        if (raiseErrors) ++raisingSyncs;
        if (onSync) onSync();
        co_return;
    }
    bool isSyncRunning() const override { return syncRunning; }
    // Answers at once instead of waiting: true when no pass is running, false for as long as a
    // test keeps syncRunning set.
    QCoro::Task<bool> waitForRunningPass() override { co_return !syncRunning; }
    void scheduleDebouncedSync() override { ++debouncedSyncs; }
    QCoro::Task<> persistTodos() override {
        ++persists;
        co_return;
    }
    const AppLocalizations &currentL10n() const override { return *l10n; }
    bool tryAcquireManualRefresh() override { return refreshAllowed; }
    bool canUseSync() const override { return signedIn; }
    SyncEngine *syncEngine() const override { return engine; }
    TobbinClaimGateway *claimGateway() const override { return gateway; }
    std::function<void(bool)> onApplying;  // what happens while a pass applies its changes
    // The flag is set before the callback runs, so the callback sees the new state. It is called
    // at both ends of a pass, with true and then false.
    void setApplyingRemote(bool applying) override {
        applyingRemote = applying;
        if (onApplying) onApplying(applying);
    }
    void showCompletionTip(const QString &text) override { tips.append(text); }
};

// Real controllers, a real workspace folder, an in-memory preference store, a fixed clock.
class DispatchFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    // Must stay above syncStore, executionStore and identity: members are built in declaration
    // order, and those three are built from it.
    std::shared_ptr<PreferenceStore> prefs = PreferenceStore::inMemory();
    std::shared_ptr<FailingSyncStore> syncStore = std::make_shared<FailingSyncStore>(prefs, clock);
    // Built on the failing store, so a record write the engine makes through updateRecords is
    // subject to failAfterWrites.
    SyncEngine engine{syncStore, std::make_shared<NullGateway>(), clock};
    SettingsController settings{PreferenceStore::inMemory(), clock};
    TobbinWorkersController workers{PreferenceStore::inMemory(), clock};
    ListsController lists{PreferenceStore::inMemory(), clock};
    TodoController todos{clock};
    TobbinWorkerService service{clock};
    TobbinLocalExecutionStore executionStore{prefs, clock};
    DeviceIdentity identity{prefs, clock};
    FakeDispatchHost host;
    // Declared last so that it is destroyed first: it was given pointers to members above.
    std::unique_ptr<TobbinDispatch> dispatch;

    // Waits for the settings to be ready before the dispatch is built on them. A fixture that
    // overrides this has to call it first, as dispatch is null until then.
    void SetUp() override {
        runTask(settings.ready().wait());
        host.engine = &engine;
        dispatch =
            std::make_unique<TobbinDispatch>(host, TobbinDispatchParts{&todos, &settings, &workers, &lists, &service,
                                                                       &executionStore, &identity, nullptr, clock});
    }

    QString workspace(const QString &name) const { return dir.path() + "/" + name; }
    QString mailbox(const QString &name) const { return workspace(name) + "/.tobbin"; }

    // A worker; local when it has a workspace, online when `online`.
    TobbinWorker addWorker(const QString &name, const std::optional<QString> &workspaceName, bool online = true,
                           TobbinAgentProvider agent = TobbinAgentProvider::cursorAgent) {
        // Moves the clock so that two workers added in a row do not share an instant.
        clock->advanceMicros(1);
        std::optional<QString> path;
        if (workspaceName) {
            path = workspace(*workspaceName);
            QDir().mkpath(*path);
        }
        EXPECT_TRUE(workers.upsertTobbinWorker({.agentProvider = agent, .name = name, .workspacePath = path}));
        const TobbinWorker w = workers.tobbinWorkers().last();
        // Makes the worker available through the controller alone. No heartbeat file is written,
        // so a test whose code reads the mailbox needs beat() as well.
        if (online) workers.updateTobbinWorkerSnapshot(w.id, TobbinMailboxSnapshot{clock->nowUtc(), {}, {}});
        return w;
    }

    Todo addTodo(const QString &id, const std::function<void(Todo &)> &edit = {}) {
        Todo t;
        t.id = id;
        t.title = "Task " + id;
        t.categoryId = "todo_cat_work";
        t.isTobbinTask = true;
        t.createdAt = clock->now();
        t.updatedAt = clock->now();
        if (edit) edit(t);
        QList<Todo> all = todos.todos().toList();
        all.removeIf([&](const Todo &other) { return other.id == id; });
        all.append(t);
        todos.restore(all);
        return t;
    }
    Todo get(const QString &id) const { return todos.todoById(id).value(); }

    static void write(const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed assertion here leaves only this helper; the test itself goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A missing file reads as an empty string, the same as an empty file; exists() tells them
    // apart.
    static QString read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static bool exists(const QString &path) { return QFileInfo::exists(path); }
    // The worker's heartbeat stamped `ageSeconds` ago.
    void beat(const TobbinWorker &w, const QString &workspaceName, std::int64_t ageSeconds) {
        // The age is in the file's text, not in its modification time: with the clock at 09:00:00,
        // an age of 300 writes 08:55:00.
        write(mailbox(workspaceName) + "/" + TobbinWorkerService::workerHeartbeatFileName(w.id),
              clock->nowUtc().addSeconds(-ageSeconds).toIsoString().toLatin1());
    }
    // Takes the path of a mailbox, not a workspace name as beat() does, so it can also fill a
    // session's mailbox. Without a worker id the file has no worker_id entry at all.
    static void task(const QString &mailboxPath, const QString &folder, const QString &taskId,
                     const std::optional<QString> &workerId = std::nullopt) {
        QList<std::pair<QString, QString>> entries{{"version", "1"}, {"task_id", taskId}, {"title", "T" + taskId}};
        if (workerId) entries.append({"worker_id", *workerId});
        write(mailboxPath + "/" + folder + "/" + taskId + ".task", TobbinMailboxProtocol::encodeMap(entries).toUtf8());
    }
    QHash<QString, QString> taskFile(const QString &path) const { return TobbinMailboxProtocol::decodeMap(read(path)); }

    QStringList outboxRecords() {
        QStringList out;
        for (const SyncOperation &op : runTask(syncStore->readOutbox())) out.append(op.record.key());
        return out;
    }
};
