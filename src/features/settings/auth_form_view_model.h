#pragma once

#include "application/state/settings_follower.h"
#include "features/settings/otp_cooldown_ticker.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class AccountController;

// What the forms that e-mail codes share (the e-mail page, the bind-e-mail dialog): the account
// controller, whose sign-in-in-progress flag is "busy", the error line, and the resend cooldown.
class AuthFormViewModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_MOC_INCLUDE("application/state/account_controller.h")

    Q_PROPERTY(AccountController *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The resend button, recomputed from the clock at every tick of the cooldown.
    Q_PROPERTY(QString resendText READ resendText NOTIFY cooldownChanged)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY cooldownChanged)

public:
    AccountController *account() const { return m_account; }
    void setAccount(AccountController *account);
    OtpCooldownTicker &cooldown() { return m_cooldown; }
    bool busy() const;
    const QString &errorText() const { return m_errorText; }
    QString resendText() const { return m_cooldown.resendLabel(); }
    bool resendEnabled() const { return !busy() && m_cooldown.remainingSeconds() == 0; }

signals:
    void accountChanged();
    // The form's text fields.
    void fieldsChanged();
    // Mode, step, error and everything derived from them and the busy flag.
    void changed();
    void cooldownChanged();

protected:
    explicit AuthFormViewModel(QObject *parent = nullptr);
    void setField(QString &field, const QString &text);
    void setErrorText(const QString &text);

    QPointer<AccountController> m_account;

private:
    SettingsFollower m_accountFollower;
    QString m_errorText;
    OtpCooldownTicker m_cooldown;
};
