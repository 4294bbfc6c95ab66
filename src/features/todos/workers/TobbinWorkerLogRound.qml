import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// One round of a session in the log viewer: a bordered card whose header folds the transcript.
Rectangle {
    id: card

    // The roles of TobbinLogRoundListModel; the transcript is wanted only while unfolded.
    required property string title
    required property string timeText
    property string transcript
    property bool expanded: false
    // The most a long transcript shown whole may take before it scrolls on its own.
    property real textMaxHeight: 600

    signal toggled()

    implicitHeight: header.height + (expanded ? body.implicitHeight + 14 : 0)
    height: implicitHeight
    clip: true
    radius: Metrics.radiusLg
    color: AppTheme.cardBackground
    border.width: 1
    border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
    Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }

    FoldHeader {
        id: header
        objectName: "tobbin-log-round-header"
        width: parent.width
        leftPadding: Metrics.space5
        rightPadding: Metrics.space7
        Accessible.name: card.title
        onClicked: card.toggled()
        // On a narrow pane the time goes under the title, which keeps room to be read.
        readonly property bool stacked:
            availableWidth - timeMetrics.advanceWidth - Metrics.iconLg - 2 * Metrics.space4 < 120
        TextMetrics {
            id: timeMetrics
            font: AppTheme.font(12)
            text: card.timeText
        }
        GridLayout {
            width: parent.width
            columns: header.stacked ? 2 : 3
            columnSpacing: Metrics.space4
            rowSpacing: Metrics.space1
            MaterialIcon {
                Layout.rowSpan: header.stacked ? 2 : 1
                name: "expand_more"
                size: Metrics.iconLg
                color: AppTheme.mutedInk
                rotation: card.expanded ? 0 : -90
                Behavior on rotation { NumberAnimation { duration: 180 } }
            }
            Label {
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                font: AppTheme.titleSmall
                color: AppTheme.headingInk
            }
            Label {
                text: card.timeText
                textFormat: Text.PlainText
                font: AppTheme.font(12)
                color: AppTheme.mutedInk
            }
        }
    }
    // The loaded component reads this file's ids. Qt 6.4's qmllint wants bound components for
    // that, but its Loader cannot create bound components.
    // qmllint disable unqualified
    // Built while unfolded only: a session of many long rounds lays out one of them. And built in
    // the window's spare time over the next frames: a screenful of markdown takes more than a frame.
    Loader {
        id: body
        objectName: "tobbin-log-round-body"
        active: card.expanded
        asynchronous: true
        visible: card.expanded
        x: 14
        y: header.height
        width: card.width - 28
        sourceComponent: LongMarkdownText {
            width: body.width
            text: card.transcript
            baseSize: 15
            lineHeight: 1.5
            maxHeight: card.textMaxHeight
        }
    }
    // qmllint enable unqualified
}
