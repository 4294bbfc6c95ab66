import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// "This counts as a new dispatch. Run again?": answers true from "Re-dispatch", false from
// "Cancel", a tap outside or Esc.
//
//   redispatch.ask(confirmed => { if (confirmed) ... })
AppDialog {
    id: dialog
    acceptButton: confirmButton
    objectName: "tobbin-redispatch-dialog"
    property var _callback: null
    property bool _confirmed: false

    function ask(callback: var) {
        _callback = callback
        _confirmed = false
        open()
    }

    width: Math.min(parent ? parent.width - 48 : 360, 400)
    onClosed: {
        const callback = _callback
        _callback = null
        if (callback)
            callback(_confirmed)
    }

    contentItem: Label {
        text: L10n.t("handOffRedispatchAsk")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: AppTheme.ink
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: "tobbin-redispatch-cancel"
            text: L10n.t("handOffCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: confirmButton
            objectName: "tobbin-redispatch-confirm"
            text: L10n.t("handOffRedispatch")
            onClicked: {
                dialog._confirmed = true
                dialog.close()
            }
        }
    }
}
