import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// A pop-up menu on the card colour with a thin outline, as wide as its widest entry (240 to 420);
// its background does not depend on the style's shadow shader, which some GL stacks do not draw.
Menu {
    id: menu
    width: {
        let widest = 240
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return Math.min(widest + leftPadding + rightPadding, 420)
    }
    background: Rectangle {
        implicitWidth: 240
        radius: Metrics.radiusLg
        color: AppTheme.cardBackground
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
    }
}
