import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// "Bind Email": the address, then the e-mailed code with the account's new password. While a
// step runs every control is off and the dialog cannot be dismissed. Needs: account.
AppDialog {
    id: dialog
    acceptButton: submitButton
    firstField: emailField.input
    objectName: "account-bind-email-dialog"
    property AccountController account

    width: Math.min(360, (parent ? parent.width : 360) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 32)
    title: vm.title
    closePolicy: vm.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    AccountBindEmailViewModel {
        id: vm
        account: dialog.account
        onBound: dialog.close()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight
        implicitHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: Metrics.space4
            Text {
                Layout.fillWidth: true
                text: L10n.t("accountBindNote")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.mutedInk
            }
            AuthTextField {
                id: emailField
                fieldName: "account-bind-email"
                label: L10n.t("authEmailLabel")
                value: vm.email
                inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                enabled: !vm.busy && !vm.codeSent
                onEdited: text => vm.email = text
                onAccepted: vm.submit()
            }
            Text {
                Layout.fillWidth: true
                visible: vm.codeSent
                text: vm.codeSentText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.ink
            }
            AuthTextField {
                fieldName: "account-bind-code"
                visible: vm.codeSent
                label: L10n.t("authCodeLabel")
                hint: L10n.t("authCodeHint")
                maximumLength: 8
                inputHints: Qt.ImhDigitsOnly
                value: vm.otpCode
                enabled: !vm.busy
                onEdited: text => vm.otpCode = text
                onAccepted: vm.submit()
            }
            AuthTextField {
                fieldName: "account-bind-password"
                visible: vm.codeSent
                label: L10n.t("authNewPassword")
                hint: L10n.t("authPasswordHint")
                secret: true
                value: vm.password
                enabled: !vm.busy
                onEdited: text => vm.password = text
                onAccepted: vm.submit()
            }
            AuthTextField {
                fieldName: "account-bind-confirm"
                visible: vm.codeSent
                label: L10n.t("authConfirmNewPassword")
                secret: true
                value: vm.passwordConfirm
                enabled: !vm.busy
                onEdited: text => vm.passwordConfirm = text
                onAccepted: vm.submit()
            }
            AppTextButton {
                objectName: "account-bind-resend"
                visible: vm.codeSent
                text: vm.resendText
                enabled: vm.resendEnabled
                onClicked: vm.resendCode()
            }
            Text {
                objectName: "account-bind-error"
                Layout.fillWidth: true
                visible: vm.errorText !== ""
                text: vm.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.errorColor
            }
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            text: L10n.t("settingsCancel")
            enabled: !vm.busy
            onClicked: dialog.close()
        }
        AuthPrimaryButton {
            id: submitButton
            objectName: "account-bind-submit"
            text: vm.primaryText
            busy: vm.busy
            onClicked: vm.submit()
        }
    }
}
