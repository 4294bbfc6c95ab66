import QtQuick
import QtQuick.Layouts
import Quillmere.Ui

// One sign-in method: an outlined button 48 high with the method's mark, a gap of 10 and the
// label (16, medium).
AppOutlinedButton {
    id: button
    property string kind: "email"

    Layout.fillWidth: true
    Layout.preferredHeight: Metrics.control2xl
    topInset: 0
    bottomInset: 0

    contentItem: RowLayout {
        Item { Layout.fillWidth: true }
        spacing: Metrics.space5
        opacity: button.enabled ? 1 : 0.45
        SyncLoginBrandIcon {
            Layout.alignment: Qt.AlignVCenter
            kind: button.kind
        }
        Text {
            Layout.alignment: Qt.AlignVCenter
            text: button.text
            textFormat: Text.PlainText
            font: Fonts.fixed(16, Font.Medium)
            color: AppTheme.ink
        }
        Item { Layout.fillWidth: true }
    }
}
