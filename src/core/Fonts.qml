pragma Singleton
import QtQuick
import Quillmere.Types

// The theme's fonts at any size, for QML:
//   font: Fonts.font(15, Font.DemiBold)     the theme's family at 15 (times the size factor)
//   font.pixelSize: Fonts.px(13)            a size with the factor applied
// Both go through ThemeFonts.current, so bindings that call them follow a change of the font
// settings.
QtObject {
    function font(size: real, weight: var): font {
        return ThemeFonts.current.fontAt(size, weight === undefined ? Font.Normal : weight)
    }
    function px(size: real): int {
        return ThemeFonts.current.pxAt(size)
    }
}
