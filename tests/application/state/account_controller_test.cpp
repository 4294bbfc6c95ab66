/*
 * Tests an account controller end to end against an emulated PocketBase server, with in-memory
 * credentials and preferences and a fake clock. The fixture's start() builds the controller,
 * injects fixed region sources and a URL recorder, waits for loading and then clears the
 * notification counters. Tests run the controller's coroutines to the end with runTask, or hold a
 * task unfinished to look at the state midway. Outcomes are read from the controller's getters,
 * from preference keys and from the emulator's request log. The shared client and the credential
 * backend are static state, so SetUp and TearDown reset them around a test.
 */
#include "application/state/account_controller.h"
#include "application/state/settings_controller.h"
#include "core/url_launcher.h"
#include "data/local/preference_store.h"
#include "data/platform/app_storefront_country.h"
#include "data/platform/device_preferred_languages.h"
#include "data/sync/pb_auth_storage.h"
#include "data/sync/pocketbase_auth_errors.h"
#include "data/sync/pocketbase_client.h"
#include "data/sync/wechat_sign_in_service.h"
#include "support/pocketbase_account_routes.h"
#include "support/test_support.h"
#include "build_settings.h"

#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Keys = AccountController::Keys;

namespace {

// Answers with the list given at construction, so the region rule does not depend on the languages
// of the machine running the tests.
class FixedLanguages final : public DevicePreferredLanguages {
public:
    explicit FixedLanguages(QStringList codes) : m_codes(std::move(codes)) {}
    // Returns a copy, which leaves m_codes intact for a further read.
    QCoro::Task<QStringList> read() const override { co_return QStringList(m_codes); }

private:
    QStringList m_codes;
};

// Answers with a fixed store country; an empty optional stands for a store that reports none.
class FixedStorefront final : public AppStorefrontCountry {
public:
    explicit FixedStorefront(std::optional<QString> code) : m_code(std::move(code)) {}
    QCoro::Task<std::optional<QString>> readCode() const override { co_return std::optional<QString>(m_code); }

private:
    std::optional<QString> m_code;
};

// Keeps the URLs instead of opening a browser and reports success, so a test can take the state
// parameter from the sign-in URL and play the browser's part itself.
class RecordingLauncher final : public UrlLauncher {
public:
    bool openExternal(const QUrl &url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Asks the client class for the credential key of a server address, so a session planted by a test
// lies under the key that belongs to that server.
QString sessionKey(const char *address) { return PocketBaseClient::authStorageKeyForUrl(QString::fromUtf8(address)); }

class Account : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops the shared client before the backend is set, so nothing held from an earlier test
        // meets this test's credentials.
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(credentials);
        emulator.start();
    }
    void TearDown() override {
        // The controller must go first. Its signal handlers capture this and write to
        // authenticatingSeen, which is declared after c and would otherwise be destroyed before
        // it.
        c.reset();
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(nullptr);
    }

    // Builds the controller and returns once loading is done and, by default, the status check has
    // settled. ASSERT_TRUE leaves only this helper, so after a failed wait the calling test still
    // goes on, with counters that were not cleared.
    void start(QStringList languages = {u"en-US"_s}, std::optional<QString> storeCountry = std::nullopt,
               bool waitForStatus = true) {
        c = std::make_unique<AccountController>(store, clock);
        const QString url = emulator.url();
        // Both regions resolve to the emulator, so a region switch never leads a test to another
        // server. The URL is captured by value.
        c->setBackendConfigProvider([url](AccountRegion) {
            return SyncBackendConfig{u"pocketbase"_s, url, {}, {}, {}};
        });
        // Set before ready() is awaited, because the region that loading settles on has to follow
        // from these sources.
        c->setRegionSources(std::make_shared<FixedLanguages>(languages),
                            std::make_shared<FixedStorefront>(storeCountry));
        weChat->setUrlLauncher(launcher);
        c->setWeChatSignInService(weChat);
        QObject::connect(c.get(), &AccountController::accountRegionSwitched, [this] { ++regionCallbacks; });
        // Samples the busy flag at each notification. A test can then see that it rose and fell
        // within a single runTask call, where reading it afterwards shows only the end.
        QObject::connect(c.get(), &AccountController::changed, [this] {
            ++notifications;
            authenticatingSeen.append(c->isSyncAuthenticating());
        });
        runTask(c->ready().wait());
        if (waitForStatus) {
            ASSERT_TRUE(waitUntil([&] { return c->authResolved(); }));
        }
        // Notifications from loading do not count for the tests. regionCallbacks is left alone, so
        // a test that expects 0 or 1 switches also covers a switch announced while loading.
        notifications = 0;
        authenticatingSeen.clear();
    }

