import QtQuick
import Quillmere.Ui
import QtQuick.Controls

// The in-app page of a web link. The desktop shows no web content: a fallback text and a button
// that open the address in the system browser, as the top bar's button does.
Page {
    id: page
    property string address

    signal backRequested

    function openExternally() {
        ExternalLinks.open(page.address)
    }

    background: Rectangle { color: AppTheme.pageBackground }

    header: AppTopBar {
        title: page.title
        showBack: page.StackView.view !== null
        onBackRequested: {
            page.backRequested()
            if (page.StackView.view)
                page.StackView.view.pop()
        }

        AppIconButton {
            objectName: "openInBrowserAction"
            iconName: "open_in_new"
            toolTipText: L10n.t("aboutWebOpenInBrowser")
            onClicked: page.openExternally()
        }
    }

    FallbackBody {
        anchors.fill: parent
        message: L10n.t("aboutWebLoadFailed")
        buttonText: L10n.t("aboutWebOpenInBrowser")
        textColor: AppTheme.mutedInk
        onActivated: page.openExternally()
    }

    component FallbackBody: Item {
        id: body
        property string message
        property string buttonText
        property color textColor
        signal activated

        Column {
            anchors.centerIn: parent
            width: Math.max(0, body.width - 48)
            spacing: Metrics.space8

            Text {
                width: parent.width
                text: body.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: body.textColor
                font: AppTheme.bodyMedium
            }
            AppFilledButton {
                objectName: "openInBrowserButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: body.buttonText
                onClicked: body.activated()
            }
        }
    }
}
