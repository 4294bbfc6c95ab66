/*
 * Drives two account dialogs, one that renames the user and one that binds an e-mail address in
 * two steps. Each action refuses to start without an account or while busy, awaits the account
 * controller and keeps a thrown exception until the wait is over. Only if the view model still
 * exists does it then show the error text or signal success.
 */
#include "features/settings/account_dialog_view_models.h"

#include "application/state/account_controller.h"
#include "features/settings/auth_error_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
using l10n::texts;
using l10n::t;
}  // namespace

// ---- nickname ---------------------------------------------------------------------------------------------

AccountNicknameViewModel::AccountNicknameViewModel(QObject *parent) : QObject(parent) {}

void AccountNicknameViewModel::setAccount(AccountController *account) {
    if (account == m_account) return;
    // Following ends before the pointer changes, so the previous account can no longer trigger
    // changed() here.
    m_accountFollower.stop();
    m_account = account;
    if (account) {
        m_accountFollower.follow(
            account, {&AccountController::isUpdatingSyncUserNameChanged, &AccountController::syncUserNameChanged}, this,
            &AccountNicknameViewModel::changed);
        // The field is filled only when an account is set. A later change of the stored nickname
        // emits changed() but does not overwrite what the user has typed.
        setName(account->syncUserNameText());
    }
    emit accountChanged();
    emit changed();
}

void AccountNicknameViewModel::setName(const QString &name) {
    if (name == m_name) return;
    m_name = name;
    emit nameChanged();
}

bool AccountNicknameViewModel::busy() const { return m_account && m_account->isUpdatingSyncUserName(); }

QCoro::Task<> AccountNicknameViewModel::runSave() {
    if (!m_account || busy()) co_return;
    QPointer self(this);
    std::exception_ptr failure;
    try {
        auto work = m_account->updateSyncUserName(m_name);
        co_await work;
    } catch (...) {
        // The exception is only stored here, so that the check of self comes before any member is
        // touched, on failure as on success.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        m_errorText = authErrorText(failure);
        emit changed();
        co_return;
    }
    emit saved();
}

// ---- bind e-mail ------------------------------------------------------------------------------------------

AccountBindEmailViewModel::AccountBindEmailViewModel(QObject *parent) : AuthFormViewModel(parent) {}

QString AccountBindEmailViewModel::title() const {
    return m_codeSent ? t("accountBindTitleVerify") : t("accountBindEmail");
}

QString AccountBindEmailViewModel::primaryText() const {
    return m_codeSent ? t("accountBindComplete") : t("authSendCode");
}

QString AccountBindEmailViewModel::codeSentText() const {
    // The address is trimmed for display only; the requests get the field as typed.
    return texts().text(QStringLiteral("authCodeSentTo"), {{QStringLiteral("email"), m_email.trimmed()}});
}

QCoro::Task<> AccountBindEmailViewModel::runSend() {
    if (!m_account || busy()) co_return;
    QPointer self(this);
    std::exception_ptr failure;
    try {
        // Inside the try, so that an exception from the cooldown check ends up in the error line
        // like a failed request.
        cooldown().ensureCanSend();
        auto work = m_account->requestBindEmail(m_email);
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        setErrorText(authErrorText(failure));
        co_return;
    }
    // Reached only after a successful request, so a failed one does not start the cooldown and
    // leaves the dialog on its current step.
    cooldown().start();
    m_codeSent = true;
    // A resend passes through here too, and a code typed for the earlier message should not stay
    // in the field.
    setField(m_otpCode, {});
    setErrorText({});
}

// One button serves both steps. The first press sends the code and returns; after a successful
// send the next press confirms it. If sending fails, m_codeSent stays false and the next press
// sends again.
QCoro::Task<> AccountBindEmailViewModel::runSubmit() {
    if (!m_codeSent) {
        auto work = runSend();
        co_await work;
        co_return;
    }
    if (!m_account || busy()) co_return;
    QPointer self(this);
    std::exception_ptr failure;
    try {
        auto work = m_account->confirmBindEmail(m_otpCode, m_email, m_password, m_passwordConfirm);
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure)
        setErrorText(authErrorText(failure));
    else
        emit bound();
}
