import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// Asked before a list is deleted: a second confirmation follows when the list still holds todos
// (they move to Other). Answers true only when every dialog shown was confirmed.
//
//   ListDeleteConfirmDialog { id: confirm }
//   confirm.ask(name, count, ok => { if (ok) ... })
AppDialog {
    id: dialog
    acceptButton: confirmButton
    objectName: "list-delete-dialog"
    property string listName
    property int todoCount
    property bool second: false
    property var _callback: null
    property bool _confirmed: false

    function ask(name: string, count: int, callback: var) {
        listName = name
        todoCount = count
        second = false
        _callback = callback
        _confirmed = false
        open()
    }
    function _confirm() {
        if (!second && todoCount > 0) {
            second = true
            return
        }
        _confirmed = true
        close()
    }

    title: second ? L10n.t("listDeleteAgainTitle") : L10n.t("listDeleteTitle")
    onClosed: {
        const callback = _callback
        _callback = null
        if (callback)
            callback(_confirmed)
    }

    contentItem: Label {
        text: dialog.second
              ? L10n.tWith("listDeleteAgainMessage", { name: dialog.listName, count: String(dialog.todoCount) })
              : L10n.tWith(dialog.todoCount > 0 ? "listDeleteMessageWithTodos" : "listDeleteMessage",
                           { name: dialog.listName })
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: AppTheme.ink
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: "list-delete-cancel"
            text: L10n.t("commonCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: confirmButton
            objectName: "list-delete-confirm"
            text: dialog.second ? L10n.t("listDeleteAnyway") : L10n.t("commonDelete")
            onClicked: dialog._confirm()
        }
    }
}
