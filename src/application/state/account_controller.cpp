/*
 * Holds the account region, the signed-in user's profile and the sign-in providers, and runs the
 * sign-in and account calls against the sync backend of that region. Construction queues load(),
 * which resolves the region, reports ready and then checks for a session. A sign-in runs inside
 * runAuthenticating(), which keeps the busy flag up, and ends in refreshSyncUserProfile(), which
 * copies the server's profile into the fields and the preference store. The cached m_pocketAuth is
 * built from the backend's configuration at that moment, so a change of region or provider has to
 * drop it.
 */
#include "application/state/account_controller.h"

#include "core/wechat_auth_config.h"
#include "data/local/preference_store.h"
#include "data/platform/app_storefront_country.h"
#include "data/sync/cloudbase_auth_service.h"
#include "data/platform/device_preferred_languages.h"
#include "data/sync/pocketbase_auth_service.h"
#include "data/sync/pocketbase_client.h"
#include "data/sync/wechat_sign_in_service.h"
#include "core/app_error.h"
#include "domain/session/apple_account.h"

#include <QtCore/QPointer>

const QString AccountController::Keys::accountRegion = QStringLiteral("settings.accountRegion");
// Tells a region that was chosen, or confirmed by a sign-in, from a merely stored one: without
// this flag resolveAccountRegion() ignores the stored region.
const QString AccountController::Keys::accountRegionChosen = QStringLiteral("settings.accountRegionChosen");
const QString AccountController::Keys::syncUserId = QStringLiteral("settings.syncUserId");
const QString AccountController::Keys::syncUserEmail = QStringLiteral("settings.syncUserEmail");
const QString AccountController::Keys::syncUserName = QStringLiteral("settings.syncUserName");

namespace {
// A missing text and an empty one count the same, so an empty id in a profile means that nobody is
// signed in.
bool nonEmpty(const std::optional<QString> &text) { return text && !text->isEmpty(); }
}  // namespace

// ---- construction ------------------------------------------------------------------------------------

AccountController::AccountController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock,
                                     QObject *parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_ready(new ReadySignal(this)) {
    // Loading starts on the next turn of the event loop, so whoever constructs the controller can
    // set the region sources and listen before it.
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
}

AccountController::~AccountController() = default;

// Without a store the write is silently dropped and the controller works from memory alone. The
// actions passed in are plain lambdas handed straight to the store, not kept.
void AccountController::save(const std::function<void(PreferenceStore &)> &action) {
    if (m_store) action(*m_store);
}

// ---- configuration -----------------------------------------------------------------------------------

void AccountController::setBackendConfigProvider(std::function<SyncBackendConfig(AccountRegion)> provider) {
    m_backendConfigProvider = std::move(provider);
    // The service was built from the old provider's configuration; the next pocketAuth() builds
    // one from the new.
    m_pocketAuth.reset();
    emitBackendDependents();
}

// resolveAccountRegion() reads both while load() runs, so they have to be set before that; a
// source left null is replaced there by a default one.
void AccountController::setRegionSources(std::shared_ptr<DevicePreferredLanguages> languages,
                                         std::shared_ptr<AppStorefrontCountry> storefront) {
    m_deviceLanguages = std::move(languages);
    m_storefront = std::move(storefront);
}

// The service brings its own configuration, which showsWeChatSignIn() prefers to the current
// default, so the answer may change with it.
void AccountController::setWeChatSignInService(std::shared_ptr<WeChatSignInService> service) {
    m_weChatAuth = std::move(service);
    emit showsWeChatSignInChanged();
}

// These three answers are computed from the region and the provider on each call and stored
// nowhere, so whatever changes either input has to announce them here.
void AccountController::emitBackendDependents() {
    emit syncConfiguredChanged();
    emit usesPasswordAuthChanged();
    emit showsWeChatSignInChanged();
}

