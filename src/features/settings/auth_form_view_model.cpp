/*
 * Base for forms that e-mail codes: it turns locale changes, cooldown ticks and the account's
 * authenticating flag into the changed and cooldownChanged signals.
 */
#include "features/settings/auth_form_view_model.h"

#include "application/state/account_controller.h"
#include "l10n/localization_state.h"

AuthFormViewModel::AuthFormViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        emit changed();
        emit cooldownChanged();
    });
    connect(&m_cooldown, &OtpCooldownTicker::ticked, this, &AuthFormViewModel::cooldownChanged);
}

void AuthFormViewModel::setAccount(AccountController *account) {
    if (account == m_account) return;
    m_accountFollower.stop();
    m_account = account;
    // resendEnabled depends on busy() but notifies through cooldownChanged, so a change of the
    // flag has to emit both signals.
    m_accountFollower.follow(account, {&AccountController::isSyncAuthenticatingChanged}, this, [this] {
        emit changed();
        emit cooldownChanged();
    });
    emit accountChanged();
    emit changed();
}

bool AuthFormViewModel::busy() const { return m_account && m_account->isSyncAuthenticating(); }

void AuthFormViewModel::setField(QString &field, const QString &text) {
    // Equal text is dropped, which stops a two-way binding from echoing.
    if (field == text) return;
    field = text;
    emit fieldsChanged();
}

void AuthFormViewModel::setErrorText(const QString &text) {
    m_errorText = text;
    emit changed();
}
