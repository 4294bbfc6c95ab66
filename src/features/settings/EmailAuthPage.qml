pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// E-mail sign-in, registration and password reset on one page, with the code step that
// registration, an unverified address and the reset pass through. `signedIn()` tells the sign-in
// page to close both pages. While a request runs nothing can be pressed and the page cannot be
// left. Needs: account (AccountController).
Page {
    id: page
    objectName: "emailAuthPage"
    property AccountController account
    signal signedIn()

    function leave() {
        if (!vm.busy && page.StackView.view)
            page.StackView.view.pop()
    }

    // The keys go to the form: on arrival, and when a request or the code step disabled the field
    // that had them, the first field that takes text has the focus.
    function focusFirstField() {
        for (const field of [emailField, passwordField, nicknameField, codeField, newPasswordField]) {
            if (field.visible && field.input.enabled) {
                field.input.forceActiveFocus()
                return
            }
        }
    }
    function refocus() {
        if (page.StackView.view && page.StackView.status !== StackView.Active)
            return
        const focused = page.Window.activeFocusItem
        if (!focused || focused === page || !focused.enabled || !focused.visible)
            page.focusFirstField()
    }
    StackView.onActivating: page.focusFirstField()
    // Once the fields have followed the change.
    Timer {
        id: refocusLater
        interval: 0
        onTriggered: page.refocus()
    }
    Connections {
        target: vm
        function onChanged() { refocusLater.restart() }
    }

    title: vm.title
    focus: true
    Keys.onEscapePressed: page.leave()
    background: Rectangle { color: AppTheme.pageBackground }

    EmailAuthViewModel {
        id: vm
        account: page.account
        onSignedIn: page.signedIn()
    }

    header: AppTopBar {
        title: page.title
        showBack: true
        enabled: !vm.busy
        onBackRequested: page.leave()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentHeight: form.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: (flick.width - width) / 2
            y: 16
            width: Math.min(flick.width - 48, 420)
            spacing: Metrics.space6

            AuthTextField {
                id: emailField
                fieldName: "email-auth-email"
                label: L10n.t("authEmailLabel")
                value: vm.email
                inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                enabled: !vm.busy && !vm.codeStep
                onEdited: text => vm.email = text
                onAccepted: vm.submit()
            }
            AuthTextField {
                id: passwordField
                fieldName: "email-auth-password"
                visible: vm.showsPassword
                label: L10n.t("authPasswordLabel")
                hint: vm.passwordHint
                secret: true
                value: vm.password
                enabled: !vm.busy
                onEdited: text => vm.password = text
                onAccepted: vm.submit()
            }
            AuthTextField {
                id: nicknameField
                fieldName: "email-auth-nickname"
                visible: vm.showsNickname
                label: L10n.t("authNicknameOptional")
                hint: L10n.t("authNicknameHint")
                value: vm.nickname
                enabled: !vm.busy
                onEdited: text => vm.nickname = text
                onAccepted: vm.submit()
            }
            Text {
                objectName: "email-auth-code-sent"
                Layout.fillWidth: true
                visible: vm.codeStep
                text: vm.codeSentText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.ink
            }
            AuthTextField {
                id: codeField
                fieldName: "email-auth-code"
                visible: vm.codeStep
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
                id: newPasswordField
                fieldName: "email-auth-new-password"
                visible: vm.showsNewPasswords
                label: L10n.t("authNewPassword")
                hint: L10n.t("authPasswordHint")
                secret: true
                value: vm.password
                enabled: !vm.busy
                onEdited: text => vm.password = text
                onAccepted: vm.submit()
            }
            AuthTextField {
                fieldName: "email-auth-confirm-password"
                visible: vm.showsNewPasswords
                label: L10n.t("authConfirmNewPassword")
                secret: true
                value: vm.passwordConfirm
                enabled: !vm.busy
                onEdited: text => vm.passwordConfirm = text
                onAccepted: vm.submit()
            }
            AppTextButton {
                objectName: "email-auth-resend"
                visible: vm.codeStep
                text: vm.resendText
                enabled: vm.resendEnabled
                onClicked: vm.resendCode()
            }
            Flow {
                Layout.fillWidth: true
                visible: !vm.codeStep
                spacing: Metrics.space2
                AppTextButton {
                    objectName: "email-auth-register-toggle"
                    visible: vm.registerToggleText !== ""
                    text: vm.registerToggleText
                    enabled: !vm.busy
                    onClicked: vm.toggleRegister()
                }
                AppTextButton {
                    objectName: "email-auth-reset-toggle"
                    visible: vm.resetToggleText !== ""
                    text: vm.resetToggleText
                    enabled: !vm.busy
                    onClicked: vm.toggleReset()
                }
            }
            AppTextButton {
                objectName: "email-auth-back-to-sign-in"
                visible: vm.showsBackToSignIn
                text: L10n.t("authBackToSignIn")
                enabled: !vm.busy
                onClicked: vm.goLogin()
            }
            Text {
                objectName: "email-auth-error"
                Layout.fillWidth: true
                visible: vm.errorText !== ""
                text: vm.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.errorColor
            }
            AuthPrimaryButton {
                objectName: "email-auth-submit"
                Layout.fillWidth: true
                Layout.topMargin: Metrics.space6
                text: vm.primaryText
                busy: vm.busy
                onClicked: vm.submit()
            }
        }
    }
}