// Changes the region in memory only. Callers store it with rememberAccountRegion() where it should
// last, and drop m_pocketAuth themselves, since that service still talks to the previous region's
// backend.
void AccountController::holdAccountRegion(AccountRegion region) {
    if (region == m_accountRegion) return;
    m_accountRegion = region;
    emit accountRegionChanged();
    emitBackendDependents();
}

void AccountController::holdAuthProviders(const SyncAuthProviders &providers) {
    m_authProviders = providers;
    emit authProvidersChanged();
}

void AccountController::holdSyncUser(const std::optional<QString> &id, const std::optional<QString> &email,
                                     const std::optional<QString> &name) {
    // Compared before and after all three fields are replaced, so a refresh that only renames the
    // user does not announce a sign-in.
    const bool wasSignedIn = isSignedIn();
    change(m_syncUserId, id, &AccountController::syncUserIdChanged);
    change(m_syncUserEmail, email, &AccountController::syncUserEmailChanged);
    change(m_syncUserName, name, &AccountController::syncUserNameChanged);
    if (wasSignedIn != isSignedIn()) emit isSignedInChanged();
}

// Asked anew on every call, so a new region counts at once, whereas a service already built keeps
// the configuration it was given.
SyncBackendConfig AccountController::syncBackend() const {
    return m_backendConfigProvider ? m_backendConfigProvider(m_accountRegion)
                                   : SyncBackendConfig::forAccountRegion(m_accountRegion);
}

bool AccountController::syncConfigured() const { return syncBackend().isConfigured(); }

bool AccountController::usesPasswordAuth() const { return syncBackend().kind() == SyncBackendKind::pocketbase; }

bool AccountController::showsWeChatSignIn() const {
    // Reads the default configuration when no service exists yet, rather than creating one from a
    // const query.
    const WeChatAuthConfig config = m_weChatAuth ? m_weChatAuth->config() : WeChatAuthConfig::current();
    return m_accountRegion == AccountRegion::china && config.isWebConfigured();
}

// Built on first use and again after each reset. Coroutines write (pocketAuth(), m_pocketAuth):
// the call fills the member and the comma yields the shared pointer, whose copy keeps the service
// alive through a wait even if a region change resets the member meanwhile.
PocketBaseAuthService &AccountController::pocketAuth() {
    if (!m_pocketAuth) m_pocketAuth = std::make_shared<PocketBaseAuthService>(syncBackend());
    return *m_pocketAuth;
}

WeChatSignInService &AccountController::weChatAuth() {
    if (!m_weChatAuth) m_weChatAuth = sharedWeChatSignInService();
    return *m_weChatAuth;
}

// Called from coroutines, so the StateError reaches the caller when it awaits the task, not at the
// call itself.
void AccountController::requireSyncConfigured(const char *refusal) const {
    if (!syncConfigured()) throw StateError(QString::fromUtf8(refusal));
}

// ---- loading -------------------------------------------------------------------------------------------

QCoro::Task<> AccountController::load() {
    QPointer<AccountController> self(this);
    // This copy also keeps the store alive for resolveAccountRegion(), which holds only a
    // reference to it across its waits.
    if (const auto store = m_store) {
        try {
            const AccountRegion region = co_await resolveAccountRegion(*store);
            if (!self) co_return;
            // A region chosen while it was being resolved stands.
            if (!m_regionSetBeforeLoaded) holdAccountRegion(region);
        } catch (...) {
            // A region that could not be resolved keeps its construction value; loading still ends.
        }
        // Needed again after the try block: a lookup that threw may also have ended after the
        // controller was destroyed.
        if (!self) co_return;
    }
    // Ready is set before the session check, so listeners get the region without waiting for the
    // network; authResolved follows separately once that check ends.
    m_ready->set();
    emit readyChanged();
    emit changed();
    refreshWeChatAvailability();
    finishAuthResolution();
}

