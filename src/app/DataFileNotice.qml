import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The notice that the data file was found damaged: what could still be read, and where the damaged
// file is kept (the path can be selected and copied). Made only while the notice is due; OK, Esc or
// a tap outside closes it for good.
Item {
    id: notice
    readonly property DataFileStatus status: QuillmereAppState.dataFileStatus

    AppDialog {
        id: dialog
        objectName: "data-file-notice"
        acceptButton: okButton
        title: notice.status.recoveryTitle
        header: PlainDialogTitle { owner: dialog }
        Component.onCompleted: dialog.open()
        onClosed: notice.status.dismissRecoveryNotice()

        contentItem: ColumnLayout {
            spacing: Metrics.space4
            Label {
                objectName: "data-file-notice-text"
                Layout.fillWidth: true
                text: notice.status.recoveryText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.ink
            }
            Label {
                Layout.fillWidth: true
                text: notice.status.damagedCopyLabel
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.ink
            }
            TextEdit {
                objectName: "data-file-notice-path"
                Layout.fillWidth: true
                text: notice.status.damagedCopyPath
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font: AppTheme.bodyMedium
                color: AppTheme.mutedInk
                selectionColor: AppTheme.highlightSoft
                selectedTextColor: AppTheme.ink
            }
        }
        footer: RowLayout {
            Item { Layout.fillWidth: true }
            AppFilledButton {
                id: okButton
                objectName: "data-file-notice-ok"
                Layout.rightMargin: Metrics.space8
                Layout.bottomMargin: Metrics.space6
                text: L10n.t("dataFileDamagedOk")
                onClicked: dialog.close()
            }
        }
    }
}
