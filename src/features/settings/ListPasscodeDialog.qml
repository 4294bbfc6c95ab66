import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// A numeric passcode entry. Each entry comes out as `entered(text)`; the owner answers with
// answer(""), which closes the dialog, or answer(refusal), shown under the field. Cancel, Esc or a
// tap outside close it without an answer.
// The home screens' passcode dialogs may take this one's place.
AppDialog {
    id: dialog
    acceptButton: okButton
    firstField: field
    property string hint
    property string error
    signal entered(string text)

    function answer(refusal) {
        if (refusal === "")
            dialog.close()
        else
            dialog.error = refusal
    }

    width: Math.min(360, (parent ? parent.width : 360) - 32)
    onAboutToShow: {
        field.text = ""
        error = ""
    }

    function apply() {
        dialog.entered(field.text)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Metrics.space3
        TextField {
            id: field
            objectName: "list-passcode-field"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            onAccepted: dialog.apply()
        }
        Text {
            Layout.fillWidth: true
            visible: dialog.hint !== ""
            text: dialog.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.settingsHintFont
            color: AppTheme.mutedInk
        }
        Text {
            objectName: "list-passcode-error"
            Layout.fillWidth: true
            visible: dialog.error !== ""
            text: dialog.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.settingsHintFont
            color: AppTheme.errorColor
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            text: L10n.t("settingsCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: okButton
            objectName: "list-passcode-ok"
            text: L10n.t("listPasscodeOk")
            onClicked: dialog.apply()
        }
    }
}
