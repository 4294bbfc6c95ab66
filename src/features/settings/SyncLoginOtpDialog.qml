import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Sign-in by an e-mailed code alone, for a backend without passwords: the e-mail, then the code.
// While a step runs the dialog cannot be dismissed. Needs: account (AccountController).
AppDialog {
    id: dialog
    acceptButton: submitButton
    firstField: emailField
    property AccountController account

    width: Math.min(360, (parent ? parent.width : 360) - 32)
    title: L10n.t("authTitleSignIn")
    closePolicy: vm.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    SyncLoginOtpViewModel {
        id: vm
        account: dialog.account
        onFinished: dialog.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Metrics.space4
        TextField {
            id: emailField
            objectName: "sync-login-otp-email"
            Layout.fillWidth: true
            placeholderText: L10n.t("authEmailLabel")
            inputMethodHints: Qt.ImhEmailCharactersOnly
            text: vm.email
            enabled: !vm.busy && !vm.codeSent
            onTextEdited: vm.email = text
            onAccepted: vm.submit()
        }
        Text {
            Layout.fillWidth: true
            visible: vm.codeSent
            text: vm.codeSentText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.settingsHintFont
            color: AppTheme.mutedInk
        }
        TextField {
            objectName: "sync-login-otp-code"
            Layout.fillWidth: true
            visible: vm.codeSent
            placeholderText: L10n.t("authCodeLabel")
            inputMethodHints: Qt.ImhDigitsOnly
            text: vm.code
            enabled: !vm.busy
            onTextEdited: vm.code = text
            onAccepted: vm.submit()
        }
        Text {
            objectName: "sync-login-otp-error"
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
            id: submitButton
            objectName: "sync-login-otp-submit"
            text: vm.primaryText
            busy: vm.busy
            onClicked: vm.submit()
        }
    }
}
