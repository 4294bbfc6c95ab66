import QtQuick
import Quillmere.Types
import QtQuick.Controls
import QtQuick.Layouts

// A page's top bar: transparent, an optional back button, the title in ink (20, weight 600) and
// the page's actions at the end.
ToolBar {
    id: bar
    property string title
    property bool showBack: false
    default property alias actions: actionRow.data
    signal backRequested

    background: Item {}
    implicitHeight: 56

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack ? 4 : 16
        anchors.rightMargin: 4
        spacing: 4

        AppIconButton {
            visible: bar.showBack
            iconName: "arrow_back"
            toolTipText: L10n.t("commonBack")
            onClicked: bar.backRequested()
        }
        Label {
            Layout.fillWidth: true
            text: bar.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppTheme.appBarTitle
            color: AppTheme.ink
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
