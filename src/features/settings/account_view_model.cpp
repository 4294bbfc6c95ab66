#include "features/settings/account_view_model.h"

#include "application/state/settings_controller.h"
#include "core/profile_avatar.h"
#include "data/sync/wechat_sign_in_service.h"
#include "features/settings/auth_error_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
const AppLocalizations &texts() { return LocalizationState::instance()->current(); }
QString t(const char *key) { return texts().text(QString::fromLatin1(key)); }
QString trimmed(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }
}  // namespace

AccountViewModel::AccountViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, &AccountViewModel::changed);
}

void AccountViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    m_settingsFollower.follow(
        settings,
        {&SettingsController::authProvidersChanged, &SettingsController::isDeletingAccountChanged,
         &SettingsController::isFullSyncingChanged, &SettingsController::isSignedInChanged,
         &SettingsController::isSyncAuthenticatingChanged, &SettingsController::isUpdatingSyncUserNameChanged,
         &SettingsController::profileAvatarIdChanged, &SettingsController::showsWeChatSignInChanged,
         &SettingsController::syncConfiguredChanged, &SettingsController::syncUserEmailChanged,
         &SettingsController::syncUserIdChanged, &SettingsController::syncUserNameChanged},
        this, &AccountViewModel::changed);
    emit settingsChanged();
    emit changed();
}

bool AccountViewModel::syncConfigured() const { return m_settings && m_settings->syncConfigured(); }
bool AccountViewModel::signedIn() const { return syncConfigured() && m_settings->isSignedIn(); }

QString AccountViewModel::avatarId() const {
    return m_settings ? m_settings->profileAvatarId() : ProfileAvatarId::brand;
}

QString AccountViewModel::displayName() const {
    if (!signedIn()) return t("accountGuest");
    const QString name = trimmed(m_settings->syncUserName());
    if (!name.isEmpty()) return name;
    const QString email = trimmed(m_settings->syncUserEmail());
    return email.isEmpty() ? t("homeSyncedUserName") : email;
}

QString AccountViewModel::accountIdText() const {
    if (!signedIn()) return t("accountGuestSubtitle");
    return texts().text(QStringLiteral("accountIdLine"), {{QStringLiteral("id"), m_settings->syncUserIdText()}});
}

QString AccountViewModel::nicknameValue() const {
    const QString name = m_settings ? trimmed(m_settings->syncUserName()) : QString();
    return name.isEmpty() ? t("accountNotSet") : name;
}

bool AccountViewModel::hasOwnEmail() const { return m_settings && m_settings->authProviders().hasOwnEmail; }

QString AccountViewModel::emailValue() const {
    if (!hasOwnEmail()) return t("accountEmailNotBound");
    return m_settings->syncUserEmailText();
}

bool AccountViewModel::showsWeChat() const { return m_settings && m_settings->showsWeChatSignIn(); }
bool AccountViewModel::weChatConnected() const { return m_settings && m_settings->authProviders().wechat; }
bool AccountViewModel::canUnlinkWeChat() const { return m_settings && m_settings->authProviders().canUnlinkWeChat; }

QString AccountViewModel::weChatValue() const {
    return weChatConnected() ? t("accountWeChatConnected") : t("accountWeChatNotConnected");
}

QString AccountViewModel::accountLabel() const {
    if (!m_settings) return {};
    const QString email = trimmed(m_settings->syncUserEmail());
    return email.isEmpty() ? m_settings->syncUserIdText() : email;
}

QString AccountViewModel::deleteConfirmText() const {
    return texts().text(QStringLiteral("accountDeleteConfirmText"), {{QStringLiteral("account"), accountLabel()}});
}

bool AccountViewModel::authBusy() const { return m_settings && m_settings->isSyncAuthenticating(); }
bool AccountViewModel::nameBusy() const { return m_settings && m_settings->isUpdatingSyncUserName(); }
bool AccountViewModel::deleting() const { return m_settings && m_settings->isDeletingAccount(); }
bool AccountViewModel::fullSyncing() const { return m_settings && m_settings->isFullSyncing(); }

QCoro::Task<> AccountViewModel::report(QCoro::Task<> step, QString successText) {
    QPointer self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(step);
    } catch (const WeChatSignInCanceledException &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure)
        emit snackBarRequested(authErrorText(failure));
    else if (!successText.isEmpty())
        emit snackBarRequested(successText);
}

QCoro::Task<> AccountViewModel::runConnectWeChat() {
    if (!m_settings || authBusy()) co_return;
    auto work = report(m_settings->signInWithWeChat(), {});
    co_await work;
}

QCoro::Task<> AccountViewModel::runUnlinkWeChat() {
    if (!m_settings || authBusy()) co_return;
    auto work = report(m_settings->unlinkWeChat(), {});
    co_await work;
}

QCoro::Task<> AccountViewModel::runSignOut() {
    if (!m_settings || fullSyncing()) co_return;
    // No failure text here: the controller keeps the signed-in state only when the session could
    // not be forgotten, and the page keeps showing it.
    try {
        auto work = m_settings->signOutSync();
        co_await work;
    } catch (...) {
    }
}

QCoro::Task<> AccountViewModel::runDeleteAccount() {
    if (!m_settings || deleting()) co_return;
    auto work = report(m_settings->deleteAccount(), t("accountDeleted"));
    co_await work;
}
