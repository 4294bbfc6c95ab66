#include "features/settings/auth_form_view_model.h"

#include "application/state/settings_controller.h"
#include "l10n/localization_state.h"

AuthFormViewModel::AuthFormViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        emit changed();
        emit cooldownChanged();
    });
    connect(&m_cooldown, &OtpCooldownTicker::ticked, this, &AuthFormViewModel::cooldownChanged);
}

void AuthFormViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    m_settingsFollower.follow(settings, {&SettingsController::isSyncAuthenticatingChanged}, this, [this] {
        emit changed();
        emit cooldownChanged();
    });
    emit settingsChanged();
    emit changed();
}

bool AuthFormViewModel::busy() const { return m_settings && m_settings->isSyncAuthenticating(); }

void AuthFormViewModel::setField(QString &field, const QString &text) {
    if (field == text) return;
    field = text;
    emit fieldsChanged();
}

void AuthFormViewModel::setErrorText(const QString &text) {
    m_errorText = text;
    emit changed();
}