    // Returns the new user's id, which tests compare with syncUserId().
    QString addAda() { return emulator.addUser(u"ada@example.com"_s, u"password1"_s, u"Ada"_s); }

    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    PocketBaseEmulator emulator;
    // Declared after the emulator because it is constructed from it.
    PocketBaseAccountRoutes routes{emulator};
    std::shared_ptr<PreferenceStore> store = PreferenceStore::inMemory();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<WeChatSignInService> weChat = std::make_shared<WeChatSignInService>(
        WeChatAuthConfig{u"wx0123"_s, u"open.weixin.qq.com"_s, u"quillmere.app"_s});
    std::unique_ptr<AccountController> c;
    int notifications = 0;
    int regionCallbacks = 0;
    QList<bool> authenticatingSeen;
};

}  // namespace

// Pins the order in which the region is decided: a session on just one server, then a stored
// choice, then the device languages, then the store country, and international if none of them
// speaks for China. For example, a stored choice of china with a session only on the international
// server gives international, and the stored text is rewritten to match. A region guessed from
// languages or store is not written back.
TEST_F(Account, RegionRuleTable) {
    struct Case {
        const char *what;
        std::optional<bool> chosen;
        std::optional<QString> stored;
        std::optional<AccountRegion> session;  // which server alone holds a session; none: neither
        bool bothSessions;
        QStringList languages;
        std::optional<QString> country;
        AccountRegion expected;
        // An empty optional means the key must still be missing after loading, as in the rows
        // decided by languages or store country.
        std::optional<QString> storedAfter;
    };
    const auto china = AccountRegion::china, intl = AccountRegion::international;
    const Case cases[] = {
        {"choice agrees with session", true, u"china"_s, china, false, {u"en"_s}, {}, china, u"china"_s},
        {"session beats choice", true, u"china"_s, intl, false, {u"zh-CN"_s}, {}, intl, u"international"_s},
        {"choice without session", true, u"china"_s, {}, false, {u"en"_s}, u"US"_s, china, u"china"_s},
        {"both sessions: choice", true, u"international"_s, {}, true, {u"zh"_s}, {}, intl, u"international"_s},
        {"session without choice", {}, {}, china, false, {u"en"_s}, u"US"_s, china, u"china"_s},
        {"languages over store", {}, {}, {}, false, {u"zh_Hans_CN"_s}, u"US"_s, china, {}},
        {"store when languages are not Chinese", {}, {}, {}, false, {u"en-GB"_s}, u"CHN"_s, china, {}},
        {"flag without text", true, u""_s, {}, false, {u"fr"_s}, u"cn"_s, china, u""_s},
        {"nothing", false, u"china"_s, {}, false, {u"en"_s}, {}, intl, u"china"_s},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Every row gets new stores, as loading the previous row may have written a region. The
        // backend has to be set again too, since replacing the fixture's pointer alone would leave
        // the old credential store registered.
        store = PreferenceStore::inMemory();
        credentials = std::make_shared<InMemoryCredentialStore>();
        PbAuthStorage::setBackend(credentials);
        // An unset optional leaves the key absent, which is a different starting point from a
        // stored false.
        if (k.chosen) store->setBool(Keys::accountRegionChosen, *k.chosen);
        if (k.stored) store->setString(Keys::accountRegion, *k.stored);
        // A token without a user record is enough to count as a session for the region rule. It is
        // filed under the built-in server addresses, not under the emulator's.
        const QString session = uR"({"token":"t","model":null})"_s;
        // An empty optional equals neither region, so a row with no session and bothSessions false
        // writes nothing.
        if (k.bothSessions || k.session == china)
            runTask(credentials->write(sessionKey(build_settings::kPocketBaseUrlChina), session));
        if (k.bothSessions || k.session == intl)
            runTask(credentials->write(sessionKey(build_settings::kPocketBaseUrlInternational), session));
        start(k.languages, k.country);
        EXPECT_EQ(c->accountRegion(), k.expected);
        EXPECT_EQ(store->getString(Keys::accountRegion), k.storedAfter);
        // The flag keeps its starting value in all rows: a session may correct the stored region
        // but does not turn it into a user's choice.
        EXPECT_EQ(store->getBool(Keys::accountRegionChosen), k.chosen);
        c.reset();
    }
}