// Picks the region in this order: the region of a stored session, then a chosen and stored region,
// then the device languages, then the storefront's country. A stored region without the chosen
// flag, or the flag with an empty region, counts as no choice.
QCoro::Task<AccountRegion> AccountController::resolveAccountRegion(PreferenceStore &store) {
    const bool chosen = store.getBool(Keys::accountRegionChosen).value_or(false);
    const QString stored = store.getString(Keys::accountRegion).value_or(QString());
    // Taken before the first wait: the controller may be gone when the session's region arrives
    // (load() then drops the answer), and nothing below may reach back into it.
    const auto languages = m_deviceLanguages ? m_deviceLanguages : std::make_shared<DevicePreferredLanguages>();
    const auto storefront = m_storefront ? m_storefront : std::make_shared<AppStorefrontCountry>();
    const std::optional<AccountRegion> sessionRegion = co_await PocketBaseClient::storedSessionRegion();
    if (chosen && !stored.isEmpty()) {
        const AccountRegion storedRegion = accountRegionFromStorage(stored);
        // Without a session the choice stands. With one it stands only if both agree; otherwise
        // control falls through to the end, where the session's region replaces the stored one.
        if (!sessionRegion || *sessionRegion == storedRegion) co_return storedRegion;
    } else if (!sessionRegion) {
        // Only China is settled by the languages alone. For any other result the storefront is
        // asked: if its code maps to China the answer is China, and if it maps to no region the
        // languages' answer is used.
        const AccountRegion byLanguage = accountRegionFromDeviceLanguageCodes(co_await languages->read());
        if (byLanguage == AccountRegion::china) co_return AccountRegion::china;
        const auto byStore = tryAccountRegionFromStorefrontCountryCode(co_await storefront->readCode());
        co_return byStore.value_or(byLanguage);
    }
    // The server holding the stored session wins over any choice that disagrees with it.
    store.setString(Keys::accountRegion, accountRegionName(*sessionRegion));
    // The write above leaves the chosen flag as it was, so a region taken from a session does not
    // by itself become a choice.
    co_return *sessionRegion;
}

void AccountController::refreshWeChatAvailability() {
    // A sign-in started in an earlier run can then still complete from the link that starts this one.
    if (m_store) weChatAuth().setPreferenceStore(m_store);
    // The weChatAuth() calls may just have created the service, after which showsWeChatSignIn()
    // reads that service's configuration instead of the default; hence the signal, though the
    // region may still make the answer false.
    if (weChatAuth().config().isWebConfigured()) {
        emit showsWeChatSignInChanged();
        emit changed();
    }
}

void AccountController::finishAuthResolution() {
    // The region's server may have changed with loading.
    m_pocketAuth.reset();
    // With a backend, refreshSyncStatus() marks the sign-in state as resolved when it ends;
    // without one there is nothing to ask, so it is marked here.
    if (syncConfigured()) {
        refreshSyncStatus();
        return;
    }
    change(m_authResolved, true, &AccountController::authResolvedChanged);
    emit changed();
}

// ---- status and profile ----------------------------------------------------------------------------------

QCoro::Task<> AccountController::refreshSyncStatus() {
    QPointer<AccountController> self(this);
    if (syncConfigured()) {
        setLastErrorKey(std::nullopt);
        emit changed();
        bool failed = false;
        try {
            co_await refreshSyncUserProfile();
        } catch (...) {
            failed = true;
        }
        if (!self) co_return;
        if (failed) {
            // A failed profile read leaves the held user untouched, so with a user id the text
            // says the local sign-in is used. The additions bind tighter than the ?:, so all three
            // later parts belong to the other text.
            setLastErrorKey(m_syncUserId ? QStringLiteral("网络不可用，已使用本地登录状态。")
                                         : QStringLiteral("无法检查 ") + syncBackend().displayName() +
                                               QStringLiteral(" 登录状态，请检查网络与环境配置。"));
        }
    }
    // Set after a failure too: it means that the question has been settled, not that a user is
    // signed in.
    change(m_authResolved, true, &AccountController::authResolvedChanged);
    emit changed();
}

