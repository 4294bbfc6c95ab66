import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Quillmere.Ui

// The primary button of the sign-in forms and account dialogs: disabled while busy, when it shows
// a 16-point spinner, a gap of 8 and its busy label.
AppFilledButton {
    id: button
    property bool busy: false

    enabled: !busy
    contentItem: RowLayout {
        Item { Layout.fillWidth: true }
        spacing: Metrics.space4
        AppBusyIndicator {
            Layout.alignment: Qt.AlignVCenter
            visible: button.busy
            running: button.busy
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            padding: 0
            Material.accent: AppTheme.onHighlight
        }
        Text {
            Layout.alignment: Qt.AlignVCenter
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.busy ? AppTheme.mutedInk : AppTheme.onHighlight
        }
        Item { Layout.fillWidth: true }
    }
}
