import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// One agent run of the report: a header that folds and unfolds it, and the run's text as markdown.
// A plain column with its width given: a report of many runs pays for every nested layout on open.
Column {
    id: block

    property string headerText
    property string body
    property bool expanded: false
    // The most a long run text shown whole may take before it scrolls on its own.
    property real textMaxHeight: 600

    FoldHeader {
        objectName: "tobbin-report-block-header"
        width: block.width
        Accessible.name: block.headerText
        leftPadding: Metrics.space7
        rightPadding: Metrics.space4
        topPadding: Metrics.space5
        bottomPadding: Metrics.space5
        onClicked: block.expanded = !block.expanded
        RowLayout {
            width: parent.width
            spacing: Metrics.space4
            Label {
                Layout.fillWidth: true
                text: block.headerText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.font(13, Font.Medium)
                color: AppTheme.mutedInk
            }
            MaterialIcon {
                name: block.expanded ? "expand_less" : "expand_more"
                size: Metrics.iconLg
                color: AppTheme.mutedInk
            }
        }
    }
    // The loaded component reads this file's ids. Qt 6.4's qmllint wants bound components for
    // that, but its Loader cannot create bound components.
    // qmllint disable unqualified
    // Built while unfolded only: a report of many long runs lays out the ones the user opens. And
    // built once the column has its width: text made before that is laid out at its natural width
    // first and then again. Built in the window's spare time over the next frames: a screenful of
    // markdown takes more than a frame.
    Loader {
        id: bodyLoader
        objectName: "tobbin-report-block-body"
        active: block.expanded && width > 0
        asynchronous: true
        visible: block.expanded
        x: Metrics.space7
        width: Math.max(0, block.width - 2 * Metrics.space7)
        sourceComponent: LongMarkdownText {
            width: bodyLoader.width
            text: block.body
            baseSize: 15
            lineHeight: 1.45
            maxHeight: block.textMaxHeight
        }
    }
    // qmllint enable unqualified
    Item {
        width: 1
        height: bodyLoader.visible ? Metrics.space7 : 0
    }
}
