pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// The account page: the signed-in account with its avatar, nickname, login e-mail, WeChat
// connection, sign-out and deletion, or the guest's invitation to sign in. Everything follows the
// account controller, so a sign-out or a deletion turns the page into the guest layout at once.
// Needs: account (AccountController) and settings (SettingsController, the avatar).
Page {
    id: page
    objectName: "accountPage"
    required property AccountController account
    required property SettingsController settings

    function openDialog(component: Component) {
        const dialog = component.createObject(page, { account: page.account }) as Dialog
        dialog.closed.connect(() => dialog.destroy())
        dialog.open()
    }
    function openSignIn() {
        if (page.StackView.view)
            page.StackView.view.push(signInComponent, { account: page.account })
    }

    title: L10n.t("accountTitle")
    focus: true
    Keys.onEscapePressed: {
        if (page.StackView.view)
            page.StackView.view.pop()
    }
    background: Rectangle { color: AppTheme.pageBackground }

    AccountViewModel {
        id: vm
        account: page.account
        settings: page.settings
        onSnackBarRequested: text => snack.show(text)
    }

    Component {
        id: signInComponent
        SyncLoginPage {}
    }

    header: AppTopBar {
        title: page.title
        showBack: page.StackView.view !== null && page.StackView.index > 0
        onBackRequested: page.StackView.view.pop()
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.4)
    }
    component RowButton: AppOutlinedButton {
        id: rowButton
        property bool busy: false
        topInset: 4
        bottomInset: 4
        contentItem: Row {
            spacing: Metrics.space3
            AppBusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: rowButton.busy
                running: visible
                width: 14
                height: 14
                padding: 0
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: rowButton.text
                textFormat: Text.PlainText
                font: AppTheme.labelLarge
                color: rowButton.enabled ? AppTheme.ink : AppTheme.mutedInk
            }
        }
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
            x: (flick.width - width) / 2
            y: 8
            width: Math.min(flick.width - 32, 720)
            spacing: 0

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("accountTitle")

                // ---- signed in ----
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: vm.signedIn
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: Metrics.space6
                        spacing: Metrics.space7
                        AccountMoodAvatar {
                            avatarId: vm.avatarId
                            diameter: 48
                            onClicked: moodSheet.open()
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Metrics.space2
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: Metrics.space4
                                Text {
                                    objectName: "account-display-name"
                                    Layout.fillWidth: implicitWidth > parent.width - badge.width - 8
                                    Layout.maximumWidth: parent.width - badge.width - 8
                                    text: vm.displayName
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: Fonts.fixed(AppTheme.titleMedium.pixelSize, Font.DemiBold)
                                    color: AppTheme.ink
                                }
                                Rectangle {
                                    id: badge
                                    implicitWidth: badgeText.implicitWidth + 12
                                    implicitHeight: badgeText.implicitHeight + 4
                                    radius: 6
                                    color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
                                    Text {
                                        id: badgeText
                                        anchors.centerIn: parent
                                        text: L10n.t("accountSignedInBadge")
                                        textFormat: Text.PlainText
                                        font: Fonts.fixed(11, Font.DemiBold)
                                        color: AppTheme.accent
                                    }
                                }
                                Item { Layout.fillWidth: true }
                            }
                            Text {
                                objectName: "account-id"
                                Layout.fillWidth: true
                                text: vm.accountIdText
                                textFormat: Text.PlainText
                                wrapMode: Text.WrapAnywhere
                                font: AppTheme.settingsHintFont
                                color: AppTheme.mutedInk
                            }
                        }
                    }

                    Divider {}
                    AccountRow {
                        iconName: "badge"
                        label: L10n.t("accountNickname")
                        value: vm.nicknameValue
                        valueObjectName: "account-nickname-value"
                        hint: L10n.t("accountNicknameHint")
                        RowButton {
                            objectName: "account-nickname-change"
                            text: L10n.t("accountChange")
                            busy: vm.nameBusy
                            enabled: !vm.nameBusy
                            onClicked: page.openDialog(nicknameDialog)
                        }
                    }

                    Divider {}
                    AccountRow {
                        iconName: "mail_outline"
                        label: L10n.t("accountLoginEmail")
                        value: vm.emailValue
                        valueObjectName: "account-email-value"
                        hint: vm.hasOwnEmail ? "" : L10n.t("accountBindHint")
                        Row {
                            visible: vm.hasOwnEmail
                            spacing: Metrics.space2
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "check"
                                size: Metrics.iconMd
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: L10n.t("accountLinked")
                                textFormat: Text.PlainText
                                font: AppTheme.labelLarge
                                color: AppTheme.accent
                            }
                        }
                        RowButton {
                            objectName: "account-bind-email-button"
                            visible: !vm.hasOwnEmail
                            text: L10n.t("accountBindEmail")
                            enabled: !vm.authBusy
                            onClicked: page.openDialog(bindDialog)
                        }
                    }

                    Divider { visible: vm.showsWeChat }
                    AccountRow {
                        visible: vm.showsWeChat
                        iconName: "chat_bubble_outline"
                        label: L10n.t("accountWeChat")
                        value: vm.weChatValue
                        valueObjectName: "account-wechat-value"
                        RowButton {
                            objectName: "account-wechat-connect"
                            visible: !vm.weChatConnected
                            text: L10n.t("accountConnectWeChat")
                            enabled: !vm.authBusy
                            onClicked: vm.connectWeChat()
                        }
                        AppTextButton {
                            objectName: "account-wechat-disconnect"
                            visible: vm.weChatConnected && vm.canUnlinkWeChat
                            text: L10n.t("accountDisconnect")
                            Material.foreground: AppTheme.mutedInk
                            enabled: !vm.authBusy
                            onClicked: unlinkDialog.open()
                        }
                    }

                    Divider {}
                    AppOutlinedButton {
                        objectName: "account-sign-out"
                        Layout.fillWidth: true
                        Layout.topMargin: Metrics.space6
                        enabled: !vm.fullSyncing
                        text: L10n.t("accountSignOut")
                        contentItem: RowLayout {
                            spacing: Metrics.space4
                            Item { Layout.fillWidth: true }
                            MaterialIcon {
                                Layout.alignment: Qt.AlignVCenter
                                name: "logout"
                                size: Metrics.iconMd
                            }
                            Text {
                                Layout.alignment: Qt.AlignVCenter
                                text: L10n.t("accountSignOut")
                                textFormat: Text.PlainText
                                font: AppTheme.labelLarge
                                color: vm.fullSyncing ? AppTheme.mutedInk : AppTheme.ink
                            }
                            Item { Layout.fillWidth: true }
                        }
                        onClicked: vm.signOut()
                    }
                }

                // ---- guest ----
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: !vm.signedIn
                    spacing: Metrics.space6

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Metrics.space7
                        AccountMoodAvatar {
                            avatarId: vm.avatarId
                            diameter: 46
                            onClicked: moodSheet.open()
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Metrics.space2
                            Text {
                                objectName: "account-guest-name"
                                text: vm.displayName
                                textFormat: Text.PlainText
                                font: Fonts.fixed(AppTheme.titleMedium.pixelSize, Font.DemiBold)
                                color: AppTheme.ink
                            }
                            Text {
                                Layout.fillWidth: true
                                text: vm.accountIdText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: AppTheme.settingsHintFont
                                color: AppTheme.mutedInk
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: invite.implicitHeight + 24
                        radius: Metrics.radiusMd
                        color: Qt.rgba(AppTheme.highlightSoft.r, AppTheme.highlightSoft.g, AppTheme.highlightSoft.b, 0.35)
                        RowLayout {
                            id: invite
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: Metrics.space5
                            MaterialIcon {
                                Layout.alignment: Qt.AlignTop
                                name: "cloud_queue"
                                size: Metrics.iconLg
                            }
                            Text {
                                Layout.fillWidth: true
                                text: L10n.t("accountGuestInvite")
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: AppTheme.bodyMedium
                                color: AppTheme.ink
                            }
                        }
                    }
                    AppFilledButton {
                        id: signInButton
                        objectName: "account-sign-in"
                        Layout.fillWidth: true
                        visible: vm.syncConfigured
                        enabled: !vm.authBusy
                        contentItem: RowLayout {
                            Item { Layout.fillWidth: true }
                            spacing: Metrics.space4
                            AppBusyIndicator {
                                Layout.alignment: Qt.AlignVCenter
                                visible: vm.authBusy
                                running: visible
                                Layout.preferredWidth: 16
                                Layout.preferredHeight: 16
                                padding: 0
                            }
                            MaterialIcon {
                                Layout.alignment: Qt.AlignVCenter
                                visible: !vm.authBusy
                                name: "login"
                                size: Metrics.iconMd
                                color: AppTheme.onHighlight
                            }
                            Text {
                                Layout.alignment: Qt.AlignVCenter
                                text: L10n.t("accountSignInRegister")
                                textFormat: Text.PlainText
                                font: AppTheme.labelLarge
                                color: AppTheme.onHighlight
                            }
                            Item { Layout.fillWidth: true }
                        }
                        onClicked: page.openSignIn()
                    }
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                visible: vm.signedIn
                title: L10n.t("accountDeleteTitle")

                Text {
                    Layout.fillWidth: true
                    text: L10n.t("accountDeleteNote")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.settingsHintFont
                    color: AppTheme.mutedInk
                }
                Button {
                    id: deleteButton
                    objectName: "account-delete-button"
                    Layout.fillWidth: true
                    Layout.topMargin: Metrics.space6
                    flat: true
                    enabled: !vm.deleting
                    background: Rectangle {
                        implicitHeight: deleteButton.Material.buttonHeight
                        y: deleteButton.topInset
                        height: deleteButton.height - deleteButton.topInset - deleteButton.bottomInset
                        radius: height / 2
                        color: deleteButton.down ? Qt.rgba(AppTheme.errorColor.r, AppTheme.errorColor.g, AppTheme.errorColor.b, 0.12)
                                                 : "transparent"
                        border.width: 1
                        border.color: AppTheme.errorColor
                        opacity: deleteButton.enabled ? 1 : 0.5
                    }
                    contentItem: RowLayout {
                        Item { Layout.fillWidth: true }
                        spacing: Metrics.space4
                        AppBusyIndicator {
                            Layout.alignment: Qt.AlignVCenter
                            visible: vm.deleting
                            running: visible
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                            padding: 0
                        }
                        MaterialIcon {
                            Layout.alignment: Qt.AlignVCenter
                            visible: !vm.deleting
                            name: "delete_outline"
                            size: Metrics.iconMd
                            color: AppTheme.errorColor
                        }
                        Text {
                            Layout.alignment: Qt.AlignVCenter
                            text: L10n.t("accountDeleteTitle")
                            textFormat: Text.PlainText
                            font: AppTheme.labelLarge
                            color: AppTheme.errorColor
                        }
                        Item { Layout.fillWidth: true }
                    }
                    onClicked: deleteFirst.open()
                }
            }
        }
    }

    AppSnackBar {
        id: snack
        objectName: "account-snackbar"
    }

    // Each opening is a new dialog: its form and cooldown live as long as it is open.
    Component {
        id: nicknameDialog
        AccountNicknameDialog {}
    }
    Component {
        id: bindDialog
        AccountBindEmailDialog {}
    }
    AccountConfirmDialog {
        id: unlinkDialog
        objectName: "account-unlink-dialog"
        title: L10n.t("accountUnlinkTitle")
        text: L10n.t("accountUnlinkText")
        confirmText: L10n.t("accountDisconnect")
        confirmObjectName: "account-unlink-confirm"
        onAnswered: yes => {
            if (yes)
                vm.unlinkWeChat()
        }
    }
    AccountConfirmDialog {
        id: deleteFirst
        objectName: "account-delete-dialog-1"
        title: L10n.t("accountDeleteTitle")
        text: L10n.t("accountDeleteNote")
        confirmText: L10n.t("accountDeleteOk")
        confirmObjectName: "account-delete-continue"
        onAnswered: yes => {
            if (yes)
                deleteSecond.open()
        }
    }
    AccountConfirmDialog {
        id: deleteSecond
        objectName: "account-delete-dialog-2"
        title: L10n.t("accountDeleteConfirmTitle")
        text: vm.deleteConfirmText
        confirmText: L10n.t("accountDeleteConfirm")
        confirmObjectName: "account-delete-confirm"
        destructive: true
        onAnswered: yes => {
            if (yes)
                vm.deleteAccount()
        }
    }
    MoodAvatarPickerSheet {
        id: moodSheet
        settings: page.settings
    }
}
