#pragma once

#include "app/app_links.h"
#include "app/quillmere_app_state.h"
#include "app/fake_timers.h"
#include "application/state/lists_controller.h"
#include "application/state/account_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/platform/app_storefront_country.h"
#include "data/platform/device_preferred_languages.h"
#include "data/sync/pb_auth_storage.h"
#include "data/sync/pocketbase_client.h"
#include "data/sync/pocketbase_sync_gateway.h"
#include "data/sync/sync_engine.h"
#include "data/sync/wechat_sign_in_service.h"
#include "domain/sync/sync_record.h"
#include "features/todos/library/todo_library_page_model.h"
#include "platform/notifications/local_notifications.h"
#include "support/pocketbase_account_routes.h"
#include "support/pocketbase_emulator.h"
#include "support/test_support.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

// The server's sync row of that record; empty when it holds none.
inline QJsonObject serverSyncRow(const PocketBaseEmulator &server, const QString &recordId) {
    for (const QJsonObject &row : server.rows(PocketBaseSyncGateway::kCollection))
        if (row.value(QStringLiteral("record_id")).toString() == recordId) return row;
    return {};
}

class SilentNotifications final : public LocalNotifications {
public:
    QCoro::Task<> initialize(LocalNotificationSettings) override { co_return; }
    QCoro::Task<bool> requestPermissions() override { co_return true; }
    QCoro::Task<> zonedSchedule(NotificationRequest, ZonedTime) override { co_return; }
    QCoro::Task<> show(NotificationRequest) override { co_return; }
    QCoro::Task<> cancel(int) override { co_return; }
    // The user opens a notice with this payload.
    void tap(const QString &payload) const { activated(payload); }
    // A notice comes due that the desktop cannot show.
    void failToShow(const NotificationRequest &request) const {
        if (const auto handler = unshownHandler().lock(); handler && *handler) (*handler)(request);
    }
};

class EnglishDevice final : public DevicePreferredLanguages {
public:
    QCoro::Task<QStringList> read() const override { co_return QStringList{QStringLiteral("en-US")}; }
};

class NoStorefront final : public AppStorefrontCountry {
public:
    QCoro::Task<std::optional<QString>> readCode() const override { co_return std::nullopt; }
};

// Counts what the root asks of the dispatch loop.
class RecordingDispatch final : public SupervisorDispatchLoop {
public:
    void pollMailboxes() override { ++polls; }
    void watchInterrupts() override { ++watches; }
    void claimQueuedTasks() override { ++claims; }
    QCoro::Task<> notifyResultsFromSync(QList<Todo>, QHash<QString, Todo>) override {
        ++notices;
        co_return;
    }
    int polls = 0, watches = 0, claims = 0, notices = 0;
};

// A root of an English device on the emulator's server, with silent notifications.
inline AppRootServices emulatorRootServices(std::shared_ptr<PreferenceStore> prefs, const QString &archiveDir,
                                            const QString &url, std::shared_ptr<WeChatSignInService> weChat) {
    AppRootServices s;
    s.preferences = std::move(prefs);
    s.notifications = std::make_shared<SilentNotifications>();
    s.coldArchiveDirectory = archiveDir;
    s.backendConfig = [url](AccountRegion) { return SyncBackendConfig{QStringLiteral("pocketbase"), url, {}, {}, {}}; };
    s.preferredLanguages = std::make_shared<EnglishDevice>();
    s.storefront = std::make_shared<NoStorefront>();
    s.weChat = std::move(weChat);
    return s;
}

// Links handed in by the test.
class ScriptedLinks final : public AppLinkSource {
public:
    std::optional<QUrl> start;
    std::optional<QUrl> initialLink() override { return std::exchange(start, std::nullopt); }
    void send(const QUrl &url) { emit linkReceived(url); }
};

// A root on a real in-memory preference store, fake timers and a fixed clock, talking to the
// PocketBase emulator.
class RootFixture : public ::testing::Test {
protected:
    void SetUp() override {
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(credentials);
        emulator.start();
    }
    void TearDown() override {
        stop();
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(nullptr);
        // Held there past the test, a store on disk would end with the process, after the SQL
        // driver's own registry it closes its file through.
        TodoLibraryPageModel::setDefaultPreferences(nullptr);
    }

    AppRootServices services() {
        AppRootServices s = emulatorRootServices(prefs, dir.path(), emulator.url(), weChat);
        s.clock = clock;
        s.timers = timers;
        s.appLinks = links;
        silentNotices = std::static_pointer_cast<SilentNotifications>(s.notifications);
        return s;
    }

