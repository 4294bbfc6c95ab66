import QtQuick
import Quillmere.Ui

// The frame of the editor's drop-downs and note field.
Rectangle {
    implicitHeight: Metrics.controlXl
    radius: Metrics.radiusLg
    color: Qt.rgba(AppTheme.cardBackground.r, AppTheme.cardBackground.g, AppTheme.cardBackground.b, 0.7)
    border.width: 1
    border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
}
