pragma Singleton
import QtQuick
import Quillmere.Types

// The theme's fonts at any size, for QML:
//   font: Fonts.font(15, Font.DemiBold)     the theme's family at 15 (times the size factor)
//   font.pixelSize: Fonts.px(13)            a size with the factor applied
//   font: Fonts.fixed(13, Font.Medium)      the theme's faces at exactly 13 pixels
// A font is set whole: `font.family` alone names only the first family, and Chinese then falls
// back to whatever face the system prefers instead of the theme's Simplified Chinese one.
// Both go through ThemeFonts.current, so bindings that call them follow a change of the font
// settings.
QtObject {
    function font(size: real, weight: var): font {
        return ThemeFonts.current.fontAt(size, weight === undefined ? Font.Normal : weight)
    }
    function fixed(pixels: int, weight: var): font {
        return ThemeFonts.current.fixedAt(pixels, weight === undefined ? Font.Normal : weight)
    }
    function px(size: real): int {
        return ThemeFonts.current.pxAt(size)
    }
}