// Clears memory only; removeProfileKeys() clears the stored copy. The region survives both.
void AccountController::clearProfileFields() {
    holdSyncUser(std::nullopt, std::nullopt, std::nullopt);
    holdAuthProviders(SyncAuthProviders::none());
}

void AccountController::removeProfileKeys() {
    save([](PreferenceStore &s) {
        s.remove(Keys::syncUserId);
        s.remove(Keys::syncUserEmail);
        s.remove(Keys::syncUserName);
    });
}

// Also sets the chosen flag, so the next start takes this region without asking the languages or
// the storefront. It writes m_accountRegion, so the new region has to be held before the call.
void AccountController::rememberAccountRegion() {
    save([this](PreferenceStore &s) {
        s.setString(Keys::accountRegion, accountRegionName(m_accountRegion));
        s.setBool(Keys::accountRegionChosen, true);
    });
}

// Makes the fields and the store match the server's answer. An error reading the profile goes to
// the caller before anything is changed; an answer without an id signs the user out locally.
QCoro::Task<> AccountController::refreshSyncUserProfile() {
    if (!syncConfigured()) {
        clearProfileFields();
        co_return;
    }
    QPointer<AccountController> self(this);
    const auto service = m_pocketAuth ? m_pocketAuth : (pocketAuth(), m_pocketAuth);
    const SyncUserProfile profile = co_await service->currentUserProfile();
    if (!self) co_return;
    if (nonEmpty(profile.id)) {
        holdSyncUser(profile.id, profile.email, profile.name);
        // An absent e-mail or name removes its key, so that a value from an earlier profile does
        // not stay beside the new id.
        save([&profile](PreferenceStore &s) {
            s.setString(Keys::syncUserId, *profile.id);
            if (nonEmpty(profile.email))
                s.setString(Keys::syncUserEmail, *profile.email);
            else
                s.remove(Keys::syncUserEmail);
            if (nonEmpty(profile.name))
                s.setString(Keys::syncUserName, *profile.name);
            else
                s.remove(Keys::syncUserName);
        });
        // Signing in counts as choosing the region, since the account lives on that region's
        // server.
        rememberAccountRegion();
        std::optional<SyncAuthProviders> providers;
        // A failure here does not undo the sign-in: the provider list then falls back to whether
        // the e-mail just held is the user's own.
        try {
            providers = co_await service->fetchAuthProviders();
        } catch (...) {
        }
        if (!self) co_return;
        holdAuthProviders(providers ? *providers : SyncAuthProviders{.hasOwnEmail = hasOwnEmail(m_syncUserEmail)});
        co_return;
    }
    // Read before clearProfileFields(), which empties the id.
    const bool wasSignedIn = m_syncUserId.has_value();
    clearProfileFields();
    if (wasSignedIn) removeProfileKeys();
}

void AccountController::clearSyncSessionLocally() {
    clearProfileFields();
    removeProfileKeys();
    emit changed();
}

// ---- region ----------------------------------------------------------------------------------------------

void AccountController::setAccountRegion(AccountRegion region) {
    // The region is fixed while a user is held; signing out comes first.
    if (region == m_accountRegion || m_syncUserId) return;
    // Tells a load() still waiting for its answer to discard it, or it would overwrite this
    // choice.
    if (!isReady()) m_regionSetBeforeLoaded = true;
    holdAccountRegion(region);
    m_pocketAuth.reset();
    rememberAccountRegion();
    emit changed();
    // Sent only for a switch made through this method; the region found by load() announces just
    // accountRegionChanged.
    emit accountRegionSwitched();
}

// ---- setters the root calls ---------------------------------------------------------------------------------

