import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Asks a guest who just signed in whether their own todos and changes go into the account. A tap
// outside leaves it open; Esc counts as Discard.
Dialog {
    id: dialog
    objectName: "guest-merge-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 440)
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: GuestMergePrompt.title

    Component.onCompleted: GuestMergePrompt.presenterReady = true
    Component.onDestruction: GuestMergePrompt.presenterReady = false
    onClosed: GuestMergePrompt.answer(false)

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
        text: GuestMergePrompt.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.bodyMedium
        color: AppTheme.ink
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppTextButton {
            objectName: "guest-merge-discard"
            text: GuestMergePrompt.discardText
            onClicked: GuestMergePrompt.answer(false)
        }
        AppFilledButton {
            objectName: "guest-merge-confirm"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            text: GuestMergePrompt.mergeText
            onClicked: GuestMergePrompt.answer(true)
        }
    }
}