// Loading ends and the status check settles also without a store (and so without a region to read).
TEST_F(Account, WithoutAPreferenceStoreTheStatusCheckStillSettles) {
    // Built by hand because start() passes the fixture's store. No region sources are set either,
    // so international is what remains.
    AccountController account(nullptr, clock);
    const QString url = emulator.url();
    account.setBackendConfigProvider([url](AccountRegion) {
        return SyncBackendConfig{u"pocketbase"_s, url, {}, {}, {}};
    });
    EXPECT_FALSE(account.authResolved());
    runTask(account.ready().wait());
    EXPECT_TRUE(waitUntil([&] { return account.authResolved(); }));
    EXPECT_EQ(account.accountRegion(), AccountRegion::international);
    EXPECT_FALSE(account.isSignedIn());
}

TEST_F(Account, PasswordSignInRefreshesProfileUnderTheBusyFlag) {
    const QString id = addAda();
    start();
    EXPECT_TRUE(c->authResolved());
    EXPECT_FALSE(c->isSignedIn());

    runTask(c->signInWithPassword(u"ada@example.com"_s, u"password1"_s));
    EXPECT_EQ(c->syncUserId(), id);
    EXPECT_EQ(c->syncUserEmail(), u"ada@example.com"_s);
    EXPECT_EQ(c->syncUserName(), u"Ada"_s);
    EXPECT_EQ(c->authProviders(), (SyncAuthProviders{.hasOwnEmail = true}));
    EXPECT_FALSE(c->isSyncAuthenticating());
    // start() emptied the list, so the first entry comes from the sign-in's first notification and
    // must already show the flag raised.
    EXPECT_EQ(authenticatingSeen.first(), true);
    EXPECT_EQ(authenticatingSeen.last(), false);
    EXPECT_EQ(store->getString(Keys::syncUserId), id);
    EXPECT_EQ(store->getString(Keys::syncUserName), u"Ada"_s);
    // Signing in also stores the region and marks it as chosen, although nobody called
    // setAccountRegion.
    EXPECT_EQ(store->getString(Keys::accountRegion), u"international"_s);
    EXPECT_EQ(store->getBool(Keys::accountRegionChosen), true);

    // Signed in: the region is fixed.
    c->setAccountRegion(AccountRegion::china);
    EXPECT_EQ(c->accountRegion(), AccountRegion::international);
    EXPECT_EQ(regionCallbacks, 0);

    runTask(c->signOutSync());
    EXPECT_FALSE(c->isSignedIn());
    EXPECT_FALSE(store->containsKey(Keys::syncUserId));
}

TEST_F(Account, FailuresResetTheBusyFlagAndKeepTheFields) {
    // The last argument leaves the address unverified, so the correct password is still refused.
    emulator.addUser(u"new@example.com"_s, u"password1"_s, {}, false);
    start();
    EXPECT_THROW(runTask(c->signInWithPassword(u"new@example.com"_s, u"password1"_s)),
                 PocketBaseEmailNotVerifiedException);
    EXPECT_FALSE(c->isSyncAuthenticating());
    EXPECT_FALSE(c->isSignedIn());
    EXPECT_EQ(appErrorOf([&] { runTask(c->signInWithPassword(u"bad"_s, u"x"_s)); }), AppErrorCode::authInvalidEmail);
    EXPECT_FALSE(c->isSyncAuthenticating());
    // Caught by hand to compare the exact message. FAIL() returns from the test, so it is reached
    // only if the request does not throw.
    try {
        runTask(c->requestEmailOtp(u"a@b.c"_s));
        FAIL();
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), u"当前同步后端不支持邮箱验证码登录。"_s);
    }
    EXPECT_EQ(appErrorOf([&] { runTask(c->deleteAccount()); }), AppErrorCode::notLoggedIn);
    EXPECT_EQ(appErrorOf([&] { runTask(c->updateSyncUserName(u"x"_s)); }), AppErrorCode::notLoggedIn);
    // The provider lookup, the account deletion and other custom routes share this path prefix.
    // None was called, so the refused sign-ins stopped before the lookup and the signed-out calls
    // were turned down locally.
    EXPECT_EQ(emulator.requestLog().filter(u"/api/quillmere/"_s).size(), 0);
}

