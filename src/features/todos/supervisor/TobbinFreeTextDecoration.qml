import QtQuick
import Quillmere.Ui

// The frame of the supervisor screens' free-text fields (the steer note, the report's follow-up
// steps): the sheet colour, a rounded outline that takes the soft accent while the field has focus.
Rectangle {
    property bool focused: false

    implicitHeight: Metrics.controlLg
    radius: Metrics.radiusLg
    color: Qt.rgba(AppTheme.sheetBackground.r, AppTheme.sheetBackground.g, AppTheme.sheetBackground.b, 0.92)
    border.width: 1
    border.color: focused
                  ? Qt.rgba(AppTheme.accentSoft.r, AppTheme.accentSoft.g, AppTheme.accentSoft.b, 0.85)
                  : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
}
