import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The pill on a queue card naming the todo's target worker: a status dot (highlight when the
// worker is gone or disabled, accent when online, else faint), the name (elided past
// `maximumLabelWidth`, and then named in full by the tooltip), and a pause mark while an interrupt
// of the running task is pending. Tapping it reassigns.
AbstractButton {
    id: tag
    property string todoId
    property bool assigned
    property string label
    property bool online
    property bool unavailable
    property bool interruptPending
    property string toolTipText
    property real maximumLabelWidth: 160
    // The name shows elided (set by the label: an id inside the content item would build it eagerly).
    property bool labelElided: false

    objectName: "tobbin-worker-tag-" + todoId
    hoverEnabled: true
    implicitHeight: Math.max(24, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: Metrics.space4
    rightPadding: Metrics.space4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    Accessible.name: toolTipText

    background: Rectangle {
        radius: height / 2
        color: tag.hovered ? AppTheme.highlightSoft : Qt.rgba(AppTheme.accentSoft.r, AppTheme.accentSoft.g,
                                                               AppTheme.accentSoft.b, 0.14)
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.5)
    }
    contentItem: RowLayout {
        spacing: 5
        Rectangle {
            visible: tag.assigned
            width: 7
            height: 7
            radius: 3.5
            color: tag.unavailable ? AppTheme.highlight : tag.online ? AppTheme.accent
                                                                     : Qt.rgba(AppTheme.ink.r, AppTheme.ink.g,
                                                                               AppTheme.ink.b, 0.25)
        }
        Label {
            Layout.maximumWidth: tag.maximumLabelWidth
            elide: Text.ElideRight
            onTruncatedChanged: tag.labelElided = truncated
            text: tag.label
            textFormat: Text.PlainText
            font: AppTheme.font(12, Font.Medium)
            color: AppTheme.ink
        }
        MaterialIcon {
            visible: tag.interruptPending
            name: "pause_circle"
            size: Metrics.iconXs
            color: AppTheme.readableOn(AppTheme.highlight, AppTheme.cardColor, 3)
        }
    }
    AppToolTip {
        text: tag.labelElided ? tag.label + "\n" + tag.toolTipText : tag.toolTipText
        visible: tag.hovered && tag.toolTipText !== ""
        delay: 400
    }
}