void AccountController::setLastSyncError(const std::optional<QString> &error) {
    // Clearing the error also clears the rejected record's title. With no error held but a title
    // still set, a null error equals the held one, yet the call has to go on to remove the title.
    const bool clearsTitle = !error && m_lastRejectedRecordTitle;
    if (error == m_lastSyncError && !clearsTitle) return;
    change(m_lastSyncError, error, &AccountController::lastSyncErrorChanged);
    if (!error) change(m_lastRejectedRecordTitle, {}, &AccountController::lastRejectedRecordTitleChanged);
    emit changed();
}

void AccountController::setLastRejectedRecordTitle(const std::optional<QString> &title) {
    if (title == m_lastRejectedRecordTitle) return;
    change(m_lastRejectedRecordTitle, title, &AccountController::lastRejectedRecordTitleChanged);
    emit changed();
}

// As in the two setters below, a repeated value returns early, so changed() is not sent for
// nothing.
void AccountController::setFullSyncing(bool value) {
    if (value == m_isFullSyncing) return;
    change(m_isFullSyncing, value, &AccountController::isFullSyncingChanged);
    emit changed();
}

void AccountController::setInitialSyncing(bool value) {
    if (value == m_isInitialSyncing) return;
    change(m_isInitialSyncing, value, &AccountController::isInitialSyncingChanged);
    emit changed();
}

void AccountController::setSyncAuthenticating(bool value) {
    if (value == m_isSyncAuthenticating) return;
    change(m_isSyncAuthenticating, value, &AccountController::isSyncAuthenticatingChanged);
    emit changed();
}

// ---- sign-in ------------------------------------------------------------------------------------------------

QCoro::Task<> AccountController::runAuthenticating(std::function<QCoro::Task<>()> operation) {
    QPointer<AccountController> self(this);
    setSyncAuthenticating(true);
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        // Kept rather than passed on at once, so that the flag is lowered on failure too. The
        // error is rethrown even if the controller is gone.
        failure = std::current_exception();
    }
    if (self) setSyncAuthenticating(false);
    if (failure) std::rethrow_exception(failure);
}

// Signing in only gives the service a session; the profile refresh after it is what fills the
// fields and the store.
QCoro::Task<> AccountController::signInWithPassword(QString email, QString password) {
    requireSyncConfigured("当前同步后端不支持密码登录。");
    auto service = (pocketAuth(), m_pocketAuth);
    const auto operation = [this, service, email, password]() -> QCoro::Task<> {
        co_await service->signInWithPassword(email, password);
        co_await refreshSyncUserProfile();
        emit changed();
    };
    co_await runAuthenticating(operation);
}

QCoro::Task<QString> AccountController::registerWithPassword(QString email, QString name, QString password) {
    requireSyncConfigured("当前同步后端不支持密码注册。");
    auto service = (pocketAuth(), m_pocketAuth);
    // The operation returns nothing, so the id comes out through this shared string. No profile is
    // read here; confirmPocketBaseEmailOtp() takes the id and does that.
    auto otpId = std::make_shared<QString>();
    const auto operation = [service, otpId, email, name, password]() -> QCoro::Task<> {
        *otpId = co_await service->registerWithPassword(email, name, password);
    };
    co_await runAuthenticating(operation);
    co_return QString(*otpId);
}

QCoro::Task<QString> AccountController::requestPocketBaseEmailOtp(QString email) {
    requireSyncConfigured("当前同步后端不支持邮箱验证码。");
    auto service = (pocketAuth(), m_pocketAuth);
    auto otpId = std::make_shared<QString>();
    const auto operation = [service, otpId, email]() -> QCoro::Task<> {
        *otpId = co_await service->requestEmailOtp(email);
    };
    co_await runAuthenticating(operation);
    co_return QString(*otpId);
}

// Completes the code step for an id such as registerWithPassword() or requestPocketBaseEmailOtp()
// returns, then loads the profile.
QCoro::Task<> AccountController::confirmPocketBaseEmailOtp(QString code, QString otpId) {
    requireSyncConfigured("当前同步后端不支持邮箱验证码。");
    auto service = (pocketAuth(), m_pocketAuth);
    const auto operation = [this, service, code, otpId]() -> QCoro::Task<> {
        co_await service->confirmEmailOtp(code, otpId);
        co_await refreshSyncUserProfile();
        emit changed();
    };
    co_await runAuthenticating(operation);
}

