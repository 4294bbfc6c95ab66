pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui

// The fill, tick and confetti of a todo card's completion button: only a card that completes, or
// shows a completed todo, builds them. Its own file because the card loads it by URL: a component
// of the card's (bound) file cannot be built by a loader inside a list's delegate.
Item {
    id: mark
    property TodoCard card

    Repeater {
        model: mark.card && mark.card.completeProgress > 0.45 && !mark.card.completed ? 10 : 0
        delegate: Rectangle {
            required property int index
            readonly property var dirs: [[0.75, -0.75], [1.0, -0.15], [0.55, 0.65], [-0.8, -0.7],
                [-1.0, 0.1], [-0.5, 0.7], [0.1, -1.0], [0.25, 0.9], [0.95, 0.35], [-0.95, -0.35]]
            readonly property var colours: [AppTheme.highlight, AppTheme.accent, AppTheme.onHighlight,
                AppTheme.warning, AppTheme.strongInk]
            readonly property real t: 1 - Math.pow(1 - (mark.card.completeProgress - 0.45) / 0.55, 3)
            width: 3.5 + 1.2 * (index % 3)
            height: width
            radius: width / 2
            color: colours[index % 5]
            opacity: Math.max(0, 1 - t)
            x: 14 + 22 * t * dirs[index][0]
            y: 14 + 22 * t * dirs[index][1]
        }
    }
    Item {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: mark.card ? mark.card.popScale : 1
        Rectangle {
            anchors.centerIn: parent
            width: 21 * (mark.card ? mark.card.fillProgress : 0)
            height: width
            radius: width / 2
            visible: width > 0
            color: mark.card && mark.card.completed ? AppTheme.accentSoft : AppTheme.accent
        }
        Item {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width * (mark.card ? mark.card.checkProgress : 0)
            clip: true
            visible: width > 0
            MaterialIcon {
                width: 24
                height: 24
                name: "check"
                size: Metrics.iconMd
                color: AppTheme.sheetBackground
            }
        }
    }
}
