import QtQuick
import Quillmere.Ui

// The handle between the log viewer's panes: 8 wide, a faint line that turns accent and wider
// while hovered or dragged. Reports each drag step's horizontal movement.
Item {
    id: splitter

    signal dragged(real dx)

    readonly property bool active: area.containsMouse || area.pressed

    implicitWidth: 8

    Rectangle {
        objectName: "tobbin-log-splitter-line"
        anchors.horizontalCenter: parent.horizontalCenter
        height: parent.height
        width: splitter.active ? 3 : 1
        color: splitter.active ? AppTheme.accent
                               : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
        Behavior on width { NumberAnimation { duration: 120 } }
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    MouseArea {
        id: area
        property real lastX: 0
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.SplitHCursor
        // Scene coordinates: the handle itself moves while it is dragged.
        onPressed: mouse => lastX = area.mapToItem(null, mouse.x, 0).x
        onPositionChanged: mouse => {
            if (!area.pressed)
                return
            const x = area.mapToItem(null, mouse.x, 0).x
            splitter.dragged(x - area.lastX)
            area.lastX = x
        }
    }
}