    void start(bool waitReady = true) {
        root = std::make_unique<QuillmereAppState>(services());
        root->setSupervisorDispatch(dispatch);
        QObject::connect(root.get(), &QuillmereAppState::syncPassEnded, [this] { ++passes; });
        if (waitReady) {
            // The stored todos too: arriving later, on a loaded machine, they would replace the
            // list a test has just put in, and rebuild the screens under its keys.
            ASSERT_TRUE(waitUntil(
                [&] { return root->backendsReadyOnce() && account()->authResolved() && root->todosRestored(); }));
            settle();
        }
    }
    // The root lives for the whole run: let what it started finish before it goes.
    void stop() {
        emulator.setInterceptor(nullptr);  // interceptors of a test capture its locals
        if (!root) return;
        waitUntil([&] { return !root->isSyncing(); }, 3000);
        root->dispose();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        root.reset();
    }
    // Lets started tasks reach their next real wait.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    SettingsController *settings() const { return root->settingsController(); }
    AccountController *account() const { return root->accountController(); }
    TobbinWorkersController *workers() const { return root->tobbinWorkersController(); }
    ListsController *lists() const { return root->listsController(); }
    TodoController *todos() const { return root->todoController(); }

    QString signIn() {
        if (userId.isEmpty())
            userId =
                emulator.addUser(QStringLiteral("ada@example.com"), QStringLiteral("password1"), QStringLiteral("Ada"));
        runTask(account()->signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("password1")));
        // A new signed-in period starts with one pass; tests count from after it.
        EXPECT_TRUE(waitUntil([&] { return root->firstSyncDone() && !root->isSyncing(); }));
        settle();
        passes = 0;
        return userId;
    }
    // Runs one pass now and waits for it and everything it started (a pass that carries a long
    // list may take longer than the default wait on a loaded machine).
    void syncNow(int timeoutMs = 30000) {
        const int before = passes;
        root->synchronizeNow();
        ASSERT_TRUE(waitUntil([&] { return passes > before && !root->isSyncing(); }, timeoutMs));
        settle();
    }

    // Another device of the same user, to put records on the server.
    struct OtherDevice {
        OtherDevice(PocketBaseEmulator &server, const QString &user) : userId(user) {
            auto client = std::make_shared<PocketBaseClient>(server.url());
            client->authStore().save(server.tokenFor(user), std::nullopt);
            engine = std::make_unique<SyncEngine>(store, std::make_shared<PocketBaseSyncGateway>(client));
        }
        void put(const QString &type, const QJsonObject &payload, const QString &id) {
            runTask(engine->queueUpsert(type, payload, id));
            runTask(engine->synchronize(userId));
        }
        void remove(const QString &id) {
            runTask(engine->queueDelete(id));
            runTask(engine->synchronize(userId));
        }
        QString userId;
        std::shared_ptr<SharedPreferencesSyncStore> store =
            SharedPreferencesSyncStore::create(PreferenceStore::inMemory());
        std::unique_ptr<SyncEngine> engine;
    };

    // The payload the server holds for that todo; empty when it holds none.
    QJsonObject serverTodo(const QString &id) const {
        const QJsonValue payload = serverSyncRow(emulator, id).value(QStringLiteral("payload"));
        return payload.isObject() ? payload.toObject() : QJsonDocument::fromJson(payload.toString().toUtf8()).object();
    }
    QStringList titles() const {
        QStringList out;
        for (const Todo &t : todos()->todos()) out.append(t.title);
        return out;
    }
    // The changes waiting to go up, each as "upsert:<id>" or "delete:<id>"; of one type ("todo")
    // when it is given.
    QStringList outbox(const QString &entityType = {}) const {
        QStringList out;
        for (const SyncOperation &op : runTask(root->syncStore()->readOutbox()))
            if (entityType.isEmpty() || op.record.entityType == entityType)
                out.append(syncOperationTypeName(op.type) + QStringLiteral(":") + op.record.recordId);
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    PocketBaseEmulator emulator;
    PocketBaseAccountRoutes routes{emulator};
    std::shared_ptr<PreferenceStore> prefs = PreferenceStore::inMemory();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<WeChatSignInService> weChat = std::make_shared<WeChatSignInService>(WeChatAuthConfig{
        QStringLiteral("wx0123"), QStringLiteral("open.weixin.qq.com"), QStringLiteral("quillmere.app")});
    std::shared_ptr<ScriptedLinks> links = std::make_shared<ScriptedLinks>();
    // The notices of the last root made from services(), to be tapped.
    std::shared_ptr<SilentNotifications> silentNotices;
    std::shared_ptr<RecordingDispatch> dispatch = std::make_shared<RecordingDispatch>();
    std::unique_ptr<QuillmereAppState> root;
    QString userId;
    int passes = 0;
};
