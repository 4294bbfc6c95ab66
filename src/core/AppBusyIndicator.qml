import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The app's busy indicator: a ring in the accent colour, three quarters drawn, turned by an
// ordinary animation. The style's own spins on the render thread and asks for another frame as
// each one is shown: where showing a frame does not wait for the display (software GL, a virtual
// or remote display) it drew several hundred frames a second for as long as it showed, and took
// the CPU from the work it was waiting for (a list page built beside it made the window pause for
// 20-30 ms). An ordinary animation is stepped by the window at the display's rate either way.
BusyIndicator {
    id: control

    // The ring's line: a twelfth of its size, at least 2.
    property real strokeWidth: Math.max(2, Math.round(Math.min(availableWidth, availableHeight) / 12))
    // Only while it shows: a running animation keeps the window drawing frames.
    readonly property bool turning: running && visible

    contentItem: Item {
        implicitWidth: 48
        implicitHeight: 48
        opacity: control.running ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation {
                duration: 250
            }
        }

        Canvas {
            objectName: "busyRing"
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height)
            height: width
            readonly property color color: control.Material.accentColor
            readonly property real line: control.strokeWidth
            onColorChanged: requestPaint()
            onLineChanged: requestPaint()
            onPaint: {
                const context = getContext("2d")
                context.reset()
                if (width <= line || height <= line)
                    return
                context.lineWidth = line
                context.lineCap = "round"
                context.strokeStyle = color
                context.beginPath()
                context.arc(width / 2, height / 2, (width - line) / 2, 0, Math.PI * 1.5)
                context.stroke()
            }
            RotationAnimation on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: control.turning
            }
        }
    }
}
