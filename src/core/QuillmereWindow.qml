import QtQuick
import Quillmere.Types
import QtQuick.Controls
import QtQuick.Controls.Material

// The application window: the Material style in the light or dark theme of the palette in force,
// tinted with its colours, and the theme's font for every control; the keyboard focus ring over it all,
// and the wheel for a popup over another modal popup.
ApplicationWindow {
    Material.theme: AppTheme.isDark ? Material.Dark : Material.Light
    Material.primary: AppTheme.highlight
    Material.accent: AppTheme.accent
    Material.foreground: AppTheme.ink
    color: AppTheme.pageBackground
    font: AppTheme.baseFont

    FocusRing {}
    ModalWheelRoute {}
}
