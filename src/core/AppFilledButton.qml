import QtQuick
import Quillmere.Types
import QtQuick.Controls
import QtQuick.Controls.Material

// A filled button: highlight with onHighlight text, stadium-shaped.
Button {
    id: control
    Material.foreground: AppTheme.onHighlight
    font: AppTheme.labelLarge
    leftPadding: Metrics.space10
    rightPadding: Metrics.space10
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: control.Material.buttonHeight
        y: control.topInset
        height: control.height - control.topInset - control.bottomInset
        radius: height / 2
        color: control.enabled ? AppTheme.highlight : Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.12)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.onHighlight
            opacity: control.down ? 0.16 : control.hovered ? 0.08 : 0
        }
    }
}
