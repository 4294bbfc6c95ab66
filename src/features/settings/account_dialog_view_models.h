#pragma once

#include "features/settings/otp_cooldown_ticker.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class SettingsController;

// The nickname dialog: the field starts with the current nickname; saving runs the controller's
// update and asks the dialog to close, a failure stays in the dialog's error line. While the
// update runs the dialog cannot be dismissed.
class AccountNicknameViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/settings_controller.h")

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit AccountNicknameViewModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    // Also fills the field with the current nickname.
    void setSettings(SettingsController *settings);
    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const QString &errorText() const { return m_errorText; }
    bool busy() const;

    Q_INVOKABLE void save() { runSave(); }
    QCoro::Task<> runSave();

signals:
    void settingsChanged();
    void nameChanged();
    void changed();
    void saved();

private:
    QPointer<SettingsController> m_settings;
    QMetaObject::Connection m_connection;
    QString m_name;
    QString m_errorText;
};

// The bind-e-mail dialog: an e-mail step, then a code step that sets the account's password.
// The resend button follows the same 60-second cooldown as the e-mail page.
class AccountBindEmailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/settings_controller.h")

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString otpCode READ otpCode WRITE setOtpCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordConfirm READ passwordConfirm WRITE setPasswordConfirm NOTIFY fieldsChanged)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QString codeSentText READ codeSentText NOTIFY changed)
    Q_PROPERTY(QString resendText READ resendText NOTIFY cooldownChanged)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY cooldownChanged)

public:
    explicit AccountBindEmailViewModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    OtpCooldownTicker &cooldown() { return m_cooldown; }

    const QString &email() const { return m_email; }
    void setEmail(const QString &text) { setField(m_email, text); }
    const QString &otpCode() const { return m_otpCode; }
    void setOtpCode(const QString &text) { setField(m_otpCode, text); }
    const QString &password() const { return m_password; }
    void setPassword(const QString &text) { setField(m_password, text); }
    const QString &passwordConfirm() const { return m_passwordConfirm; }
    void setPasswordConfirm(const QString &text) { setField(m_passwordConfirm, text); }

    bool codeSent() const { return m_codeSent; }
    bool busy() const;
    const QString &errorText() const { return m_errorText; }
    QString title() const;
    QString primaryText() const;
    QString codeSentText() const;
    QString resendText() const { return m_cooldown.resendLabel(); }
    bool resendEnabled() const { return !busy() && m_cooldown.remainingSeconds() == 0; }

    // Sends the code before one was sent, else completes the binding.
    Q_INVOKABLE void submit() { runSubmit(); }
    Q_INVOKABLE void resendCode() { runSend(); }
    QCoro::Task<> runSubmit();
    QCoro::Task<> runSend();

signals:
    void settingsChanged();
    void fieldsChanged();
    void changed();
    void cooldownChanged();
    void bound();

private:
    void setField(QString &field, const QString &text);
    void setErrorText(const QString &text);

    QPointer<SettingsController> m_settings;
    QMetaObject::Connection m_connection;
    QString m_email, m_otpCode, m_password, m_passwordConfirm;
    bool m_codeSent = false;
    QString m_errorText;
    OtpCooldownTicker m_cooldown;
};
