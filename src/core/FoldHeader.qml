import QtQuick
import Quillmere.Types

// The header of a folding card (a log round, a report run): a tap, Space or Enter toggles it;
// hover, a press and the keyboard focus tint it. A plain item rather than a Controls delegate,
// which a view of many folded cards pays for on every open. Its one child fills the width inside
// the paddings and sets the height:
//
//   FoldHeader {
//       leftPadding: Metrics.space5
//       onClicked: card.expanded = !card.expanded
//       RowLayout { width: parent.width; ... }
//   }
Item {
    id: header
    default property alias content: holder.data
    property real leftPadding: 16
    property real rightPadding: 16
    property real topPadding: 8
    property real bottomPadding: 8
    readonly property real availableWidth: holder.width
    readonly property bool hovered: area.containsMouse
    readonly property bool pressed: area.pressed

    signal clicked

    implicitHeight: Math.max(48, holder.childrenRect.height + topPadding + bottomPadding)
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Keys.onSpacePressed: header.clicked()
    Keys.onReturnPressed: header.clicked()
    Keys.onEnterPressed: header.clicked()

    Rectangle {
        anchors.fill: parent
        visible: header.hovered || header.pressed || header.activeFocus
        color: Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, header.pressed ? 0.1 : 0.05)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: header.clicked()
    }
    Item {
        id: holder
        x: header.leftPadding
        width: Math.max(0, header.width - header.leftPadding - header.rightPadding)
        y: header.topPadding + Math.max(0, header.height - header.topPadding - header.bottomPadding
                                           - childrenRect.height) / 2
        height: childrenRect.height
    }
}
