import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// "Change Nickname": one field holding the current nickname; Save closes it once the update
// went through, a refusal stays on its error line. While saving it cannot be dismissed.
// Needs: account (AccountController).
AppDialog {
    id: dialog
    acceptButton: saveButton
    firstField: nameField.input
    objectName: "account-nickname-dialog"
    property AccountController account

    width: Math.min(360, (parent ? parent.width : 360) - 32)
    title: L10n.t("accountNicknameDialogTitle")
    closePolicy: vm.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    AccountNicknameViewModel {
        id: vm
        account: dialog.account
        onSaved: dialog.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Metrics.space3
        AuthTextField {
            id: nameField
            fieldName: "account-nickname-field"
            label: L10n.t("accountNickname")
            hint: L10n.t("accountNicknameDialogHint")
            value: vm.name
            inputHints: Qt.ImhPreferUppercase
            enabled: !vm.busy
            onEdited: text => vm.name = text
            onAccepted: vm.save()
        }
        Text {
            objectName: "account-nickname-error"
            Layout.fillWidth: true
            visible: vm.errorText !== ""
            text: vm.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.settingsHintFont
            color: AppTheme.errorColor
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            text: L10n.t("settingsCancel")
            enabled: !vm.busy
            onClicked: dialog.close()
        }
        AuthPrimaryButton {
            id: saveButton
            objectName: "account-nickname-save"
            text: L10n.t("accountSave")
            busy: vm.busy
            onClicked: vm.save()
        }
    }
}
