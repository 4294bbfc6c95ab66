import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls
import QtQuick.Templates as T
import Quillmere.Types

// The frame of every dialog: centred over the window and modal. Esc and a tap outside cancel
// (close without accepting), Enter presses the focused button or else `acceptButton`, and
// `firstField` takes the keyboard focus as the dialog opens.
//
//   AppDialog {
//       acceptButton: save
//       firstField: nameField
//       ...
//       footer: DialogButtonBox { AppTextButton { ... } AppFilledButton { id: save; ... } }
//   }
Dialog {
    id: dialog

    // The button Enter presses; null: Enter presses only a focused button.
    property T.AbstractButton acceptButton: null
    // The field that has the focus once the dialog is open; null: the dialog itself, so that Esc
    // and Enter still reach it.
    property Item firstField: null

    // Enter's answer: a button that has the keyboard focus (an answer in the footer, or one in the
    // dialog's body) is pressed, as a click would; otherwise the accept button, when it can be
    // pressed. A focused check box keeps Enter for the accept button, as Space toggles it.
    function acceptByKey() {
        const target = dialog.focusedButton(dialog.footer) ?? dialog.focusedButton(dialog.contentItem)
                       ?? dialog.acceptButton
        if (target && target.enabled && target.visible)
            target.clicked()
    }
    function focusedButton(item: Item): T.AbstractButton {
        if (!item)
            return null
        const button = item as T.AbstractButton
        if (button && button.activeFocus && !button.checkable)
            return button
        for (let i = 0; i < item.children.length; ++i) {
            const found = dialog.focusedButton(item.children[i])
            if (found)
                return found
        }
        return null
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(Metrics.dialogWidth, (parent ? parent.width : Metrics.dialogWidth) - Metrics.dialogInset)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The title as typed, at the text size.
    header: PlainDialogTitle {
        owner: dialog
    }

    // The style draws a dialog's body through its shadow shader, which some GL stacks (Xvfb's
    // among them) leave blank: the body is drawn here, in the palette's sheet colour, which the
    // style's controls inside (combo boxes and their lists) take too.
    Material.background: AppTheme.sheetBackground
    Material.foreground: AppTheme.ink
    background: Rectangle {
        objectName: "dialogBackground"
        radius: Metrics.radiusSheet
        color: AppTheme.sheetBackground
        border.width: 1
        border.color: AppTheme.outlineVariant
    }
    Overlay.modal: Scrim {}
    Overlay.modeless: Scrim {}

    // The style's title and button bands paint square-cornered strips of their own over the
    // rounded body; the body alone is the surface (their sizes stay as they were).
    function dropBandBackground(band) {
        if (band && band.background)
            band.background.visible = false
    }
    onHeaderChanged: dialog.dropBandBackground(dialog.header)
    onFooterChanged: dialog.dropBandBackground(dialog.footer)
    Component.onCompleted: {
        dialog.dropBandBackground(dialog.header)
        dialog.dropBandBackground(dialog.footer)
    }
    onOpened: {
        if (dialog.firstField)
            dialog.firstField.forceActiveFocus()
        else
            dialog.forceActiveFocus()
    }

    // A multi-line field keeps Enter for its new lines; Ctrl+Enter accepts from there too. Held in
    // a property, not as content: a dialog that replaces its content item keeps it.
    readonly property Shortcut enterShortcut: Shortcut {
        sequences: ["Return", "Enter", "Ctrl+Return", "Ctrl+Enter"]
        enabled: dialog.opened
        onActivated: dialog.acceptByKey()
    }
}