TEST_F(Account, ProvidersFailureAndOfflineStatusCheckKeepTheUser) {
    const QString id = addAda();
    start();
    // A returned response replaces the emulator's own; nullopt lets the request through. Only the
    // provider lookup fails here, and the sign-in must succeed without it.
    emulator.setInterceptor([](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        if (r.path == u"/api/quillmere/auth/providers"_s) return PocketBaseEmulator::Response::error(500, u"down"_s);
        return std::nullopt;
    });
    runTask(c->signInWithPassword(u"ada@example.com"_s, u"password1"_s));
    EXPECT_EQ(c->syncUserId(), id);
    EXPECT_EQ(c->authProviders(), (SyncAuthProviders{.hasOwnEmail = true}));

    // The server fails the refresh: the stored session still counts.
    emulator.setInterceptor([](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        return PocketBaseEmulator::Response::error(503, u"maintenance"_s);
    });
    runTask(c->refreshSyncStatus());
    EXPECT_EQ(c->syncUserId(), id);

    // The server refuses the session: signed out, the profile keys go.
    emulator.setInterceptor([](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        return PocketBaseEmulator::Response::error(401, u"expired"_s);
    });
    runTask(c->refreshSyncStatus());
    EXPECT_FALSE(c->isSignedIn());
    EXPECT_FALSE(store->containsKey(Keys::syncUserId));
    // A refused session is a settled answer too, so the status stays resolved after the sign-out.
    EXPECT_TRUE(c->authResolved());
}

TEST_F(Account, SecondNameChangeAndDeletionWhileOneRunsAreIgnored) {
    const QString id = addAda();
    start();
    runTask(c->signInWithPassword(u"ada@example.com"_s, u"password1"_s));

    // A QCoro task starts running when called and returns at its first suspension. The flag is
    // therefore already set before the event loop turns, and the next call overlaps this one.
    auto first = c->updateSyncUserName(u"Ada L."_s);
    EXPECT_TRUE(c->isUpdatingSyncUserName());
    runTask(c->updateSyncUserName(u"Other"_s));  // returns at once
    runTask(std::move(first));
    EXPECT_FALSE(c->isUpdatingSyncUserName());
    EXPECT_EQ(c->syncUserName(), u"Ada L."_s);
    // The log has a single PATCH, so the ignored call sent nothing and its name was not queued for
    // later.
    EXPECT_EQ(emulator.requestLog().filter(u"PATCH"_s).size(), 1);

    auto deletion = c->deleteAccount();
    EXPECT_TRUE(c->isDeletingAccount());
    runTask(c->deleteAccount());
    runTask(std::move(deletion));
    EXPECT_FALSE(c->isDeletingAccount());
    EXPECT_FALSE(c->isSignedIn());
    EXPECT_FALSE(emulator.user(id));
    EXPECT_EQ(emulator.requestLog().filter(u"/api/quillmere/account/delete"_s).size(), 1);
}

TEST_F(Account, RegionChoiceAndRootSetters) {
    start();
    // The language nobody chose follows a region switch; a chosen one stays.
    SettingsController unchosen(store, clock), chosen(store, clock);
    // Both controllers load from the shared store before either one picks a language.
    for (SettingsController *settings : {&unchosen, &chosen}) {
        settings->followAccountRegion(c.get());
        runTask(settings->ready().wait());
    }
    // English is already the current language, yet setting it explicitly counts as a choice and
    // holds it through the switch below.
    chosen.setLanguage(AppLanguage::english);
    ASSERT_EQ(unchosen.language(), AppLanguage::english);

    c->setAccountRegion(AccountRegion::china);
    EXPECT_EQ(c->accountRegion(), AccountRegion::china);
    EXPECT_EQ(unchosen.language(), AppLanguage::simplifiedChinese);
    EXPECT_EQ(chosen.language(), AppLanguage::english);
    EXPECT_EQ(store->getString(Keys::accountRegion), u"china"_s);
    EXPECT_EQ(store->getBool(Keys::accountRegionChosen), true);
    EXPECT_EQ(regionCallbacks, 1);
    EXPECT_TRUE(c->showsWeChatSignIn());

    // Setters notify only on a change: the title and the first error make 2, and the repeated
    // error adds none. Clearing the error also clears the rejected title with one notification,
    // making 3, and the repeated full-sync flag adds just one more, making 4.
    notifications = 0;
    c->setLastRejectedRecordTitle(u"Todo"_s);
    c->setLastSyncError(u"storageQuotaExceeded"_s);
    c->setLastSyncError(u"storageQuotaExceeded"_s);
    EXPECT_EQ(notifications, 2);
    c->setLastSyncError(std::nullopt);
    EXPECT_FALSE(c->lastRejectedRecordTitle());
    EXPECT_EQ(notifications, 3);
    c->setFullSyncing(true);
    c->setFullSyncing(true);
    EXPECT_EQ(notifications, 4);
}

