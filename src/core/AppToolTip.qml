import QtQuick
import Quillmere.Types
import QtQuick.Controls

// A tooltip in the snack-bar colours whose text is always plain text (names in it come from
// the user).
ToolTip {
    id: tip
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.bodySmall
        color: AppTheme.snackBarText
    }
    background: Rectangle {
        implicitHeight: 24
        radius: Metrics.radiusXs
        color: AppTheme.snackBarBackground
    }
}
