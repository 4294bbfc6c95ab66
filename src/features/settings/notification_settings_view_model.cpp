/*
 * Reads three notification switches and two texts containing a name straight from the settings
 * controller, and sends changes back to it. Controller signals and locale changes are merged into
 * one `changed` signal, on which bound properties are read again. The two notice switches run a
 * coroutine that awaits a permission step and then stores the value, while the ambient sound
 * switch is stored directly.
 */
#include "features/settings/notification_settings_view_model.h"

#include "application/state/settings_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/notifications/todo_reminder_service.h"

namespace {
using l10n::texts;
}  // namespace

NotificationSettingsViewModel::NotificationSettingsViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &NotificationSettingsViewModel::changed);
}

void NotificationSettingsViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    // The listed signals cover what the getters read, including the name inside the two texts. A
    // getter that reads another setting needs that setting's signal added here, or its binding
    // goes stale.
    m_settingsFollower.follow(
        settings,
        {&SettingsController::ambientSoundChanged, &SettingsController::notificationsEnabledChanged,
         &SettingsController::tobbinResultNotificationsChanged, &SettingsController::tobbinNameChanged,
         &SettingsController::languageChanged},
        this, &NotificationSettingsViewModel::changed);
    emit settingsChanged();
    emit changed();
}

bool NotificationSettingsViewModel::remindersEnabled() const {
    return m_settings && m_settings->notificationsEnabled();
}
bool NotificationSettingsViewModel::tobbinResultNotifications() const {
    return m_settings && m_settings->tobbinResultNotifications();
}
bool NotificationSettingsViewModel::ambientSound() const { return m_settings && m_settings->ambientSound(); }

QString NotificationSettingsViewModel::tobbinResultTitle() const {
    const QString name = m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
    return texts().text(QStringLiteral("notificationsTobbinTitle"), {{QStringLiteral("name"), name}});
}

QString NotificationSettingsViewModel::tobbinResultSubtitle() const {
    const QString name = m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
    return texts().text(QStringLiteral("notificationsTobbinSubtitle"), {{QStringLiteral("name"), name}});
}

QCoro::Task<bool> NotificationSettingsViewModel::permissionStep(bool value) {
    // Switching off needs no permission, so nothing is asked and the caller goes straight on to
    // store false.
    if (!value) co_return true;
    try {
        // An injected request takes precedence over the registered service; with neither, the step
        // succeeds without asking. The awaited answer is dropped, so a denial still ends in true.
        if (m_permission) {
            auto ask = m_permission();
            co_await ask;
        } else if (TodoReminderService *service = TodoReminderService::current()) {
            auto ask = service->ensurePermissions();
            co_await ask;
        }
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<> NotificationSettingsViewModel::applyReminders(bool value) {
    QPointer self(this);
    auto step = permissionStep(value);
    const bool go = co_await step;
    // The view model can be destroyed while the request is pending, so `self` is tested before any
    // member is touched. The controller is also read afresh: the value goes to the one set now,
    // not the one set at the time of the call.
    if (!self || !m_settings) co_return;
    if (go)
        m_settings->setNotificationsEnabled(value);
    else
        emit changed();  // the switch shows the stored value again
}

QCoro::Task<> NotificationSettingsViewModel::applyTobbinResults(bool value) {
    QPointer self(this);
    auto step = permissionStep(value);
    const bool go = co_await step;
    if (!self || !m_settings) co_return;
    if (go)
        m_settings->setTobbinResultNotifications(value);
    else
        emit changed();
}

// The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
// this call may return before the value is stored.
void NotificationSettingsViewModel::setRemindersEnabled(bool value) { applyReminders(value); }
void NotificationSettingsViewModel::setTobbinResultNotifications(bool value) { applyTobbinResults(value); }
void NotificationSettingsViewModel::setAmbientSound(bool value) {
    if (m_settings) m_settings->setAmbientSound(value);
}
