import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Asks for a group's name: 1 to 40 characters after trimming. Answers the trimmed name, or
// undefined for Cancel, a tap outside or Esc.
//
//   TodoGroupNameDialog { id: nameDialog }
//   nameDialog.ask(L10n.t("groupRenameTitle"), group.name, name => { if (name !== undefined) ... })
AppDialog {
    id: dialog
    acceptButton: okButton
    firstField: field
    objectName: "group-name-dialog"
    // The page's model: its name rule decides.
    property TodoDetailPageViewModel rules
    property var _callback: null
    property var _answer: undefined
    property string errorText

    function ask(title: string, initialName: string, callback: var) {
        dialog.title = title
        _callback = callback
        _answer = undefined
        errorText = ""
        field.text = initialName
        open()
        field.forceActiveFocus()
        field.selectAll()
    }
    function submit() {
        const name = dialog.rules ? dialog.rules.normalizedGroupName(field.text) : ""
        if (name === "") {
            errorText = L10n.t("groupNameInvalid")
            return
        }
        _answer = name
        close()
    }

    width: Math.min(parent ? parent.width - 48 : 360, 400)
    onClosed: {
        const callback = _callback
        _callback = null
        if (callback)
            callback(_answer)
    }

    contentHeight: content.implicitHeight
    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: Metrics.space2
        TextField {
            id: field
            objectName: "group-name-field"
            Layout.fillWidth: true
            maximumLength: 40
            placeholderText: L10n.t("groupNameHint")
            onAccepted: dialog.submit()
            onTextEdited: dialog.errorText = ""
        }
        Label {
            objectName: "group-name-error"
            Layout.fillWidth: true
            visible: dialog.errorText !== ""
            text: dialog.errorText
            wrapMode: Text.Wrap
            font: AppTheme.bodySmall
            color: AppTheme.errorColor
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: "group-name-cancel"
            text: L10n.t("commonCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: okButton
            objectName: "group-name-ok"
            text: L10n.t("groupNameOk")
            onClicked: dialog.submit()
        }
    }
}
