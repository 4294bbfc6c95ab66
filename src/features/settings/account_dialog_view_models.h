#pragma once

#include "application/state/settings_follower.h"
#include "features/settings/auth_form_view_model.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class AccountController;

// The nickname dialog: the field starts with the current nickname; saving runs the controller's
// update and asks the dialog to close, a failure stays in the dialog's error line. While the
// update runs the dialog cannot be dismissed.
class AccountNicknameViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/account_controller.h")

    Q_PROPERTY(AccountController *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit AccountNicknameViewModel(QObject *parent = nullptr);

    AccountController *account() const { return m_account; }
    // Also fills the field with the current nickname.
    void setAccount(AccountController *account);
    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const QString &errorText() const { return m_errorText; }
    bool busy() const;

    Q_INVOKABLE void save() { runSave(); }
    QCoro::Task<> runSave();

signals:
    void accountChanged();
    void nameChanged();
    void changed();
    void saved();

private:
    QPointer<AccountController> m_account;
    SettingsFollower m_accountFollower;
    QString m_name;
    QString m_errorText;
};

// The bind-e-mail dialog: an e-mail step, then a code step that sets the account's password.
// The resend button follows the same 60-second cooldown as the e-mail page.
class AccountBindEmailViewModel : public AuthFormViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString otpCode READ otpCode WRITE setOtpCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordConfirm READ passwordConfirm WRITE setPasswordConfirm NOTIFY fieldsChanged)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QString codeSentText READ codeSentText NOTIFY changed)

public:
    explicit AccountBindEmailViewModel(QObject *parent = nullptr);

    const QString &email() const { return m_email; }
    void setEmail(const QString &text) { setField(m_email, text); }
    const QString &otpCode() const { return m_otpCode; }
    void setOtpCode(const QString &text) { setField(m_otpCode, text); }
    const QString &password() const { return m_password; }
    void setPassword(const QString &text) { setField(m_password, text); }
    const QString &passwordConfirm() const { return m_passwordConfirm; }
    void setPasswordConfirm(const QString &text) { setField(m_passwordConfirm, text); }

    bool codeSent() const { return m_codeSent; }
    QString title() const;
    QString primaryText() const;
    QString codeSentText() const;

    // Sends the code before one was sent, else completes the binding.
    Q_INVOKABLE void submit() { runSubmit(); }
    Q_INVOKABLE void resendCode() { runSend(); }
    QCoro::Task<> runSubmit();
    QCoro::Task<> runSend();

signals:
    void bound();

private:
    QString m_email, m_otpCode, m_password, m_passwordConfirm;
    bool m_codeSent = false;
};
