/*
 * Drives two sign-in surfaces over one account controller: a page with region switch and WeChat
 * sign-in, and a dialog that requests a code by e-mail and then verifies it. Both take their busy
 * state from the controller and re-emit its signals as `changed`. Their coroutines catch
 * exceptions, check that the view model still exists, and then either set an error text or emit
 * `finished`.
 */
#include "features/settings/sync_login_view_model.h"

#include "application/state/account_controller.h"
#include "data/sync/wechat_sign_in_service.h"
#include "features/settings/auth_error_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
using l10n::texts;
}  // namespace

SyncLoginViewModel::SyncLoginViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, &SyncLoginViewModel::changed);
}

void SyncLoginViewModel::setAccount(AccountController *account) {
    if (account == m_account) return;
    m_accountFollower.stop();
    m_account = account;
    m_accountFollower.follow(account,
                             {&AccountController::accountRegionChanged, &AccountController::isSyncAuthenticatingChanged,
                              &AccountController::showsWeChatSignInChanged},
                             this, &SyncLoginViewModel::changed);
    emit accountChanged();
    emit changed();
}

bool SyncLoginViewModel::isChina() const { return m_account && m_account->accountRegion() == AccountRegion::china; }

QString SyncLoginViewModel::productNameFor(bool china) {
    return texts().text(china ? QStringLiteral("syncLoginProductChina")
                              : QStringLiteral("syncLoginProductInternational"));
}

QString SyncLoginViewModel::productName() const { return productNameFor(isChina()); }

QString SyncLoginViewModel::switchText() const {
    // The text names the region that is not current. Without an account isChina() is false, so the
    // Chinese product is offered.
    return texts().text(QStringLiteral("syncLoginSwitchTo"), {{QStringLiteral("name"), productNameFor(!isChina())}});
}

bool SyncLoginViewModel::showsAppleSignIn() const { return m_account && m_account->showsAppleSignIn(); }
bool SyncLoginViewModel::showsGoogleSignIn() const { return m_account && m_account->showsGoogleSignIn(); }
bool SyncLoginViewModel::showsWeChatSignIn() const { return m_account && m_account->showsWeChatSignIn(); }
bool SyncLoginViewModel::busy() const { return m_account && m_account->isSyncAuthenticating(); }

void SyncLoginViewModel::setErrorText(const QString &text) {
    // Unchanged text emits nothing, so clearing an already empty error causes no needless refresh.
    if (text == m_errorText) return;
    m_errorText = text;
    emit changed();
}

void SyncLoginViewModel::switchRegion() {
    // The controller itself refuses while a user is signed in.
    if (!m_account || busy()) return;
    m_account->setAccountRegion(toggledAccountRegion(m_account->accountRegion()));
}

QCoro::Task<> SyncLoginViewModel::runWeChat() {
    // The controller's authenticating flag serves as the lock: a second press while a sign-in runs
    // returns here.
    if (!m_account || busy()) co_return;
    QPointer self(this);
    // Clearing before the wait removes the previous attempt's message while the new one runs.
    setErrorText({});
    std::exception_ptr failure;
    bool canceled = false;
    try {
        auto work = m_account->signInWithWeChat();
        co_await work;
    } catch (const WeChatSignInCanceledException &) {
        canceled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception was carried out of the try block so that this check comes before any member is
    // used, as the page may have closed during the wait. A cancelled sign-in ends quietly, with
    // neither an error nor `finished`.
    if (!self || canceled) co_return;
    if (failure)
        setErrorText(authErrorText(failure));
    else
        emit finished();
}

QCoro::Task<> SyncLoginViewModel::runConsumeRedirect() {
    if (!m_account) co_return;
    QPointer self(this);
    std::exception_ptr failure;
    bool completed = false;
    try {
        auto work = m_account->completeWeChatWebRedirectIfPresent();
        // False means no sign-in was completed; the page then stays open, and an error text
        // already shown is left as it is.
        completed = co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure)
        setErrorText(authErrorText(failure));
    else if (completed)
        emit finished();
}

// ---- one-time-code dialog ---------------------------------------------------------------------------------

SyncLoginOtpViewModel::SyncLoginOtpViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &SyncLoginOtpViewModel::changed);
}

void SyncLoginOtpViewModel::setAccount(AccountController *account) {
    if (account == m_account) return;
    m_accountFollower.stop();
    m_account = account;
    m_accountFollower.follow(account, {&AccountController::isSyncAuthenticatingChanged}, this,
                             &SyncLoginOtpViewModel::changed);
    emit accountChanged();
    emit changed();
}

void SyncLoginOtpViewModel::setEmail(const QString &text) {
    if (text == m_email) return;
    m_email = text;
    emit fieldsChanged();
}

void SyncLoginOtpViewModel::setCode(const QString &text) {
    if (text == m_code) return;
    m_code = text;
    emit fieldsChanged();
}

bool SyncLoginOtpViewModel::busy() const { return m_account && m_account->isSyncAuthenticating(); }

QString SyncLoginOtpViewModel::primaryText() const {
    // Four texts from two flags: the step picks sending or verifying, and busy picks the progress
    // form over the action form.
    if (busy()) return texts().text(m_codeSent ? QStringLiteral("authVerifying") : QStringLiteral("authSending"));
    return texts().text(m_codeSent ? QStringLiteral("authVerifyAndSignIn") : QStringLiteral("authSendEmailCode"));
}

QString SyncLoginOtpViewModel::codeSentText() const {
    return texts().text(QStringLiteral("authCodeSentTo"), {{QStringLiteral("email"), m_email}});
}

QCoro::Task<> SyncLoginOtpViewModel::runSubmit() {
    if (!m_account || busy()) co_return;
    QPointer self(this);
    // The step is fixed before the wait, so the result below is judged by the request that
    // actually ran.
    const bool verifying = m_codeSent;
    std::exception_ptr failure;
    try {
        auto work = verifying ? m_account->verifyEmailOtp(m_code) : m_account->requestEmailOtp(m_email);
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // The localised text of the error, not its code's name.
    m_errorText = failure ? authErrorText(failure) : QString();
    // Only a successful request moves the dialog to the code step, and nothing here moves it back.
    // A failed verification therefore leaves the flag set, and the next submit verifies again.
    if (!failure && !verifying) m_codeSent = true;
    // One signal covers both the error text and the step. It goes out before `finished`, so
    // bindings are current when the dialog is told to close.
    emit changed();
    if (!failure && verifying) emit finished();
}
