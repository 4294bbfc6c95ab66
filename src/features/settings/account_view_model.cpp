/*
 * Turns the state of the account and settings controllers into the texts and flags of an account
 * page, and runs its account actions. Nearly nothing is stored: the getters read the controllers
 * afresh, and a followed controller signal or a new locale emits one shared changed() that tells
 * the page to read again. Connecting, unlinking and deleting go through report(), which turns
 * their outcome into a snack bar message, while signing out stays silent.
 */
#include "features/settings/account_view_model.h"

#include "application/state/account_controller.h"
#include "application/state/settings_controller.h"
#include "core/profile_avatar.h"
#include "data/sync/wechat_sign_in_service.h"
#include "features/settings/auth_error_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
using l10n::texts;
using l10n::t;
// An unset value and one of only spaces both come out empty, so callers need a single isEmpty()
// test for their fallback.
QString trimmed(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }
}  // namespace

AccountViewModel::AccountViewModel(QObject *parent) : QObject(parent) {
    // Many getters return translated text, so a new locale makes them stale even when no
    // controller has changed.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, &AccountViewModel::changed);
}

void AccountViewModel::setAccount(AccountController *account) {
    if (account == m_account) return;
    m_accountFollower.stop();
    m_account = account;
    // A getter that reads a further account property needs its signal in this list, or the page
    // keeps showing the old value.
    m_accountFollower.follow(
        account,
        {&AccountController::authProvidersChanged, &AccountController::isDeletingAccountChanged,
         &AccountController::isFullSyncingChanged, &AccountController::isSignedInChanged,
         &AccountController::isSyncAuthenticatingChanged, &AccountController::isUpdatingSyncUserNameChanged,
         &AccountController::showsWeChatSignInChanged, &AccountController::syncConfiguredChanged,
         &AccountController::syncUserEmailChanged, &AccountController::syncUserIdChanged,
         &AccountController::syncUserNameChanged},
        this, &AccountViewModel::changed);
    emit accountChanged();
    emit changed();
}

void AccountViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    m_settingsFollower.follow(settings, {&SettingsController::profileAvatarIdChanged}, this,
                              &AccountViewModel::changed);
    emit settingsChanged();
    emit changed();
}

bool AccountViewModel::syncConfigured() const { return m_account && m_account->syncConfigured(); }
// True also guarantees that m_account is set, since syncConfigured() tests it first. displayName()
// and accountIdText() use the pointer on the strength of this.
bool AccountViewModel::signedIn() const { return syncConfigured() && m_account->isSignedIn(); }

QString AccountViewModel::avatarId() const {
    return m_settings ? m_settings->profileAvatarId() : ProfileAvatarId::brand;
}

// Falls back from nickname to e-mail to a general label. A nickname of only spaces is empty after
// trimming, so the e-mail is shown instead.
QString AccountViewModel::displayName() const {
    if (!signedIn()) return t("accountGuest");
    const QString name = trimmed(m_account->syncUserName());
    if (!name.isEmpty()) return name;
    const QString email = trimmed(m_account->syncUserEmail());
    return email.isEmpty() ? t("homeSyncedUserName") : email;
}

QString AccountViewModel::accountIdText() const {
    if (!signedIn()) return t("accountGuestSubtitle");
    return texts().text(QStringLiteral("accountIdLine"), {{QStringLiteral("id"), m_account->syncUserIdText()}});
}

// Unlike displayName(), this row never substitutes the e-mail and does not ask whether the user is
// signed in; a missing nickname reads as not set.
QString AccountViewModel::nicknameValue() const {
    const QString name = m_account ? trimmed(m_account->syncUserName()) : QString();
    return name.isEmpty() ? t("accountNotSet") : name;
}

bool AccountViewModel::hasOwnEmail() const { return m_account && m_account->authProviders().hasOwnEmail; }

QString AccountViewModel::emailValue() const {
    if (!hasOwnEmail()) return t("accountEmailNotBound");
    // hasOwnEmail() has already ruled out a null account.
    return m_account->syncUserEmailText();
}

bool AccountViewModel::showsWeChat() const { return m_account && m_account->showsWeChatSignIn(); }
bool AccountViewModel::weChatConnected() const { return m_account && m_account->authProviders().wechat; }
bool AccountViewModel::canUnlinkWeChat() const { return m_account && m_account->authProviders().canUnlinkWeChat; }

QString AccountViewModel::weChatValue() const {
    return weChatConnected() ? t("accountWeChatConnected") : t("accountWeChatNotConnected");
}

// Names the account in the delete confirmation, by its e-mail if there is one and by its user id
// otherwise.
QString AccountViewModel::accountLabel() const {
    if (!m_account) return {};
    const QString email = trimmed(m_account->syncUserEmail());
    return email.isEmpty() ? m_account->syncUserIdText() : email;
}

QString AccountViewModel::deleteConfirmText() const {
    return texts().text(QStringLiteral("accountDeleteConfirmText"), {{QStringLiteral("account"), accountLabel()}});
}

bool AccountViewModel::authBusy() const { return m_account && m_account->isSyncAuthenticating(); }
bool AccountViewModel::nameBusy() const { return m_account && m_account->isUpdatingSyncUserName(); }
bool AccountViewModel::deleting() const { return m_account && m_account->isDeletingAccount(); }
bool AccountViewModel::fullSyncing() const { return m_account && m_account->isFullSyncing(); }

// Awaits a step the caller has already created and reports how it ended. Both arguments are taken
// by value so that they live in the coroutine frame across the wait. An empty successText means
// that success shows no message.
QCoro::Task<> AccountViewModel::report(QCoro::Task<> step, QString successText) {
    QPointer self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(step);
    } catch (const WeChatSignInCanceledException &) {
        // Cancelling the WeChat sign-in is the user's own choice, so it shows no error. No member
        // is touched, so self need not be checked.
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
    // Connecting and unlinking share this guard, so neither starts while the controller is
    // authenticating.
    if (!m_account || authBusy()) co_return;
    // No success text is passed: the provider signals followed in setAccount() refresh the row
    // instead.
    auto work = report(m_account->signInWithWeChat(), {});
    co_await work;
}

QCoro::Task<> AccountViewModel::runUnlinkWeChat() {
    if (!m_account || authBusy()) co_return;
    auto work = report(m_account->unlinkWeChat(), {});
    co_await work;
}

QCoro::Task<> AccountViewModel::runSignOut() {
    // Signing out is refused while a full sync runs.
    if (!m_account || fullSyncing()) co_return;
    // No failure text here: the controller keeps the signed-in state only when the session could
    // not be forgotten, and the page keeps showing it.
    try {
        // Nothing after this wait uses the view model, so unlike report() it needs no QPointer.
        auto work = m_account->signOutSync();
        co_await work;
    } catch (...) {
    }
}

QCoro::Task<> AccountViewModel::runDeleteAccount() {
    if (!m_account || deleting()) co_return;
    // The success text is looked up before the deletion is awaited, so it is in the language in
    // force at the start.
    auto work = report(m_account->deleteAccount(), t("accountDeleted"));
    co_await work;
}
