#pragma once

#include "application/state/ready_signal.h"
#include "core/account_region.h"
#include "core/clock.h"
#include "data/sync/sync_backend_config.h"
#include "domain/session/sync_user_profile.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class AppStorefrontCountry;
class CloudBaseAuthService;
class DevicePreferredLanguages;
class PocketBaseAuthService;
class PreferenceStore;
class WeChatSignInService;

// The sync account: the region, sign-in and sign-out, the signed-in user's profile and the state
// of the sync passes the root runs. One instance for the whole run.
//
// Loading starts right after construction (on the next turn of the event loop): it resolves the
// region (the stored choice, the server holding a stored session, or the device's languages and
// store country) and ends with `ready()`; the check of a stored sign-in follows and settles
// `authResolved`. Every change ends with `changed()`; each property also has its own
// signal, which is what the root and the screens follow.
//
// Sign-in and account operations raise their failures. The start-up status check does not: it
// leaves a message in lastErrorKey() and notifies.
class AccountController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(QString lastErrorKey READ lastErrorKeyText NOTIFY lastErrorKeyChanged)
    Q_PROPERTY(QString accountRegion READ accountRegionText NOTIFY accountRegionChanged)
    Q_PROPERTY(QString syncUserId READ syncUserIdText NOTIFY syncUserIdChanged)
    Q_PROPERTY(QString syncUserEmail READ syncUserEmailText NOTIFY syncUserEmailChanged)
    Q_PROPERTY(QString syncUserName READ syncUserNameText NOTIFY syncUserNameChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(bool isSyncAuthenticating READ isSyncAuthenticating NOTIFY isSyncAuthenticatingChanged)
    Q_PROPERTY(bool isUpdatingSyncUserName READ isUpdatingSyncUserName NOTIFY isUpdatingSyncUserNameChanged)
    Q_PROPERTY(bool isDeletingAccount READ isDeletingAccount NOTIFY isDeletingAccountChanged)
    Q_PROPERTY(bool isFullSyncing READ isFullSyncing NOTIFY isFullSyncingChanged)
    Q_PROPERTY(bool isInitialSyncing READ isInitialSyncing NOTIFY isInitialSyncingChanged)
    Q_PROPERTY(bool authResolved READ authResolved NOTIFY authResolvedChanged)
    Q_PROPERTY(QString lastSyncError READ lastSyncErrorText NOTIFY lastSyncErrorChanged)
    Q_PROPERTY(QString lastRejectedRecordTitle READ lastRejectedRecordTitleText NOTIFY lastRejectedRecordTitleChanged)
    Q_PROPERTY(bool syncConfigured READ syncConfigured NOTIFY syncConfiguredChanged)
    Q_PROPERTY(bool usesPasswordAuth READ usesPasswordAuth NOTIFY usesPasswordAuthChanged)
    Q_PROPERTY(bool usesEmailOtpAuth READ usesEmailOtpAuth CONSTANT)
    Q_PROPERTY(bool showsAppleSignIn READ showsAppleSignIn CONSTANT)
    Q_PROPERTY(bool showsGoogleSignIn READ showsGoogleSignIn CONSTANT)
    Q_PROPERTY(bool showsWeChatSignIn READ showsWeChatSignIn NOTIFY showsWeChatSignInChanged)

public:
    struct Keys {
        static const QString accountRegion, accountRegionChosen, syncUserId, syncUserEmail, syncUserName;
    };

    // The store may be null: nothing is then remembered between runs.
    explicit AccountController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock = Clock::system(),
                               QObject *parent = nullptr);
    ~AccountController() override;

    // Completes once the region is resolved, successfully or not.
    ReadySignal &ready() { return *m_ready; }
    bool isReady() const { return m_ready->isSet(); }

    // ---- services (set before loading starts) --------------------------------------------------------
    // Where each region's backend is (tests point it at a local server).
    void setBackendConfigProvider(std::function<SyncBackendConfig(AccountRegion)> provider);
    // What decides the default region when nobody chose one.
    void setRegionSources(std::shared_ptr<DevicePreferredLanguages> languages,
                          std::shared_ptr<AppStorefrontCountry> storefront);
    // The WeChat sign-in service; the run's shared one unless set.
    void setWeChatSignInService(std::shared_ptr<WeChatSignInService> service);

    // ---- region and user -------------------------------------------------------------------------------
    AccountRegion accountRegion() const { return m_accountRegion; }
    QString accountRegionText() const { return accountRegionName(m_accountRegion); }
    // Signed in exactly when set.
    const std::optional<QString> &syncUserId() const { return m_syncUserId; }
    const std::optional<QString> &syncUserEmail() const { return m_syncUserEmail; }
    const std::optional<QString> &syncUserName() const { return m_syncUserName; }
    QString syncUserIdText() const { return m_syncUserId.value_or(QString()); }
    QString syncUserEmailText() const { return m_syncUserEmail.value_or(QString()); }
    QString syncUserNameText() const { return m_syncUserName.value_or(QString()); }
    bool isSignedIn() const { return m_syncUserId.has_value(); }
    const SyncAuthProviders &authProviders() const { return m_authProviders; }
    bool isSyncAuthenticating() const { return m_isSyncAuthenticating; }
    bool isUpdatingSyncUserName() const { return m_isUpdatingSyncUserName; }
    bool isDeletingAccount() const { return m_isDeletingAccount; }
    bool isFullSyncing() const { return m_isFullSyncing; }
    bool isInitialSyncing() const { return m_isInitialSyncing; }
    // Settled once the start-up check of a stored sign-in has finished.
    bool authResolved() const { return m_authResolved; }
    const std::optional<QString> &lastSyncError() const { return m_lastSyncError; }
    const std::optional<QString> &lastRejectedRecordTitle() const { return m_lastRejectedRecordTitle; }
    QString lastSyncErrorText() const { return m_lastSyncError.value_or(QString()); }
    QString lastRejectedRecordTitleText() const { return m_lastRejectedRecordTitle.value_or(QString()); }

    SyncBackendConfig syncBackend() const;
    bool syncConfigured() const;
    bool usesPasswordAuth() const;
    bool usesEmailOtpAuth() const { return false; }
    bool showsAppleSignIn() const { return false; }
    bool showsGoogleSignIn() const { return false; }
    bool showsWeChatSignIn() const;

    // The message of the last failed status check; none after a successful one.
    const std::optional<QString> &lastErrorKey() const { return m_lastErrorKey; }
    QString lastErrorKeyText() const { return m_lastErrorKey.value_or(QString()); }

    // The sign-in status check; never raises, settles authResolved.
    QCoro::Task<> refreshSyncStatus();
    // Changes the region while nobody is signed in.
    void setAccountRegion(AccountRegion region);
    Q_INVOKABLE void setAccountRegionName(const QString &name) { setAccountRegion(accountRegionFromStorage(name)); }

    // ---- sign-in: failures are raised (AppError, shown through its localised text, or StateError) --------
    QCoro::Task<> signInWithPassword(QString email, QString password);
    QCoro::Task<QString> registerWithPassword(QString email, QString name, QString password);  // the code id
    QCoro::Task<QString> requestPocketBaseEmailOtp(QString email);                             // the code id
    QCoro::Task<> confirmPocketBaseEmailOtp(QString code, QString otpId);
    QCoro::Task<> resetPocketBasePassword(QString code, QString email, QString otpId, QString password,
                                          QString passwordConfirm);
    QCoro::Task<> requestEmailOtp(QString email);
    QCoro::Task<> verifyEmailOtp(QString code);
    QCoro::Task<> signInWithWeChat();
    // Completes a WeChat sign-in whose callback arrived while nobody waited; true when it did.
    QCoro::Task<bool> completeWeChatWebRedirectIfPresent();
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signInWithApple();

    // ---- account -------------------------------------------------------------------------------------------
    QCoro::Task<> requestBindEmail(QString email);
    QCoro::Task<> confirmBindEmail(QString code, QString email, QString password, QString passwordConfirm);
    QCoro::Task<> unlinkWeChat();
    // A second call while one runs returns at once.
    QCoro::Task<> updateSyncUserName(QString name);
    QCoro::Task<> deleteAccount();
    QCoro::Task<> signOutSync();

    // ---- what the root reports of each sync pass; each notifies only on a change ------------------------
    void setLastSyncError(const std::optional<QString> &error);
    void setLastRejectedRecordTitle(const std::optional<QString> &title);
    void setFullSyncing(bool value);
    void setInitialSyncing(bool value);
    void setSyncAuthenticating(bool value);

