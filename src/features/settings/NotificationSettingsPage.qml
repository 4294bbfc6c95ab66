import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Notifications and sounds, pushed on a StackView. Needs: settings (SettingsController).
// Turning a notice switch on first asks the reminder service for permission.
Page {
    id: page
    objectName: "notificationSettingsPage"
    property SettingsController settings

    title: L10n.t("settingsNotificationsTitle")
    background: Rectangle { color: AppTheme.pageBackground }

    NotificationSettingsViewModel {
        id: vm
        settings: page.settings
    }

    header: AppTopBar {
        title: page.title
        showBack: page.StackView.view !== null && page.StackView.index > 0
        onBackRequested: page.StackView.view.pop()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 0

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("notificationsRemindersCard")

                SettingsListTile {
                    title: L10n.t("notificationsTodoTitle")
                    subtitle: L10n.t("notificationsTodoSubtitle")
                    onClicked: vm.setRemindersEnabled(!vm.remindersEnabled)
                    Switch {
                        id: remindersSwitch
                        objectName: "notifications-reminders-switch"
                        checked: vm.remindersEnabled
                        onToggled: {
                            vm.setRemindersEnabled(checked)
                            checked = Qt.binding(() => vm.remindersEnabled)
                        }
                    }
                }
                SettingsListTile {
                    title: vm.tobbinResultTitle
                    subtitle: vm.tobbinResultSubtitle
                    onClicked: vm.setTobbinResultNotifications(!vm.tobbinResultNotifications)
                    Switch {
                        objectName: "notifications-tobbin-switch"
                        checked: vm.tobbinResultNotifications
                        onToggled: {
                            vm.setTobbinResultNotifications(checked)
                            checked = Qt.binding(() => vm.tobbinResultNotifications)
                        }
                    }
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("notificationsSoundCard")

                SettingsListTile {
                    title: L10n.t("notificationsAmbientTitle")
                    subtitle: L10n.t("notificationsAmbientSubtitle")
                    onClicked: vm.setAmbientSound(!vm.ambientSound)
                    Switch {
                        objectName: "notifications-ambient-switch"
                        checked: vm.ambientSound
                        onToggled: vm.setAmbientSound(checked)
                    }
                }
            }
        }
    }
}