TEST_F(Account, WeChatSignInOpensTheBrowserAndExchangesTheCode) {
    const QString id = addAda();
    // Lets the emulated server exchange this code for Ada's account.
    routes.addWeChatCode(u"wxcode"_s, id);
    start();
    // The en-US device starts in the international region, where WeChat sign-in is refused.
    EXPECT_EQ(appErrorOf([&] { runTask(c->signInWithWeChat()); }), AppErrorCode::authWechatUnavailable);
    c->setAccountRegion(AccountRegion::china);

    bool finished = false;
    // The lambda needs a name: its captures live in the closure object, which must outlast the
    // suspended coroutine.
    auto signIn = [&]() -> QCoro::Task<> {
        co_await c->signInWithWeChat();
        finished = true;
    };
    auto task = signIn();
    ASSERT_EQ(launcher->opened.size(), 1);
    EXPECT_FALSE(c->isSyncAuthenticating());  // the browser wait is outside the busy flag
    // The callback has to carry the state of this very request, so it is read back from the opened
    // URL.
    const QString state = QUrlQuery(launcher->opened.first()).queryItemValue(u"state"_s);
    weChat->completeDesktopCallback(QUrl(u"quillmere://wechat?wechat_code=wxcode&wechat_state="_s + state));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(c->syncUserId(), id);
    EXPECT_TRUE(c->authProviders().wechat);
}

TEST_F(Account, KeptWeChatCallbackIsDroppedOutsideChina) {
    start();
    // Makes the wait for the browser give up almost at once, so the callback below arrives with
    // nobody waiting for it.
    weChat->setTimeout(std::chrono::milliseconds(1));
    c->setAccountRegion(AccountRegion::china);
    // Swallows the timeout error, since the test is about what happens to the callback afterwards.
    auto started = [&]() -> QCoro::Task<> {
        try {
            co_await c->signInWithWeChat();
        } catch (...) {
        }
    };
    runTask(started());  // times out
    const QString state = QUrlQuery(launcher->opened.first()).queryItemValue(u"state"_s);
    // A late callback with the right state is still accepted and kept for a later pick-up.
    EXPECT_TRUE(weChat->completeDesktopCallback(QUrl(u"quillmere://wechat?wechat_code=late&wechat_state="_s + state)));
    c->setAccountRegion(AccountRegion::international);
    // Outside China the kept callback does not complete a sign-in, and it is gone afterwards, so
    // returning to China could not revive it.
    EXPECT_FALSE(runTask(c->completeWeChatWebRedirectIfPresent()));
    EXPECT_FALSE(weChat->takePendingCallback());
}

TEST_F(Account, StoredSessionSignsInAtTheNextStart) {
    const QString id = addAda();
    start();
    runTask(c->signInWithPassword(u"ada@example.com"_s, u"password1"_s));
    c.reset();
    PocketBaseClient::resetShared();  // as at the next start: the session comes back from the credential store

    // start() is not used, and no region sources are set: the first sign-in already stored the
    // region as chosen. The URL must be the same as before, because the session is stored by
    // server address.
    c = std::make_unique<AccountController>(store, clock);
    const QString url = emulator.url();
    c->setBackendConfigProvider([url](AccountRegion) { return SyncBackendConfig{u"pocketbase"_s, url, {}, {}, {}}; });
    c->setWeChatSignInService(weChat);
    runTask(c->ready().wait());
    ASSERT_TRUE(waitUntil([&] { return c->authResolved(); }));
    EXPECT_EQ(c->syncUserId(), id);
    EXPECT_EQ(c->syncUserName(), u"Ada"_s);
    EXPECT_FALSE(c->lastErrorKey());
}
