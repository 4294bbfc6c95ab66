import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A filled button: highlight with onHighlight text.
Button {
    Material.background: AppTheme.highlight
    Material.foreground: AppTheme.onHighlight
    Material.elevation: 0
    font: AppTheme.labelLarge
}
