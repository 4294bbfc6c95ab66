/*
 * Keeps one form for sign-in, registration and password reset, and runs submit and resend as
 * coroutines over the account controller. The flags m_register, m_reset and m_codeStep choose both
 * the page's texts and the account call a submit makes. Calls that send a code end in
 * enterCodeStep, which stores the id that the next submit hands back with the typed code; calls
 * that complete a sign-in end in signedIn. The view model may be gone after an await, so a
 * QPointer to it is checked before its members are touched again.
 */
#include "features/settings/email_auth_view_model.h"

#include "application/state/account_controller.h"
#include "data/sync/pocketbase_auth_errors.h"
#include "features/settings/auth_error_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
using l10n::texts;
using l10n::t;
}  // namespace

EmailAuthViewModel::EmailAuthViewModel(QObject *parent) : AuthFormViewModel(parent) {}

// Reset is tested first, so its code step keeps the reset title: m_reset and m_codeStep both true
// give authTitleReset, not authTitleVerify.
QString EmailAuthViewModel::title() const {
    if (m_reset) return t("authTitleReset");
    if (m_codeStep) return t("authTitleVerify");
    return m_register ? t("authTitleRegister") : t("authTitleSignIn");
}

QString EmailAuthViewModel::passwordHint() const { return m_register ? t("authPasswordHint") : QString(); }

// Only the shown address is trimmed; the account calls get m_email as it stands.
QString EmailAuthViewModel::codeSentText() const {
    return texts().text(QStringLiteral("authCodeSentTo"), {{QStringLiteral("email"), m_email.trimmed()}});
}

QString EmailAuthViewModel::registerToggleText() const {
    if (m_codeStep || m_reset) return {};
    return m_register ? t("authToSignIn") : t("authToRegister");
}

QString EmailAuthViewModel::resetToggleText() const {
    if (m_codeStep || m_register) return {};
    return m_reset ? t("authBackToSignIn") : t("authForgotPassword");
}

QString EmailAuthViewModel::primaryText() const {
    if (busy()) {
        if (m_codeStep) return m_reset ? t("authResetting") : t("authVerifying");
        return (m_register || m_reset) ? t("authSending") : t("authSigningIn");
    }
    if (m_codeStep) return m_reset ? t("authResetAndSignIn") : t("authVerifyAndSignIn");
    return (m_register || m_reset) ? t("authSendCode") : t("authSignIn");
}

void EmailAuthViewModel::showError(const std::exception_ptr &error) { setErrorText(authErrorText(error)); }

void EmailAuthViewModel::toggleRegister() {
    if (busy() || m_codeStep) return;
    m_register = !m_register;
    m_reset = false;
    setErrorText({});
}

void EmailAuthViewModel::toggleReset() {
    if (busy() || m_codeStep) return;
    if (m_reset) {
        goLogin();
        return;
    }
    m_reset = true;
    m_register = false;
    // The reset's code step takes the new password from this same field, so one typed for sign-in
    // must not linger in it.
    setField(m_password, {});
    setErrorText({});
}

void EmailAuthViewModel::goLogin() {
    if (busy()) return;
    m_register = m_reset = m_codeStep = false;
    m_pendingOtpId.clear();
    setField(m_otpCode, {});
    setField(m_passwordConfirm, {});
    setErrorText({});
}

void EmailAuthViewModel::enterCodeStep(const QString &otpId) {
    cooldown().start();
    m_pendingOtpId = otpId;
    m_codeStep = true;
    // A code typed before belongs to the earlier id, which has just been replaced.
    setField(m_otpCode, {});
    setErrorText({});
}

QCoro::Task<> EmailAuthViewModel::requestCode() {
    QPointer self(this);
    cooldown().ensureCanSend();
    auto work = m_account->requestPocketBaseEmailOtp(m_email);
    const QString otpId = co_await work;
    if (self) enterCodeStep(otpId);
}

QCoro::Task<> EmailAuthViewModel::runSubmit() {
    if (!m_account || busy()) co_return;
    QPointer self(this);
    const QPointer<AccountController> account = m_account;
    bool succeeded = false;
    bool unverified = false;
    std::exception_ptr failure;
    try {
        // The order of these tests matters: a reset in its code step has both flags set, so
        // m_reset must be tested before m_codeStep, or the reset code would go to the plain e-mail
        // confirmation.
        if (m_reset && !m_codeStep) {
            auto work = requestCode();
            co_await work;
        } else if (m_reset) {
            auto work =
                account->resetPocketBasePassword(m_otpCode, m_email, m_pendingOtpId, m_password, m_passwordConfirm);
            co_await work;
            succeeded = true;
        } else if (m_codeStep) {
            auto work = account->confirmPocketBaseEmailOtp(m_otpCode, m_pendingOtpId);
            co_await work;
            succeeded = true;
        } else if (m_register) {
            // Registration returns a code id without passing through requestCode, so the cooldown
            // is checked here as well.
            cooldown().ensureCanSend();
            auto work = account->registerWithPassword(m_email, m_nickname, m_password);
            const QString otpId = co_await work;
            if (self) enterCodeStep(otpId);
        } else {
            auto work = account->signInWithPassword(m_email, m_password);
            co_await work;
            succeeded = true;
        }
    } catch (const PocketBaseEmailNotVerifiedException &) {
        // C++ allows no co_await inside a catch handler, so the case is only noted here and the
        // code is requested after the try. Following a sign-in attempt just m_codeStep is then
        // set, and the next submit takes the confirm branch.
        unverified = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (unverified) {
        // The account exists but its address is not confirmed: the page becomes "Verify Email".
        try {
            auto work = requestCode();
            co_await work;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
    }
    if (failure) showError(failure);
    if (succeeded) emit signedIn();
}

QCoro::Task<> EmailAuthViewModel::runResend() {
    if (!m_account || busy()) co_return;
    QPointer self(this);
    std::exception_ptr failure;
    try {
        auto work = requestCode();
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) showError(failure);
}