signals:
    // Any change at all, after the signals of what moved; the root and the screens follow those.
    void changed();
    void readyChanged();
    void lastErrorKeyChanged();
    void accountRegionChanged();
    void syncUserIdChanged();
    void syncUserEmailChanged();
    void syncUserNameChanged();
    void isSignedInChanged();
    void isSyncAuthenticatingChanged();
    void isUpdatingSyncUserNameChanged();
    void isDeletingAccountChanged();
    void isFullSyncingChanged();
    void isInitialSyncingChanged();
    void authResolvedChanged();
    void lastSyncErrorChanged();
    void lastRejectedRecordTitleChanged();
    void syncConfiguredChanged();
    void usesPasswordAuthChanged();
    void showsWeChatSignInChanged();
    void authProvidersChanged();
    // A region the user switched to, for the root (and the language nobody chose) to follow.
    void accountRegionSwitched();

private:
    // Loading.
    QCoro::Task<> load();
    QCoro::Task<AccountRegion> resolveAccountRegion(PreferenceStore &store);
    void refreshWeChatAvailability();
    void finishAuthResolution();
    // Holding.
    void emitBackendDependents();
    void holdAccountRegion(AccountRegion region);
    void holdSyncUser(const std::optional<QString> &id, const std::optional<QString> &email,
                      const std::optional<QString> &name);
    void holdAuthProviders(const SyncAuthProviders &providers);
    // Account.
    PocketBaseAuthService &pocketAuth();
    WeChatSignInService &weChatAuth();
    QCoro::Task<> refreshSyncUserProfile();
    void rememberAccountRegion();
    void clearSyncSessionLocally();
    void clearProfileFields();
    void removeProfileKeys();
    void requireSyncConfigured(const char *refusal) const;
    QCoro::Task<> completeWeChatCredential(QString code);
    QCoro::Task<> runAuthenticating(std::function<QCoro::Task<>()> operation);

    // Sets a member behind a QML property, signalling only a move.
    template <typename T>
    void change(T &member, T value, void (AccountController::*signal)()) {
        if (member == value) return;
        member = std::move(value);
        emit(this->*signal)();
    }
    void save(const std::function<void(PreferenceStore &)> &action);
    void setLastErrorKey(std::optional<QString> key) {
        change(m_lastErrorKey, std::move(key), &AccountController::lastErrorKeyChanged);
    }

    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<Clock> m_clock;
    ReadySignal *m_ready;
    bool m_regionSetBeforeLoaded = false;
    std::optional<QString> m_lastErrorKey;

    AccountRegion m_accountRegion = AccountRegion::international;
    std::optional<QString> m_syncUserId;
    std::optional<QString> m_syncUserEmail;
    std::optional<QString> m_syncUserName;
    SyncAuthProviders m_authProviders;
    bool m_isSyncAuthenticating = false;
    bool m_isUpdatingSyncUserName = false;
    bool m_isDeletingAccount = false;
    bool m_isFullSyncing = false;
    bool m_isInitialSyncing = false;
    bool m_authResolved = false;
    std::optional<QString> m_lastSyncError;
    std::optional<QString> m_lastRejectedRecordTitle;
    std::function<SyncBackendConfig(AccountRegion)> m_backendConfigProvider;
    std::shared_ptr<DevicePreferredLanguages> m_deviceLanguages;
    std::shared_ptr<AppStorefrontCountry> m_storefront;
    std::shared_ptr<PocketBaseAuthService> m_pocketAuth;
    std::shared_ptr<CloudBaseAuthService> m_cloudAuth;
    std::shared_ptr<WeChatSignInService> m_weChatAuth;
};
