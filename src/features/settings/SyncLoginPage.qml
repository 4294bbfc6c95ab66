pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The sign-in page, pushed full-window: the product name of the account region, a button per
// sign-in method, the switch to the other region. E-mail opens the e-mail page; a sign-in there
// closes both. A backend without passwords gets the one-time-code dialog instead. The page can
// always be left with its close button; `closed()` follows its removal, and the opener reads the
// outcome from the controller. Needs: account (AccountController).
Page {
    id: page
    objectName: "syncLoginPage"
    required property AccountController account
    signal closed()

    function close() {
        const view = page.StackView.view
        if (!view)
            return
        const below = page.StackView.index > 0 ? view.get(page.StackView.index - 1) : null
        view.pop(below)
    }
    function openEmail() {
        const view = page.StackView.view
        if (!view)
            return
        const emailPage = view.push(emailComponent, { account: page.account }) as EmailAuthPage
        if (emailPage)
            emailPage.signedIn.connect(page.close)
    }

    StackView.onRemoved: page.closed()
    focus: true
    Keys.onEscapePressed: page.close()
    background: Rectangle { color: AppTheme.pageBackground }

    SyncLoginViewModel {
        id: vm
        account: page.account
        onFinished: page.close()
    }
    // Once the page is up: a backend without passwords gets the code dialog, else a WeChat
    // callback that arrived before the page completes here.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (page.account && !page.account.usesPasswordAuth)
                otpDialog.open()
            else
                vm.consumeWeChatRedirect()
        }
    }

    Component {
        id: emailComponent
        EmailAuthPage {}
    }
    SyncLoginOtpDialog {
        id: otpDialog
        account: page.account
        onClosed: page.close()
    }

    header: AppTopBar {
        AppIconButton {
            objectName: "sync-login-close"
            iconName: "close"
            toolTipText: L10n.t("syncLoginClose")
            onClicked: page.close()
        }
    }

    ColumnLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
        width: Math.min(parent.width - 48, 380)
        height: parent.height
        spacing: 0

        Item { Layout.fillHeight: true; Layout.preferredHeight: 2 }
        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 108
            Layout.preferredHeight: 108
            source: "qrc:/Quillmere/assets/images/app_icon.png"
            sourceSize.width: 216
            sourceSize.height: 216
            smooth: true
            mipmap: true
        }
        Text {
            objectName: "sync-login-product"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Metrics.space9
            text: vm.productName
            textFormat: Text.PlainText
            font: { const f = Fonts.fixed(22, Font.DemiBold); f.letterSpacing = 0.3; return f }
            color: AppTheme.ink
        }
        Item { Layout.fillHeight: true; Layout.preferredHeight: 2 }

        SyncLoginMethodButton {
            objectName: "sync-login-apple"
            visible: vm.showsAppleSignIn
            kind: "apple"
            text: L10n.t("syncLoginApple")
            enabled: false
            Layout.bottomMargin: Metrics.space6
        }
        SyncLoginMethodButton {
            objectName: "sync-login-google"
            visible: vm.showsGoogleSignIn
            kind: "google"
            text: L10n.t("syncLoginGoogle")
            enabled: false
            Layout.bottomMargin: Metrics.space6
        }
        SyncLoginMethodButton {
            objectName: "sync-login-wechat"
            visible: vm.showsWeChatSignIn
            kind: "wechat"
            text: L10n.t("syncLoginWeChat")
            enabled: !vm.busy
            Layout.bottomMargin: Metrics.space6
            onClicked: vm.signInWithWeChat()
        }
        SyncLoginMethodButton {
            objectName: "sync-login-email"
            kind: "email"
            text: L10n.t("syncLoginEmail")
            enabled: !vm.busy
            Layout.bottomMargin: Metrics.space6
            onClicked: page.openEmail()
        }
        Text {
            objectName: "sync-login-error"
            Layout.fillWidth: true
            Layout.topMargin: Metrics.space2
            visible: vm.errorText !== ""
            text: vm.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Fonts.fixed(13)
            color: AppTheme.errorColor
        }
        Item { Layout.fillHeight: true; Layout.preferredHeight: 3 }
        AppTextButton {
            objectName: "sync-login-switch-region"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: Metrics.space4
            text: vm.switchText
            font: AppTheme.bodyMedium
            enabled: !vm.busy
            onClicked: vm.switchRegion()
        }
    }
}
