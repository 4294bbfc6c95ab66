import QtQuick
import Quillmere.Types

// The window's keyboard focus ring, made once in the window: a line around the control that Tab
// reached, shown until the pointer is pressed (KeyboardFocusFrame places it, and lets Enter press
// the focused button). It follows the control's corners: its surface's radius, a circle round a
// square icon button, else small rounded corners.
KeyboardFocusFrame {
    id: frame
    objectName: "focusRing"

    // The ring's colour, kept here alone so that the colour rules can adjust it.
    readonly property color ringColor: AppTheme.accent
    readonly property real gap: 2
    outset: Metrics.focusRingWidth + gap

    Rectangle {
        objectName: "focusRingLine"
        x: frame.ringRect.x - frame.outset
        y: frame.ringRect.y - frame.outset
        width: frame.ringRect.width + 2 * frame.outset
        height: frame.ringRect.height + 2 * frame.outset
        readonly property bool round: Math.abs(frame.ringRect.width - frame.ringRect.height) < 2
        radius: Math.min(height / 2, frame.surfaceRadius >= 0 ? frame.surfaceRadius + frame.outset
                                                               : round ? height / 2 : Metrics.radiusSm)
        color: "transparent"
        border.width: Metrics.focusRingWidth
        border.color: frame.ringColor
    }
}