QCoro::Task<> AccountController::resetPocketBasePassword(QString code, QString email, QString otpId, QString password,
                                                         QString passwordConfirm) {
    requireSyncConfigured("当前同步后端不支持密码重置。");
    auto service = (pocketAuth(), m_pocketAuth);
    // The order matters: the new password signs in only once the reset has gone through, and a
    // failed reset skips both later steps.
    const auto operation = [this, service, code, email, otpId, password, passwordConfirm]() -> QCoro::Task<> {
        co_await service->resetPasswordWithOtp(code, otpId, password, passwordConfirm);
        co_await service->signInWithPassword(email, password);
        co_await refreshSyncUserProfile();
        emit changed();
    };
    co_await runAuthenticating(operation);
}

QCoro::Task<> AccountController::requestEmailOtp(QString) {
    throw StateError(QStringLiteral("当前同步后端不支持邮箱验证码登录。"));
    // Never reached, but it makes the function a coroutine, so the error arrives through the task
    // instead of being thrown at the call.
    co_return;
}

QCoro::Task<> AccountController::verifyEmailOtp(QString) {
    // No backend of this build signs in by an e-mailed code alone.
    if (!usesEmailOtpAuth()) throw StateError(QStringLiteral("当前同步后端不支持邮箱验证码登录。"));
    co_return;
}

// The common end of both WeChat paths, the direct sign-in and the kept redirect. It does not check
// availability itself; both callers here do so first.
QCoro::Task<> AccountController::completeWeChatCredential(QString code) {
    auto service = (pocketAuth(), m_pocketAuth);
    const auto operation = [this, service, code]() -> QCoro::Task<> {
        co_await service->signInWithWeChat(code);
        co_await refreshSyncUserProfile();
        emit changed();
    };
    co_await runAuthenticating(operation);
}

QCoro::Task<> AccountController::signInWithWeChat() {
    if (!showsWeChatSignIn()) throw AppError(AppErrorCode::authWechatUnavailable);
    QPointer<AccountController> self(this);
    auto weChat = (weChatAuth(), m_weChatAuth);
    const WeChatSignInResult result = co_await weChat->authenticate();
    // The wait for WeChat can outlast the controller, and the next line uses its members.
    if (!self) co_return;
    co_await completeWeChatCredential(result.code);
}

// Returns false when no callback was kept or WeChat sign-in is not offered; a sign-in that was
// tried and failed throws instead.
QCoro::Task<bool> AccountController::completeWeChatWebRedirectIfPresent() {
    const auto kept = weChatAuth().takePendingCallback();
    if (!kept || !showsWeChatSignIn()) co_return false;
    co_await completeWeChatCredential(kept->code);
    co_return true;
}

// Refuses in every case; the configuration only decides which text is given. signInWithApple()
// works the same way.
QCoro::Task<> AccountController::signInWithGoogle() {
    if (!syncConfigured()) throw StateError(QStringLiteral("当前同步后端不支持 Google 登录。"));
    throw StateError(QStringLiteral("当前设备或地区版本不支持 Google 登录。"));
    co_return;
}

QCoro::Task<> AccountController::signInWithApple() {
    if (!syncConfigured()) throw StateError(QStringLiteral("当前同步后端不支持 Apple 登录。"));
    throw StateError(QStringLiteral("当前设备不支持 Apple 登录。"));
    co_return;
}

// ---- account ------------------------------------------------------------------------------------------------

QCoro::Task<> AccountController::requestBindEmail(QString email) {
    requireSyncConfigured("当前同步后端不支持绑定邮箱。");
    auto service = (pocketAuth(), m_pocketAuth);
    // No profile refresh follows: the address is bound only by confirmBindEmail(), which reads the
    // profile again.
    const auto operation = [service, email]() -> QCoro::Task<> { co_await service->requestBindEmail(email); };
    co_await runAuthenticating(operation);
}

