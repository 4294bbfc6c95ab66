#pragma once

#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>

class SettingsController;

// The notification page: todo reminders, the supervisor's result notices and the ambient sound.
// Turning either notice switch on first asks for notification permission; the value is stored
// whatever the answer, but a failed request stores nothing.
class NotificationSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(bool remindersEnabled READ remindersEnabled NOTIFY changed)
    Q_PROPERTY(bool tobbinResultNotifications READ tobbinResultNotifications NOTIFY changed)
    Q_PROPERTY(bool ambientSound READ ambientSound NOTIFY changed)
    Q_PROPERTY(QString tobbinResultTitle READ tobbinResultTitle NOTIFY changed)
    Q_PROPERTY(QString tobbinResultSubtitle READ tobbinResultSubtitle NOTIFY changed)

public:
    // Asks the system for permission; the answer does not matter here, only whether it raised.
    using PermissionRequest = std::function<QCoro::Task<bool>()>;

    explicit NotificationSettingsViewModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    // Without one, the running reminder service's request (none when no service is registered).
    void setPermissionRequest(PermissionRequest request) { m_permission = std::move(request); }

    bool remindersEnabled() const;
    bool tobbinResultNotifications() const;
    bool ambientSound() const;
    QString tobbinResultTitle() const;
    QString tobbinResultSubtitle() const;

    Q_INVOKABLE void setRemindersEnabled(bool value);
    Q_INVOKABLE void setTobbinResultNotifications(bool value);
    Q_INVOKABLE void setAmbientSound(bool value);

    // The permission step then the setter; completes when stored (or refused by a failure).
    QCoro::Task<> applyReminders(bool value);
    QCoro::Task<> applyTobbinResults(bool value);

signals:
    void settingsChanged();
    void changed();

private:
    // False when the request raised: nothing is stored then.
    QCoro::Task<bool> permissionStep(bool value);

    QPointer<SettingsController> m_settings;
    SettingsFollower m_settingsFollower;
    PermissionRequest m_permission;
};
