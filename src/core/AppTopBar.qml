import QtQuick
import Quillmere.Types
import QtQuick.Controls
import QtQuick.Layouts

// A page's top bar: transparent unless given a colour, an optional back button, the title in ink
// (20, weight 600) and the page's actions at the end. A title too long for one line (a narrow
// window, a large text scale) wraps and the bar grows with it.
ToolBar {
    id: bar
    property string title
    property bool showBack: false
    // Opaque on a page whose content scrolls up under the bar.
    property color barColor: "transparent"
    default property alias actions: actionRow.data
    signal backRequested

    // Esc leaves the page the bar heads, whatever holds the keyboard focus on it; a dialog or
    // sheet over the page takes Esc first.
    Shortcut {
        sequence: "Esc"
        enabled: bar.showBack && bar.visible
        onActivated: bar.backRequested()
    }

    background: Rectangle { color: bar.barColor }
    implicitHeight: Math.max(Metrics.control3xl, titleLabel.implicitHeight + 2 * Metrics.space3)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack ? 4 : 16
        anchors.rightMargin: Metrics.space2
        spacing: Metrics.space2

        AppIconButton {
            visible: bar.showBack
            iconName: "arrow_back"
            toolTipText: L10n.t("commonBack")
            onClicked: bar.backRequested()
        }
        Label {
            id: titleLabel
            Layout.fillWidth: true
            text: bar.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.appBarTitle
            color: AppTheme.ink
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