QCoro::Task<> AccountController::confirmBindEmail(QString code, QString email, QString password,
                                                  QString passwordConfirm) {
    requireSyncConfigured("当前同步后端不支持绑定邮箱。");
    auto service = (pocketAuth(), m_pocketAuth);
    const auto operation = [this, service, code, email, password, passwordConfirm]() -> QCoro::Task<> {
        co_await service->confirmBindEmail(code, email, password, passwordConfirm);
        co_await refreshSyncUserProfile();
        emit changed();
    };
    co_await runAuthenticating(operation);
}

QCoro::Task<> AccountController::unlinkWeChat() {
    if (!syncConfigured()) throw AppError(AppErrorCode::authWechatUnavailable);
    auto service = (pocketAuth(), m_pocketAuth);
    const auto operation = [this, service]() -> QCoro::Task<> {
        // The service's reply already holds the remaining providers, so the profile is not read
        // again.
        holdAuthProviders(co_await service->unlinkWeChat());
        emit changed();
    };
    co_await runAuthenticating(operation);
}

QCoro::Task<> AccountController::updateSyncUserName(QString name) {
    if (!m_syncUserId || !syncConfigured()) throw AppError(AppErrorCode::notLoggedIn);
    // A second call during an update ends quietly, without an error and without sending its name.
    if (m_isUpdatingSyncUserName) co_return;
    QPointer<AccountController> self(this);
    change(m_isUpdatingSyncUserName, true, &AccountController::isUpdatingSyncUserNameChanged);
    emit changed();
    std::exception_ptr failure;
    try {
        if (syncBackend().kind() == SyncBackendKind::cloudbase) {
            if (!m_cloudAuth) m_cloudAuth = std::make_shared<CloudBaseAuthService>(syncBackend(), m_clock);
            const auto cloud = m_cloudAuth;
            co_await cloud->updateUserName(name);
        } else {
            auto service = (pocketAuth(), m_pocketAuth);
            co_await service->updateUserName(name);
        }
        // The name held afterwards comes from the profile read back, not from the argument.
        if (self) co_await refreshSyncUserProfile();
    } catch (...) {
        failure = std::current_exception();
    }
    // If the controller is gone, a failure is dropped with it, unlike in runAuthenticating().
    if (!self) co_return;
    change(m_isUpdatingSyncUserName, false, &AccountController::isUpdatingSyncUserNameChanged);
    emit changed();
    // Rethrown only after the flag is lowered; left up, it would make every later call return at
    // once.
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> AccountController::deleteAccount() {
    if (!m_syncUserId || !syncConfigured()) throw AppError(AppErrorCode::notLoggedIn);
    if (m_isDeletingAccount) co_return;
    QPointer<AccountController> self(this);
    change(m_isDeletingAccount, true, &AccountController::isDeletingAccountChanged);
    emit changed();
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so that this refusal also lowers the deleting flag below.
        if (syncBackend().kind() == SyncBackendKind::cloudbase) throw AppError(AppErrorCode::accountDeleteUnsupported);
        auto service = (pocketAuth(), m_pocketAuth);
        co_await service->deleteAccount();
        // Reached only once the server has deleted the account; after a failure the user stays
        // signed in here.
        if (self) clearSyncSessionLocally();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    change(m_isDeletingAccount, false, &AccountController::isDeletingAccountChanged);
    emit changed();
    if (failure) std::rethrow_exception(failure);
}

// Ends quietly without a backend. If the service's sign-out throws, the error goes to the caller
// and the local profile stays.
QCoro::Task<> AccountController::signOutSync() {
    if (!syncConfigured()) co_return;
    QPointer<AccountController> self(this);
    auto service = (pocketAuth(), m_pocketAuth);
    co_await service->signOut();
    if (self) clearSyncSessionLocally();
}
