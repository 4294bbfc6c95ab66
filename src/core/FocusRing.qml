import QtQuick
import QtQuick.Templates as T
import Quillmere.Types

// The keyboard focus ring of a shared button: drawn around its background while it has the focus
// from the keyboard (Tab), not after a click. Built only while it shows: every shared button
// carries one, and a screen of them is built before the first frame.
Loader {
    id: ring
    required property T.Control control

    active: control.visualFocus
    visible: active
    // Qt 6.4's loaders build their item in a context of their own, which a bound component
    // refuses: this one is unbound and reaches the ring through the context chain.
    // qmllint disable unqualified
    sourceComponent: Rectangle {
        x: ring.control.leftInset - Metrics.focusRingWidth
        y: ring.control.topInset - Metrics.focusRingWidth
        width: ring.control.width - ring.control.leftInset - ring.control.rightInset + 2 * Metrics.focusRingWidth
        height: ring.control.height - ring.control.topInset - ring.control.bottomInset + 2 * Metrics.focusRingWidth
        radius: height / 2
        color: "transparent"
        border.width: Metrics.focusRingWidth
        border.color: AppTheme.accent
    }
    // qmllint enable unqualified
}
