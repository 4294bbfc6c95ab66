import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Types

// A yes/no question: `answered(true)` from the confirming button or Enter, `answered(false)` from
// Cancel, Esc or a tap outside.
AppDialog {
    id: dialog
    property string text
    property string confirmText
    property string confirmObjectName: ""
    property string cancelText: L10n.t("settingsCancel")
    property string cancelObjectName: confirmObjectName === "" ? "" : confirmObjectName + "-cancel"
    signal answered(bool yes)

    property bool _yes: false

    acceptButton: confirm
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
            objectName: dialog.cancelObjectName
            text: dialog.cancelText
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: confirm
            objectName: dialog.confirmObjectName
            text: dialog.confirmText
            onClicked: {
                dialog._yes = true
                dialog.close()
            }
        }
    }
}
