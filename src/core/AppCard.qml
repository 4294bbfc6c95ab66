import QtQuick
import Quillmere.Types

// A card surface: card background, corners of 16 and a border of the outline at 0.55.
Rectangle {
    color: AppTheme.cardBackground
    radius: Metrics.radius2xl
    border.width: 1
    border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
}
