pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Mail

// The drawer's content: the account row with the mailbox button, the smart lists with their open
// counts, and the menu at the bottom.
Rectangle {
    id: panel
    required property HomePageViewModel vm
    property string avatarId
    property MailboxController mailbox
    // A smart list's storage id, or one of the window's pages (AppPage.Kind).
    signal smartListRequested(int kind)  // kind: ListKind.Kind
    signal entryRequested(int page)

    color: AppTheme.sheetBackground

    // Gives the keyboard to the drawer's first entry; the ring shows there only after a Tab.
    function takeFocus() {
        accountEntry.forceActiveFocus()
    }

    component SmartItem: ItemDelegate {
        id: smart
        property string iconName
        property string label
        property int count: 0
        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        leftPadding: Metrics.space10
        rightPadding: Metrics.space10
        contentItem: RowLayout {
            spacing: Metrics.space7
            MaterialIcon {
                name: smart.iconName
                size: Metrics.iconXl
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
        focusPolicy: Qt.StrongFocus
        leftPadding: Metrics.space10
        rightPadding: Metrics.space8
        hoverEnabled: true
        contentItem: RowLayout {
            spacing: Metrics.space7
            opacity: entry.enabled ? 1 : 0.45
            MaterialIcon {
                name: entry.iconName
                size: Metrics.iconXl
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
                size: Metrics.iconLg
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
                Layout.topMargin: Metrics.space8
                Layout.rightMargin: Metrics.space6
                spacing: Metrics.space2
                ItemDelegate {
                    id: accountEntry
                    objectName: "home-account-entry"
                    Layout.fillWidth: true
                    focusPolicy: Qt.StrongFocus
                    // Tab goes round the drawer while it is open, not on to the page under it.
                    KeyNavigation.backtab: settingsEntry
                    leftPadding: Metrics.space8
                    onClicked: panel.entryRequested(AppPage.Account)
                    contentItem: RowLayout {
                        spacing: Metrics.space6
                        ProfileAvatar {
                            avatarId: panel.avatarId
                            diameter: 44
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Metrics.space1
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
                    onClicked: panel.entryRequested(AppPage.Mailbox)
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: Metrics.space6
                Layout.bottomMargin: Metrics.space4
                height: 1
                color: AppTheme.outlineVariant
            }
            Label {
                Layout.leftMargin: Metrics.space10
                Layout.bottomMargin: Metrics.space2
                text: L10n.t("homeSmartLists")
                font: AppTheme.font(13, Font.DemiBold)
                color: AppTheme.readableOn(AppTheme.accentSoft, AppTheme.sheetBackground)
            }
            SmartItem {
                objectName: "home-smart-tobbin"
                iconName: "auto_awesome"
                label: panel.vm.tobbinListTitle
                count: panel.vm.tobbinOpenCount
                onClicked: panel.smartListRequested(ListKind.Tobbin)
            }
            SmartItem {
                objectName: "home-smart-today"
                iconName: "today"
                label: L10n.t("homeTodayList")
                count: panel.vm.todayOpenCount
                onClicked: panel.smartListRequested(ListKind.Today)
            }
            SmartItem {
                objectName: "home-smart-important"
                iconName: "priority_high"
                label: L10n.t("homeImportantList")
                count: panel.vm.importantOpenCount
                onClicked: panel.smartListRequested(ListKind.Important)
            }
            SmartItem {
                objectName: "home-smart-recently-updated"
                iconName: "history"
                label: panel.vm.recentlyUpdatedTitle
                count: panel.vm.recentlyUpdatedCount
                onClicked: panel.smartListRequested(ListKind.RecentlyUpdated)
            }
            SmartItem {
                objectName: "home-smart-search-all"
                Layout.topMargin: Metrics.space4
                iconName: "search"
                label: L10n.t("homeSearch")
                onClicked: panel.entryRequested(AppPage.Search)
            }
            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: 16
            }
            MenuEntry {
                objectName: "home-tobbin-worker-settings"
                iconName: "dns"
                label: L10n.tWith("homeWorkerSettings", { name: panel.vm.tobbinName })
                onClicked: panel.entryRequested(AppPage.TobbinSettings)
            }
            MenuEntry {
                objectName: "home-appearance-entry"
                iconName: "palette"
                label: L10n.t("homeAppearance")
                onClicked: panel.entryRequested(AppPage.Appearance)
            }
            MenuEntry {
                objectName: "home-tutorial-entry"
                iconName: "menu_book"
                label: L10n.t("homeGettingStarted")
                onClicked: panel.entryRequested(AppPage.Tutorial)
            }
            MenuEntry {
                objectName: "home-about-entry"
                iconName: "info"
                label: L10n.t("homeAbout")
                onClicked: panel.entryRequested(AppPage.About)
            }
            MenuEntry {
                id: settingsEntry
                objectName: "home-settings-entry"
                KeyNavigation.tab: accountEntry
                Layout.bottomMargin: Metrics.space6
                iconName: "settings"
                label: L10n.t("homeAppSettings")
                onClicked: panel.entryRequested(AppPage.Settings)
            }
        }
    }
}
