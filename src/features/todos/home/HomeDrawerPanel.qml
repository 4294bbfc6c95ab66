pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Mail

// The drawer's content: the account row with the mailbox button, the smart lists with their open
// counts, and the menu at the bottom. Entries whose page is not available are shown disabled.
Rectangle {
    id: panel
    required property HomePageViewModel vm
    property string avatarId
    property MailboxController mailbox
    // Entry key -> whether its page can be opened.
    property var available: ({})
    // A smart list's storage id, or an entry key of a page.
    signal smartListRequested(string target)
    signal entryRequested(string key)

    color: AppTheme.sheetBackground

    component SmartItem: ItemDelegate {
        id: smart
        property string iconName
        property string label
        property int count: 0
        Layout.fillWidth: true
        leftPadding: 20
        rightPadding: 20
        contentItem: RowLayout {
            spacing: 14
            MaterialIcon {
                name: smart.iconName
                size: 22
            }
            Label {
                Layout.fillWidth: true
                text: smart.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyLarge
                color: AppTheme.ink
            }
            Label {
                objectName: smart.objectName + "-count"
                visible: smart.count > 0
                text: String(smart.count)
                font: AppTheme.bodyMedium
                color: AppTheme.mutedInk
            }
        }
    }
    component MenuEntry: ItemDelegate {
        id: entry
        property string iconName
        property string label
        Layout.fillWidth: true
        leftPadding: 20
        rightPadding: 16
        hoverEnabled: true
        AppToolTip {
            text: L10n.t("homeUnavailable")
            visible: !entry.enabled && entry.hovered
            delay: 300
        }
        contentItem: RowLayout {
            spacing: 14
            opacity: entry.enabled ? 1 : 0.45
            MaterialIcon {
                name: entry.iconName
                size: 22
            }
            Label {
                Layout.fillWidth: true
                text: entry.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyLarge
                color: AppTheme.ink
            }
            MaterialIcon {
                name: "chevron_right"
                size: 20
                color: AppTheme.mutedInk
            }
        }
    }

    Flickable {
        objectName: "home-profile-drawer-scroll"
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: parent.width
            height: Math.max(panel.height, implicitHeight)
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.rightMargin: 12
                spacing: 4
                ItemDelegate {
                    objectName: "home-account-entry"
                    Layout.fillWidth: true
                    enabled: panel.available.account === true
                    leftPadding: 16
                    onClicked: panel.entryRequested("account")
                    contentItem: RowLayout {
                        spacing: 12
                        ProfileAvatar {
                            avatarId: panel.avatarId
                            diameter: 44
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: panel.vm.displayName
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: AppTheme.titleMedium
                                color: AppTheme.ink
                            }
                            Label {
                                Layout.fillWidth: true
                                text: L10n.t("homeAccountSubtitle")
                                wrapMode: Text.Wrap
                                font: AppTheme.bodySmall
                                color: AppTheme.mutedInk
                            }
                        }
                    }
                }
                MailboxEntryButton {
                    mailbox: panel.mailbox
                    enabled: panel.available.mailbox === true
                    onClicked: panel.entryRequested("mailbox")
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 8
                height: 1
                color: AppTheme.outlineVariant
            }
            Label {
                Layout.leftMargin: 20
                Layout.bottomMargin: 4
                text: L10n.t("homeSmartLists")
                font: AppTheme.font(13, Font.DemiBold)
                color: AppTheme.accentSoft
            }
            SmartItem {
                objectName: "home-smart-tobbin"
                iconName: "auto_awesome"
                label: panel.vm.tobbinListTitle
                count: panel.vm.tobbinOpenCount
                onClicked: panel.smartListRequested("tobbin")
            }
            SmartItem {
                objectName: "home-smart-today"
                iconName: "today"
                label: L10n.t("homeTodayList")
                count: panel.vm.todayOpenCount
                onClicked: panel.smartListRequested("today")
            }
            SmartItem {
                objectName: "home-smart-important"
                iconName: "priority_high"
                label: L10n.t("homeImportantList")
                count: panel.vm.importantOpenCount
                onClicked: panel.smartListRequested("important")
            }
            SmartItem {
                objectName: "home-smart-recently-updated"
                iconName: "history"
                label: panel.vm.recentlyUpdatedTitle
                count: panel.vm.recentlyUpdatedCount
                onClicked: panel.smartListRequested("recentlyUpdated")
            }
            SmartItem {
                objectName: "home-smart-search-all"
                Layout.topMargin: 8
                enabled: panel.available.search === true
                iconName: "search"
                label: L10n.t("homeSearch")
                onClicked: panel.entryRequested("search")
            }
            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: 16
            }
            MenuEntry {
                objectName: "home-tobbin-worker-settings"
                enabled: panel.available.tobbinSettings === true
                iconName: "dns"
                label: L10n.t("homeWorkerSettings", { name: panel.vm.tobbinName })
                onClicked: panel.entryRequested("tobbinSettings")
            }
            MenuEntry {
                objectName: "home-appearance-entry"
                enabled: panel.available.appearance === true
                iconName: "palette"
                label: L10n.t("homeAppearance")
                onClicked: panel.entryRequested("appearance")
            }
            MenuEntry {
                objectName: "home-tutorial-entry"
                enabled: panel.available.tutorial === true
                iconName: "menu_book"
                label: L10n.t("homeGettingStarted")
                onClicked: panel.entryRequested("tutorial")
            }
            MenuEntry {
                objectName: "home-about-entry"
                enabled: panel.available.about === true
                iconName: "info"
                label: L10n.t("homeAbout")
                onClicked: panel.entryRequested("about")
            }
            MenuEntry {
                objectName: "home-settings-entry"
                Layout.bottomMargin: 12
                enabled: panel.available.settings === true
                iconName: "settings"
                label: L10n.t("homeAppSettings")
                onClicked: panel.entryRequested("settings")
            }
        }
    }
}
