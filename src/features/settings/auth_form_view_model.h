#pragma once

#include "application/state/settings_follower.h"
#include "features/settings/otp_cooldown_ticker.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class SettingsController;

// What the forms that e-mail codes share (the e-mail page, the bind-e-mail dialog): the settings
// controller, whose sign-in-in-progress flag is "busy", the error line, and the resend cooldown.
class AuthFormViewModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_MOC_INCLUDE("application/state/settings_controller.h")

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The resend button, recomputed from the clock at every tick of the cooldown.
    Q_PROPERTY(QString resendText READ resendText NOTIFY cooldownChanged)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY cooldownChanged)

public:
    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    OtpCooldownTicker &cooldown() { return m_cooldown; }
    bool busy() const;
    const QString &errorText() const { return m_errorText; }
    QString resendText() const { return m_cooldown.resendLabel(); }
    bool resendEnabled() const { return !busy() && m_cooldown.remainingSeconds() == 0; }

signals:
    void settingsChanged();
    // The form's text fields.
    void fieldsChanged();
    // Mode, step, error and everything derived from them and the busy flag.
    void changed();
    void cooldownChanged();

protected:
    explicit AuthFormViewModel(QObject *parent = nullptr);
    void setField(QString &field, const QString &text);
    void setErrorText(const QString &text);

    QPointer<SettingsController> m_settings;

private:
    SettingsFollower m_settingsFollower;
    QString m_errorText;
    OtpCooldownTicker m_cooldown;
};
