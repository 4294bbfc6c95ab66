pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The settings hub, pushed on a StackView. Needs:
//   settings     SettingsController
//   lists        ListsController
//   todos        TodoController
//   coldArchive  ColdArchiveController
//   services     ScreenServices (the root's backup export/import, archive restore/delete; the
//                account entry asks it for the account page)
//   reviewController  AppReviewController (optional; the about page's review card)
// Its supervisor entry asks the window for the worker settings (workerSettingsRequested), which
// come with the root's worker actions.
// Other settings pages open from the entries table of settings_page_view_model.cpp.
Page {
    id: page
    objectName: "settingsPage"
    required property SettingsController settings
    required property AccountController account
    required property ListsController lists
    required property TodoController todos
    required property ColdArchiveController coldArchive
    required property ScreenServices services
    property AppReviewController reviewController
    signal workerSettingsRequested

    function openPage(url) {
        if (url === "" || !page.StackView.view)
            return
        if (url.endsWith("/TobbinSettingsPage.qml")) {
            page.workerSettingsRequested()
            return
        }
        if (url.endsWith("/AboutPage.qml"))
            page.StackView.view.push(url, { settings: page.settings, reviewController: page.reviewController })
        else
            page.StackView.view.push(url, { settings: page.settings })
    }

    title: L10n.t("settingsTitle")
    background: Rectangle { color: AppTheme.pageBackground }

    SettingsPageViewModel {
        id: vm
        settings: page.settings
        account: page.account
    }

    header: AppTopBar {
        title: page.title
        showBack: page.StackView.view !== null && page.StackView.index > 0
        onBackRequested: page.StackView.view.pop()
    }

    Flickable {
        id: flick
        objectName: "settings-scroll"
        anchors.fill: parent
        clip: true
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            // A centred column at most 720 wide, 16 from the edges on narrow windows.
            x: Math.max(16, (flick.width - 720) / 2)
            y: 16
            width: flick.width - 2 * x
            spacing: 0

            SettingsSectionCard {
                Layout.fillWidth: true
                visible: vm.showsAccountEntry

                SettingsListTile {
                    objectName: "settings-account-entry"
                    iconName: "person"
                    title: L10n.t("settingsAccountTitle")
                    subtitle: vm.accountAvailable ? L10n.t("settingsAccountSubtitle") : L10n.t("settingsEntryUnavailable")
                    enabled: vm.accountAvailable
                    opacity: enabled ? 1 : 0.55
                    onClicked: page.services.openPage(AppPage.Account, {})
                    MaterialIcon { name: "chevron_right"; color: AppTheme.mutedInk }
                }
                SettingsListTile {
                    objectName: "settings-sync-interval"
                    iconName: "sync"
                    title: L10n.t("settingsSyncIntervalTitle")
                    subtitle: L10n.t("settingsSyncIntervalSubtitle")
                    hoverEnabled: false

                    SettingsComboBox {
                        objectName: "settings-sync-interval-box"
                        // Wider than 180 when a larger text needs it.
                        width: Math.max(180, implicitWidth)
                        model: vm.syncIntervalOptions
                        textRole: "label"
                        currentIndex: vm.syncIntervalIndex
                        onActivated: index => vm.chooseSyncInterval(index)
                    }
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("settingsLanguageTitle")

                SettingsComboBox {
                    objectName: "settings-language"
                    Layout.fillWidth: true
                    model: vm.languageLabels
                    currentIndex: vm.languageIndex
                    onActivated: index => vm.chooseLanguage(index)
                }
                Text {
                    Layout.fillWidth: true
                    Layout.topMargin: Metrics.space4
                    text: L10n.t("settingsLanguageHint")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.settingsHintFont
                    color: AppTheme.mutedInk
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true

                SettingsListTile {
                    objectName: "settings-notifications-entry"
                    iconName: "notifications"
                    title: L10n.t("settingsNotificationsTitle")
                    subtitle: L10n.t("settingsNotificationsSubtitle")
                    onClicked: page.openPage(vm.notificationsUrl)
                    MaterialIcon { name: "chevron_right"; color: AppTheme.mutedInk }
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("settingsTodosTitle")

                SettingsListTile {
                    objectName: "settings-auto-archive"
                    title: L10n.t("settingsAutoArchiveTitle")
                    subtitle: L10n.t("settingsAutoArchiveSubtitle")
                    onClicked: vm.setAutoColdArchive(!vm.autoColdArchive)

                    Switch {
                        objectName: "settings-auto-archive-switch"
                        checked: vm.autoColdArchive
                        onToggled: vm.setAutoColdArchive(checked)
                    }
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("settingsLocalDataTitle")

                LocalDataSection {
                    Layout.fillWidth: true
                    settings: page.settings
                    lists: page.lists
                    coldArchive: page.coldArchive
                    services: page.services
                    onMessage: text => snackBar.show(text)
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("settingsMoreTitle")

                Repeater {
                    model: vm.pageEntries
                    delegate: SettingsListTile {
                        required property var modelData
                        objectName: "settings-entry-" + modelData.key
                        iconName: modelData.iconName
                        title: modelData.title
                        subtitle: modelData.subtitle
                        enabled: modelData.available
                        opacity: enabled ? 1 : 0.55
                        onClicked: page.openPage(modelData.url)
                        MaterialIcon { name: "chevron_right"; color: AppTheme.mutedInk }
                    }
                }
            }
        }
    }

    AppSnackBar {
        id: snackBar
        objectName: "settings-snackbar"
    }
}
