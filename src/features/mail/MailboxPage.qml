import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Types

// The system mailbox: the mails newest first, their detail sheet, the tile menu and selection mode.
// Every rule lives in MailboxPageModel; this lays it out.
Page {
    id: page
    required property MailboxController mailbox
    property SettingsController settings: null

    signal backRequested

    objectName: "mailboxPage"
    background: Rectangle { color: AppTheme.pageBackground }

    MailboxPageModel {
        id: viewModel
        mailbox: page.mailbox
        settings: page.settings
        onDetailRequested: detailSheet.open()
        onConfirmRequested: (title, text) => {
            confirmDialog.title = title
            confirmDialog.text = text
            confirmDialog.open()
        }
        onMessage: text => snackBar.show(text)
    }
    MailListModel {
        id: mails
        mailbox: page.mailbox
    }

    header: ToolBar {
        implicitHeight: 56
        background: Rectangle { color: AppTheme.cardBackground }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 4

            AppIconButton {
                visible: !viewModel.selectionMode && page.StackView.view !== null
                iconName: "arrow_back"
                iconColor: AppTheme.ink
                toolTipText: L10n.t("commonBack")
                onClicked: {
                    page.backRequested()
                    page.StackView.view.pop()
                }
            }
            AppIconButton {
                objectName: "mailbox-exit-selection"
                visible: viewModel.selectionMode
                iconName: "close"
                iconColor: AppTheme.ink
                toolTipText: L10n.t("mailboxExitSelection")
                onClicked: viewModel.exitSelection()
            }
            Label {
                objectName: "mailbox-title"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                text: viewModel.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 17
                font.bold: true
                color: AppTheme.ink
            }
            AppIconButton {
                objectName: "mailbox-mark-all-read"
                visible: !viewModel.selectionMode && viewModel.showMarkAllRead
                iconName: "done_all"
                iconColor: AppTheme.ink
                toolTipText: L10n.t("mailboxMarkAllRead")
                onClicked: viewModel.markAllRead()
            }
            AppIconButton {
                objectName: "mailbox-clear-read"
                visible: !viewModel.selectionMode
                enabled: viewModel.canClearRead
                iconName: "cleaning_services"
                iconColor: AppTheme.ink
                toolTipText: L10n.t("mailboxClearRead")
                onClicked: viewModel.requestClearRead()
            }
            AppIconButton {
                objectName: "mailbox-select-mode"
                visible: !viewModel.selectionMode
                enabled: viewModel.canEnterSelection
                iconName: "checklist"
                iconColor: AppTheme.ink
                toolTipText: L10n.t("mailboxSelect")
                onClicked: viewModel.enterSelection("")
            }
            AppIconButton {
                objectName: "mailbox-select-all"
                visible: viewModel.selectionMode
                enabled: viewModel.canSelectAll
                iconName: viewModel.allSelected ? "deselect" : "select_all"
                iconColor: AppTheme.ink
                toolTipText: viewModel.allSelected ? L10n.t("mailboxClearSelection") : L10n.t("mailboxSelectAll")
                onClicked: viewModel.selectAll()
            }
            AppIconButton {
                objectName: "mailbox-delete-selected"
                visible: viewModel.selectionMode
                enabled: viewModel.canDeleteSelected
                iconName: "delete_outline"
                iconColor: AppTheme.ink
                toolTipText: L10n.t("mailboxDeleteSelected")
                onClicked: viewModel.requestDeleteSelected()
            }
        }
    }

    Keys.onEscapePressed: event => {
        if (viewModel.selectionMode) {
            viewModel.exitSelection()
            event.accepted = true
        }
    }

    Column {
        objectName: "mailbox-empty"
        visible: viewModel.empty
        anchors.centerIn: parent
        spacing: 12

        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "mail_outline"
            size: 40
            color: AppTheme.accentSoft
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.t("mailboxEmpty")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: AppTheme.ink
        }
    }

    ListView {
        id: list
        objectName: "mailbox-list"
        visible: !viewModel.empty
        width: Math.min(parent.width, 720)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        clip: true
        model: mails
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: MailTile {
            width: ListView.view.width
            pageModel: viewModel
        }
    }

    MailDetailSheet {
        id: detailSheet
        pageModel: viewModel
    }

    Dialog {
        id: confirmDialog
        objectName: "mailbox-confirm"
        property string text
        anchors.centerIn: parent
        modal: true
        width: Math.min(page.width - 48, 400)
        onAccepted: viewModel.confirm(true)
        onRejected: viewModel.confirm(false)

        Label {
            width: parent.width
            text: confirmDialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.ink
        }
        footer: DialogButtonBox {
            AppTextButton {
                objectName: "mailbox-confirm-cancel"
                text: L10n.t("mailboxCancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            AppFilledButton {
                objectName: "mailbox-confirm-delete"
                text: L10n.t("mailboxDelete")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }

    Rectangle {
        id: snackBar
        objectName: "mailbox-snack-bar"
        property string text
        function show(message) {
            text = message
            visible = true
            hideTimer.restart()
        }
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, snackText.implicitWidth + 32)
        height: snackText.implicitHeight + 24
        radius: 8
        color: AppTheme.snackBarBackground

        Label {
            id: snackText
            anchors.centerIn: parent
            text: snackBar.text
            textFormat: Text.PlainText
            color: AppTheme.snackBarText
        }
        Timer {
            id: hideTimer
            interval: 4000
            onTriggered: snackBar.visible = false
        }
    }
}
