pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The system mailbox: the mails newest first, their detail sheet, the tile menu and selection mode.
// Every rule lives in MailboxPageModel; this lays it out.
//
// Needs: `mailbox` (MailboxController) and `settings` (SettingsController, for the supervisor's
// name as the label of its mails). Pushed on a StackView, its back button pops it:
//   stack.push("qrc:/Quillmere/Mail/MailboxPage.qml", { mailbox: ..., settings: ... })
Page {
    id: page
    focus: true
    required property MailboxController mailbox
    required property SettingsController settings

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
        implicitHeight: Metrics.control3xl
        background: Rectangle { color: AppTheme.cardBackground }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Metrics.space2
            anchors.rightMargin: Metrics.space2
            spacing: Metrics.space2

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
                Layout.leftMargin: Metrics.space6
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

    // Esc ends a selection first, then leaves the page.
    Keys.onEscapePressed: event => {
        event.accepted = true
        if (viewModel.selectionMode) {
            viewModel.exitSelection()
        } else if (page.StackView.view) {
            page.backRequested()
            page.StackView.view.pop()
        }
    }

    Column {
        objectName: "mailbox-empty"
        visible: viewModel.empty
        anchors.centerIn: parent
        spacing: Metrics.space6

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
        readonly property real side: viewModel.sidePadding(parent.width)
        visible: !viewModel.empty
        anchors.fill: parent
        anchors.leftMargin: side
        anchors.rightMargin: side
        anchors.topMargin: Metrics.space4
        anchors.bottomMargin: Metrics.space4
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

    AppDialog {
        id: confirmDialog
        acceptButton: deleteButton
        objectName: "mailbox-confirm"
        property string text
        width: Math.min(page.width - 48, 400)
        // Every way of closing answers false; after Delete nothing is pending any more. The
        // buttons answer themselves so the order against `closed` is fixed.
        onClosed: viewModel.confirm(false)

        Label {
            width: parent.width
            text: confirmDialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.bodyMedium
            color: AppTheme.ink
        }
        footer: RowLayout {
            spacing: Metrics.space4
            Item { Layout.fillWidth: true }
            AppTextButton {
                objectName: "mailbox-confirm-cancel"
                Layout.bottomMargin: Metrics.space4
                text: L10n.t("mailboxCancel")
                onClicked: confirmDialog.close()
            }
            AppFilledButton {
                id: deleteButton
                objectName: "mailbox-confirm-delete"
                Layout.rightMargin: Metrics.space8
                Layout.bottomMargin: Metrics.space4
                text: L10n.t("mailboxDelete")
                onClicked: {
                    viewModel.confirm(true)
                    confirmDialog.close()
                }
            }
        }
    }

    AppSnackBar {
        id: snackBar
        objectName: "mailbox-snack-bar"
    }
}
