import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Asks a guest who just signed in whether what they made goes into the account. A tap outside
// leaves it open; Esc decides nothing (it is asked again at the next start). Discard asks once more.
AppDialog {
    id: dialog
    acceptButton: filledButton
    objectName: "guest-merge-dialog"
    width: Math.min(parent ? parent.width - 48 : 420, 440)
    closePolicy: Popup.CloseOnEscape
    title: GuestMergePrompt.title

    Component.onCompleted: GuestMergePrompt.presenterReady = true
    Component.onDestruction: GuestMergePrompt.presenterReady = false
    onClosed: GuestMergePrompt.decideLater()

    Connections {
        target: GuestMergePrompt
        function onOpenChanged() {
            if (GuestMergePrompt.open)
                dialog.open()
            else
                dialog.close()
        }
    }

    contentItem: Label {
        objectName: "guest-merge-text"
        text: GuestMergePrompt.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.bodyMedium
        color: AppTheme.ink
    }
    footer: RowLayout {
        spacing: Metrics.space4
        Item { Layout.fillWidth: true }
        AppTextButton {
            objectName: "guest-merge-plain"
            text: GuestMergePrompt.plainText
            onClicked: {
                if (GuestMergePrompt.confirmingDiscard)
                    GuestMergePrompt.cancelDiscard()
                else
                    GuestMergePrompt.chooseDiscard()
            }
        }
        AppFilledButton {
            id: filledButton
            objectName: "guest-merge-filled"
            Layout.rightMargin: Metrics.space8
            Layout.bottomMargin: Metrics.space6
            text: GuestMergePrompt.filledText
            onClicked: {
                if (GuestMergePrompt.confirmingDiscard)
                    GuestMergePrompt.chooseDiscard()
                else
                    GuestMergePrompt.chooseMerge()
            }
        }
    }
}
