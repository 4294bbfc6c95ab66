import QtQuick
import QtQuick.Templates as T
import Quillmere.Types

// The keyboard focus ring of a shared button: drawn around its background while it has the focus
// from the keyboard (Tab), not after a click.
Rectangle {
    required property T.Control control

    x: control.leftInset - Metrics.focusRingWidth
    y: control.topInset - Metrics.focusRingWidth
    width: control.width - control.leftInset - control.rightInset + 2 * Metrics.focusRingWidth
    height: control.height - control.topInset - control.bottomInset + 2 * Metrics.focusRingWidth
    radius: height / 2
    color: "transparent"
    border.width: Metrics.focusRingWidth
    border.color: AppTheme.accent
    visible: control.visualFocus
}
