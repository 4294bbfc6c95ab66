import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Asked before a todo is deleted. Answers { skipNextTime } when confirmed, undefined for Cancel,
// a tap outside or Esc (whatever the box showed).
//
//   TodoDeleteConfirmDialog { id: confirm }
//   confirm.ask(answer => { if (answer) { if (answer.skipNextTime) ...; delete } })
AppDialog {
    id: dialog
    acceptButton: confirmButton
    objectName: "todo-delete-dialog"
    property var _callback: null
    property bool _confirmed: false

    function ask(callback: var) {
        _callback = callback
        _confirmed = false
        skip.checked = false
        open()
    }

    title: L10n.t("todoDeleteTitle")
    onClosed: {
        const callback = _callback
        _callback = null
        if (callback)
            callback(_confirmed ? { skipNextTime: skip.checked } : undefined)
    }

    contentHeight: content.implicitHeight
    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: Metrics.space4
        Label {
            Layout.fillWidth: true
            text: L10n.t("todoDeleteMessage")
            wrapMode: Text.Wrap
            color: AppTheme.ink
        }
        CheckBox {
            id: skip
            objectName: "todo-delete-skip"
            padding: 0
            text: L10n.t("todoDeleteSkip")
            font: AppTheme.font(14)
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: "todo-delete-cancel"
            text: L10n.t("commonCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: confirmButton
            objectName: "todo-delete-confirm"
            text: L10n.t("commonDelete")
            onClicked: {
                dialog._confirmed = true
                dialog.close()
            }
        }
    }
}
