import QtQuick

// The press area of a home list tile or card: a tap is a click; with `liftable`, a press and hold
// lifts the item for a drag, keeps the pointer from the scrolling view, and reports its moves
// (in this area's coordinates) until the release drops it or a lost grab cancels it.
MouseArea {
    id: area
    property bool liftable: false
    property bool lifting: false
    signal tapped
    signal lifted(real x, real y)
    signal moved(real x, real y)
    signal ended(bool drop)

    acceptedButtons: Qt.LeftButton
    pressAndHoldInterval: 400
    onPressed: {
        lifting = false
        preventStealing = false
    }
    onClicked: {
        if (!lifting)
            area.tapped()
    }
    onPressAndHold: mouse => {
        if (!area.liftable)
            return
        lifting = true
        preventStealing = true
        area.lifted(mouse.x, mouse.y)
    }
    onPositionChanged: mouse => {
        if (lifting)
            area.moved(mouse.x, mouse.y)
    }
    onReleased: {
        if (lifting) {
            lifting = false
            area.ended(true)
        }
    }
    onCanceled: {
        if (lifting) {
            lifting = false
            area.ended(false)
        }
    }
}
