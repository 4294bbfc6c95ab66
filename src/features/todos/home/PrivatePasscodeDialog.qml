pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The passcode dialog of a private list, for the home page and the list editor alike. Verify
// mode (listId set): answers whether the user proved to know the passcode; a list that needs none,
// or was unlocked for the run, answers true at once. Set mode (no listId): answers the new
// passcode, or "" when dismissed.
//
//   PrivatePasscodeDialog { id: passcode; lists: page.lists }
//   passcode.verify(listId, ok => { if (ok) ... })
//   passcode.askNew(code => { if (code) ... })
AppDialog {
    id: dialog
    acceptButton: confirmButton
    firstField: field
    property ListsController lists

    property var _callback: null
    property bool _accepted: false

    function verify(listId: string, callback: var) {
        model.listId = listId
        if (!model.needsDialog()) {
            callback(true)
            return
        }
        _start(callback)
    }
    function askNew(callback: var) {
        model.listId = ""
        _start(callback)
    }
    function _start(callback: var) {
        _callback = callback
        _accepted = false
        model.reset()
        field.text = ""
        open()
    }
    function _submit() {
        if (model.submit(field.text)) {
            _accepted = true
            close()
        } else if (model.verifyMode) {
            // A wrong passcode goes, so that the next try is typed afresh.
            field.clear()
            field.forceActiveFocus()
        }
    }

    PrivateListPasscode {
        id: model
        lists: dialog.lists
    }

    objectName: "passcode-dialog"
    width: Math.min(parent ? parent.width - 48 : 360, 400)
    title: model.title
    onClosed: {
        const callback = _callback
        _callback = null
        if (!callback)
            return
        if (model.verifyMode)
            callback(_accepted)
        else
            callback(_accepted ? model.acceptedPasscode : "")
    }

    contentHeight: content.implicitHeight
    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: 0
        Label {
            Layout.fillWidth: true
            text: model.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.font(13)
            color: AppTheme.mutedInk
        }
        TextField {
            id: field
            objectName: "passcode-field"
            Layout.fillWidth: true
            Layout.topMargin: Metrics.space4
            echoMode: TextInput.Password
            passwordCharacter: "•"
            maximumLength: 10
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,10}/ }
            placeholderText: L10n.t("passcodeHint")
            onAccepted: dialog._submit()
        }
        Label {
            objectName: "passcode-error"
            Layout.fillWidth: true
            text: model.errorText
            visible: text !== ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.bodySmall
            color: AppTheme.errorColor
        }
        CheckBox {
            objectName: "passcode-remember"
            Layout.topMargin: Metrics.space2
            visible: model.showRememberOption
            checked: model.remember
            text: L10n.t("passcodeRemember")
            font: AppTheme.font(13)
            onToggled: model.remember = checked
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: "passcode-cancel"
            text: L10n.t("commonCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: confirmButton
            objectName: "passcode-confirm"
            text: model.confirmLabel
            onClicked: dialog._submit()
        }
    }
}
