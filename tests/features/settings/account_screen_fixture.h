/*
 * Sets up an account controller and a settings controller over a PocketBase emulator, with every
 * outside source replaced by a fixed or recording one, for tests of the account screens. SetUp
 * installs the process-wide parts first (language, shared clients, credential store, default
 * clock), then starts the emulator, builds the controllers and waits until the session state is
 * known. TearDown undoes this, so nothing leaks into later tests. Signing in is left to each test,
 * through addAda() and then signInAda().
 */
#pragma once

#include "application/state/account_controller.h"
#include "application/state/settings_controller.h"
#include "core/clock.h"
#include "core/url_launcher.h"
#include "data/local/preference_store.h"
#include "data/platform/app_storefront_country.h"
#include "data/platform/device_preferred_languages.h"
#include "data/sync/pb_auth_storage.h"
#include "data/sync/pocketbase_client.h"
#include "data/sync/wechat_sign_in_service.h"
#include "features/settings/otp_cooldown_ticker.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/pocketbase_account_routes.h"
#include "support/test_support.h"

#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

// An account controller signed in (or not) against the PocketBase emulator with the account
// routes, and the settings controller following it, in English, with a fake clock for the resend
// cooldowns and a WeChat sign-in whose browser is a recorder.
class AccountScreenFixture : public ::testing::Test {
protected:
    // Together with NoStorefront this gives the region choice the same input on every machine:
    // en-US as the device language and no store country.
    class FixedLanguages final : public DevicePreferredLanguages {
    public:
        QCoro::Task<QStringList> read() const override { co_return QStringList{QStringLiteral("en-US")}; }
    };
    class NoStorefront final : public AppStorefrontCountry {
    public:
        QCoro::Task<std::optional<QString>> readCode() const override { co_return std::optional<QString>(); }
    };
    class RecordingLauncher final : public UrlLauncher {
    public:
        bool openExternal(const QUrl &url) override {
            opened.append(url);
            // Tells the caller that the browser opened, so the sign-in goes on while the test
            // reads the address from `opened`.
            return true;
        }
        QList<QUrl> opened;
    };

    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        PocketBaseClient::resetShared();
        // The store and the cleared clients must be in place before the account controller exists,
        // or it could pick up a session from an earlier test.
        PbAuthStorage::setBackend(credentials);
        // The resend countdown then runs on the clock the test moves by hand, the same one the
        // controllers get.
        OtpCooldownTicker::setDefaultClock(clock);
        emulator.start();
        emulator.setRequireVerifiedEmail(true);
        account = std::make_unique<AccountController>(store, clock);
        settings = std::make_unique<SettingsController>(store, clock);
        settings->followAccountRegion(account.get());
        const QString url = emulator.url();
        // The address is copied into the lambda, which the controller keeps after SetUp has
        // returned. Both regions get the same emulator.
        account->setBackendConfigProvider([url](AccountRegion) {
            return SyncBackendConfig{QStringLiteral("pocketbase"), url, {}, {}, {}};
        });
        account->setRegionSources(std::make_shared<FixedLanguages>(), std::make_shared<NoStorefront>());
        weChat->setUrlLauncher(launcher);
        account->setWeChatSignInService(weChat);
        runTask(settings->ready().wait());
        // A failure here ends only this function, so a derived SetUp has to check
        // HasFatalFailure() before it goes on.
        ASSERT_TRUE(waitUntil([&] { return account->authResolved(); }));
    }
    void TearDown() override {
        // Settings go first because they follow the account controller by a plain pointer.
        settings.reset();
        account.reset();
        PocketBaseClient::resetShared();
        // These settings are static and would otherwise outlive the fixture with its store and
        // clock.
        PbAuthStorage::setBackend(nullptr);
        OtpCooldownTicker::setDefaultClock(nullptr);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // Returns the new user's id, which tests pass on to change the user's fields on the emulator.
    QString addAda(bool verified = true) {
        return emulator.addUser(QStringLiteral("ada@example.com"), QStringLiteral("password1"), QStringLiteral("Ada"),
                                verified);
    }
    void signInAda() {
        runTask(account->signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("password1")));
    }
    // Stands in for reading the mail: the last code sent to the address, or an empty string if
    // there was none.
    QString codeFor(const QString &email) {
        const auto otp = emulator.lastOtp(email);
        return otp ? otp->code : QString();
    }
    // The state of the WeChat sign-in the browser was last sent to.
    QString lastWeChatState() const {
        // At least one address must have been opened before, as constLast() needs a list that is
        // not empty.
        return QUrlQuery(launcher->opened.constLast()).queryItemValue(QStringLiteral("state"));
    }
    // The text the English page should show for the code, with the support address filled in as
    // empty.
    static QString english(AppErrorCode code) {
        return AppLocalizations::english().text(appErrorCodeName(code), {{QStringLiteral("supportEmail"), {}}});
    }

    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    PocketBaseEmulator emulator;
    // Holds on to the emulator, so it must stay declared after it.
    PocketBaseAccountRoutes routes{emulator};
    std::shared_ptr<PreferenceStore> store = PreferenceStore::inMemory();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<WeChatSignInService> weChat = std::make_shared<WeChatSignInService>(WeChatAuthConfig{
        QStringLiteral("wx0123"), QStringLiteral("open.weixin.qq.com"), QStringLiteral("quillmere.app")});
    // Built in SetUp and not here, since the credential store and default clock have to be
    // installed first.
    std::unique_ptr<AccountController> account;
    std::unique_ptr<SettingsController> settings;
};
