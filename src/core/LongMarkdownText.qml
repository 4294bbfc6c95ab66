import QtQuick
import QtQuick.Controls
import Quillmere.Types

// ReadableMarkdownText for text of any length (agent transcripts, run texts). A short text shows
// exactly as ReadableMarkdownText shows it. A long one shows its tail under "Show all"; once asked,
// all of it scrolls in a list no higher than `maxHeight` that lays its pieces out as they come into
// view, so that a text of megabytes never freezes the window. While a long text is cut, its tail
// stays in view under a busy indicator.
Column {
    id: root
    property string text
    property real baseSize: 15
    property real lineHeight: 1.45
    property real maxHeight: 600

    MarkdownPieceModel {
        id: pieces
        text: root.text
    }

    AppTextButton {
        objectName: "markdownShowAll"
        visible: pieces.isLong && !pieces.showAll
        leftPadding: 0
        text: L10n.t("markdownShowAll")
        onClicked: pieces.showAll = true
    }
    Loader {
        active: pieces.showAll && !pieces.piecesShown
        visible: active
        sourceComponent: AppBusyIndicator {
            objectName: "markdownCutting"
            implicitWidth: 32
            implicitHeight: 32
        }
    }
    ReadableMarkdownText {
        visible: !pieces.piecesShown
        width: root.width
        text: pieces.piecesShown ? "" : pieces.tailText
        baseSize: root.baseSize
        lineHeight: root.lineHeight
    }
    // The loaded component reads this file's ids. Qt 6.4's qmllint wants bound components for
    // that, but its Loader cannot create bound components.
    // qmllint disable unqualified
    Loader {
        active: pieces.piecesShown
        width: root.width
        sourceComponent: ListView {
            objectName: "markdownPieces"
            width: root.width
            height: Math.min(contentHeight, root.maxHeight)
            clip: true
            spacing: Metrics.space4
            boundsBehavior: Flickable.StopAtBounds
            model: pieces
            ScrollBar.vertical: ScrollBar {}
            delegate: ReadableMarkdownText {
                required property string pieceText
                width: ListView.view.width - 12
                text: pieceText
                baseSize: root.baseSize
                lineHeight: root.lineHeight
            }
        }
    }
    // qmllint enable unqualified
}
