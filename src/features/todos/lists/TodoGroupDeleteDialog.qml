import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// Asked before a group of the user's own is deleted: callback(true) from Delete, false otherwise.
AppDialog {
    id: dialog
    acceptButton: confirmButton
    objectName: "group-delete-dialog"
    property var _callback: null
    property bool _confirmed: false

    function ask(message: string, callback: var) {
        text.text = message
        _callback = callback
        _confirmed = false
        open()
    }

    title: L10n.t("groupDeleteTitle")
    onClosed: {
        const callback = _callback
        _callback = null
        if (callback)
            callback(_confirmed)
    }

    contentHeight: text.implicitHeight
    Label {
        id: text
        objectName: "group-delete-message"
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: AppTheme.ink
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: "group-delete-cancel"
            text: L10n.t("commonCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: confirmButton
            objectName: "group-delete-confirm"
            text: L10n.t("commonDelete")
            onClicked: {
                dialog._confirmed = true
                dialog.close()
            }
        }
    }
}
