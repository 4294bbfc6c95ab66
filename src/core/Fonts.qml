pragma Singleton
import QtQuick

// Fonts of the theme at any size. Each function reads the theme's scale and families, so a
// binding that calls it follows a change of the font settings.
QtObject {
    // A font of the theme's family at `size` (before the size factor) and `weight`.
    function font(size, weight) {
        void AppTheme.fontScale
        void AppTheme.fontFamilies
        return AppTheme.font(size, weight === undefined ? Font.Normal : weight)
    }
    // A pixel size with the size factor applied.
    function px(size) {
        return Math.max(1, Math.round(size * AppTheme.fontScale))
    }
}
