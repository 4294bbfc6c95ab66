import QtQuick
import Quillmere.Types
import QtQuick.Controls
import QtQuick.Controls.Material

// A text button in the accent colour.
Button {
    id: control
    flat: true
    Material.foreground: AppTheme.accent
    font: AppTheme.labelLarge
}
