import QtQuick
import Quillmere.Types
import QtQuick.Controls
import QtQuick.Controls.Material

// An outlined button: ink text inside a border of the accent.
Button {
    id: control
    flat: true
    Material.foreground: AppTheme.ink
    font: AppTheme.labelLarge
    leftPadding: Metrics.space10
    rightPadding: Metrics.space10
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: control.Material.buttonHeight
        y: control.topInset
        height: control.height - control.topInset - control.bottomInset
        radius: height / 2
        color: control.down ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12) : "transparent"
        border.width: 1
        // The full accent: a control's outline reads at 3:1, which the accent made for text keeps
        // and the accent at 0.7 can miss.
        border.color: AppTheme.accent
    }
}
