import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// A titled yes/no question of the account page: `answered(true)` from the confirming button,
// `answered(false)` from Cancel, Esc or a tap outside. A destructive one has a red confirm button.
AppDialog {
    id: dialog
    acceptButton: confirm
    property string text
    property string confirmText
    property string confirmObjectName: ""
    property bool destructive: false
    signal answered(bool yes)

    property bool _yes: false

    width: Math.min(420, (parent ? parent.width : 420) - 32)
    onAboutToShow: _yes = false
    onClosed: answered(_yes)

    ColumnLayout {
        anchors.fill: parent
        Text {
            Layout.fillWidth: true
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.bodyLarge
            color: AppTheme.ink
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: dialog.confirmObjectName === "" ? "" : dialog.confirmObjectName + "-cancel"
            text: L10n.t("settingsCancel")
            onClicked: dialog.close()
        }
        Button {
            id: confirm
            objectName: dialog.confirmObjectName
            text: dialog.confirmText
            font: AppTheme.labelLarge
            leftPadding: Metrics.space10
            rightPadding: Metrics.space10
            Material.foreground: dialog.destructive ? AppTheme.onError : AppTheme.onHighlight
            background: Rectangle {
                implicitWidth: 64
                implicitHeight: confirm.Material.buttonHeight
                y: confirm.topInset
                height: confirm.height - confirm.topInset - confirm.bottomInset
                radius: height / 2
                color: dialog.destructive ? AppTheme.errorColor : AppTheme.highlight
                opacity: confirm.down ? 0.85 : 1
            }
            onClicked: {
                dialog._yes = true
                dialog.close()
            }
        }
    }
}
