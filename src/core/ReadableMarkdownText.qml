import QtQuick
import Quillmere.Types

// Agent reports and the daily report: headings, paragraphs, bullet and numbered lists, fenced
// code, inline bold, code and link labels, in the palette's colours. Every piece is plain text.
// The base style is given as size (before the size factor), weight, colour, line height and
// letter spacing.
Column {
    id: root
    property string text
    property real baseSize: 15
    property int baseWeight: Font.Normal
    property color baseColor: AppTheme.ink
    property real lineHeight: 1.45
    property real letterSpacing: 0

    readonly property var blocks: MarkdownSupport.blocks(text)

    function baseFont(size, weight) {
        const f = Fonts.font(size, weight)
        f.letterSpacing = root.letterSpacing
        return f
    }
    function headingSize(level) {
        return level === 1 ? 20 : level === 2 ? 18 : level === 3 ? 16.5 : 15.5
    }

    // Holds text only while it shows: a hidden text is laid out all the same.
    MarkdownInlineText {
        objectName: "markdownPlaceholder"
        visible: root.blocks.length === 0
        width: root.width
        marks: false
        source: !visible ? "" : root.text.trim() === "" ? "（无内容）" : root.text
        font: root.baseFont(root.baseSize, root.baseWeight)
        color: root.baseColor
        lineHeight: root.lineHeight
    }

    // The delegate and the blocks read the root's properties by its id. Qt 6.4's qmllint wants
    // bound components for that, but its Loader cannot create bound components.
    // qmllint disable unqualified
    Repeater {
        model: root.blocks
        delegate: Item {
            id: slot
            required property var modelData
            width: root.width
            height: loader.height + modelData.gapBefore

            Loader {
                id: loader
                y: slot.modelData.gapBefore
                width: parent.width
                sourceComponent: slot.modelData.kind === "heading" ? headingBlock
                               : slot.modelData.kind === "paragraph" ? paragraphBlock
                               : slot.modelData.kind === "bullets" ? bulletBlock
                               : slot.modelData.kind === "ordered" ? orderedBlock : codeBlock
                onLoaded: item.block = Qt.binding(() => slot.modelData)
            }
        }
    }

    Component {
        id: headingBlock
        MarkdownInlineText {
            property var block: ({})
            objectName: "markdownHeading"
            source: block.text || ""
            font: root.baseFont(root.headingSize(block.level || 1), Font.DemiBold)
            color: AppTheme.headingInk
            lineHeight: 1.35
            codeSize: root.headingSize(block.level || 1) - 0.5
        }
    }

    Component {
        id: paragraphBlock
        MarkdownInlineText {
            property var block: ({})
            objectName: "markdownParagraph"
            source: block.text || ""
            font: root.baseFont(root.baseSize, root.baseWeight)
            color: root.baseColor
            lineHeight: root.lineHeight
            codeSize: root.baseSize - 0.5
        }
    }

    Component {
        id: bulletBlock
        Column {
            id: bullets
            property var block: ({})
            Repeater {
                model: bullets.block.items || []
                delegate: Row {
                    id: bulletRow
                    required property string modelData
                    width: parent ? parent.width : 0
                    bottomPadding: Metrics.space2

                    Text {
                        id: bullet
                        topPadding: Metrics.space1
                        rightPadding: Metrics.space4
                        text: "•"
                        textFormat: Text.PlainText
                        font: root.baseFont(root.baseSize, Font.Bold)
                        color: AppTheme.accentSoft
                    }
                    MarkdownInlineText {
                        width: parent.width - bullet.width
                        source: bulletRow.modelData
                        font: root.baseFont(root.baseSize, root.baseWeight)
                        color: root.baseColor
                        lineHeight: root.lineHeight
                        codeSize: root.baseSize - 0.5
                    }
                }
            }
        }
    }

    Component {
        id: orderedBlock
        Column {
            id: ordered
            property var block: ({})
            Repeater {
                model: ordered.block.items || []
                delegate: Row {
                    id: orderedRow
                    required property var modelData
                    width: parent ? parent.width : 0
                    leftPadding: modelData.indent
                    bottomPadding: Metrics.space2

                    Text {
                        id: label
                        width: orderedRow.modelData.labelWidth
                        text: orderedRow.modelData.label
                        textFormat: Text.PlainText
                        font: root.baseFont(root.baseSize, Font.DemiBold)
                        color: AppTheme.accent  // a number is read as text; a bullet (above) is a mark
                    }
                    MarkdownInlineText {
                        width: parent.width - parent.leftPadding - label.width
                        source: orderedRow.modelData.text
                        font: root.baseFont(root.baseSize, root.baseWeight)
                        color: root.baseColor
                        lineHeight: root.lineHeight
                        codeSize: root.baseSize - 0.5
                    }
                }
            }
        }
    }

    Component {
        id: codeBlock
        Rectangle {
            id: code
            property var block: ({})
            objectName: "markdownCode"
            implicitHeight: codeColumn.implicitHeight + 24
            color: AppTheme.cardBackground
            radius: Metrics.radiusLg
            border.width: 1
            border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)

            Column {
                id: codeColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 0

                Text {
                    visible: text !== ""
                    bottomPadding: Metrics.space3
                    text: code.block.language || ""
                    textFormat: Text.PlainText
                    font: root.baseFont(12, Font.DemiBold)
                    color: AppTheme.mutedInk
                }
                MarkdownInlineText {
                    width: parent.width
                    marks: false
                    source: code.block.code || ""
                    font: {
                        const f = root.baseFont(13.5, root.baseWeight)
                        f.family = AppTheme.monospaceFamily
                        return f
                    }
                    color: AppTheme.strongInk
                    lineHeight: 1.45
                }
            }
        }
    }
    // qmllint enable unqualified
}
