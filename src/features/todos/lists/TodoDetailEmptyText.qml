pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// What the list page says over a list without todos, in lines as wide as the column.
Column {
    id: lines
    spacing: Metrics.space3
    Repeater {
        model: [L10n.t("detailEmpty1"), L10n.t("detailEmpty2")]
        delegate: Label {
            required property string modelData
            width: lines.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: modelData
            font: AppTheme.bodyMedium
            color: AppTheme.mutedInk
        }
    }
}
