import QtQuick
import QtQuick.Layouts
import Quillmere.Ui

// One row of the daily report (see DailyReportRowsModel): a section's header with its count, copy
// and fold buttons; one heading, paragraph, list item or code block of its numbered text, drawn
// as the report's markdown reader draws it; the text for no todos; or the card's foot. Each row
// draws its own slice of the section's card.
Item {
    id: row
    required property string kind
    required property string section
    required property int count
    required property bool folded
    required property bool firstSection
    required property bool opensBody
    required property string piece
    required property string pieceText
    required property string label
    required property int level
    required property int indent
    required property int labelWidth
    required property int gapBefore

    signal copyRequested
    signal foldRequested

    readonly property string sectionKey: "daily-report-" + section
    readonly property real topGap: kind === "header" ? (firstSection ? 0 : Metrics.space7)
                                 : kind === "foot" ? 0
                                 : (opensBody ? Metrics.space3 : 0) + gapBefore
    readonly property bool listItem: kind === "piece" && (piece === "ordered" || piece === "bullet")
    readonly property real inset: 14
    readonly property color edgeColor: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.35)

    objectName: kind === "header" ? sectionKey
              : kind === "empty" ? sectionKey + "-empty"
              : kind === "foot" ? sectionKey + "-foot"
              : opensBody ? sectionKey + "-body" : sectionKey + "-piece"
    implicitHeight: kind === "foot" ? 12
                  : kind === "header" ? topGap + 12 + content.height
                  : topGap + content.height + (listItem ? Metrics.space2 : 0)

    function baseFont(size, weight) {
        const f = Fonts.font(size, weight)
        f.letterSpacing = 0
        return f
    }
    function headingSize(level) {
        return level === 1 ? 20 : level === 2 ? 18 : level === 3 ? 16.5 : 15.5
    }

    // The card's top and foot are its rounded ends, cut from a taller card; the rows between draw
    // its fill and side edges. Only the few ends build theirs.
    Loader {
        active: row.kind === "header" || row.kind === "foot"
        y: row.kind === "header" ? row.topGap : 0
        width: row.width
        height: row.height - y
        sourceComponent: cardEnd
    }
    Rectangle {
        visible: row.kind === "piece" || row.kind === "empty"
        anchors.fill: parent
        color: AppTheme.cardColor
        Rectangle { width: 1; height: parent.height; color: row.edgeColor }
        Rectangle { x: parent.width - 1; width: 1; height: parent.height; color: row.edgeColor }
    }

    Loader {
        id: content
        x: row.inset
        y: row.kind === "header" ? row.topGap + 12 : row.topGap
        width: row.width - 2 * row.inset
        active: row.kind !== "foot"
        sourceComponent: row.kind === "header" ? headerPart
                       : row.kind === "empty" ? emptyPart
                       : row.piece === "code" ? codePart : textPart
    }

    // The parts read the row by its id. Qt 6.4's qmllint wants bound components for that, but its
    // Loader cannot create bound components.
    // qmllint disable unqualified
    Component {
        id: headerPart
        RowLayout {
            spacing: Metrics.space1
            Text {
                Layout.fillWidth: true
                text: {
                    const title = L10n.t(row.section === "created" ? "dailyReportCreatedSection"
                                                                   : "dailyReportCompletedSection")
                    return row.count > 0 ? title + " · " + row.count : title
                }
                textFormat: Text.PlainText
                font: AppTheme.titleMedium
                color: AppTheme.headingInk
            }
            AppIconButton {
                objectName: row.sectionKey + "-copy"
                enabled: row.count > 0
                iconName: "content_copy"
                iconSize: Metrics.iconLg
                toolTipText: L10n.t("dailyReportCopy")
                onClicked: row.copyRequested()
            }
            AppIconButton {
                objectName: row.sectionKey + "-collapse"
                iconName: row.folded ? "expand_more" : "expand_less"
                iconSize: Metrics.iconXl
                iconColor: AppTheme.mutedInk
                toolTipText: row.folded ? L10n.t("dailyReportExpand") : L10n.t("dailyReportCollapse")
                onClicked: row.foldRequested()
            }
        }
    }

    Component {
        id: cardEnd
        Item {
            clip: true
            Rectangle {
                y: row.kind === "foot" ? -2 * radius : 0
                width: parent.width
                height: parent.height + 2 * radius
                radius: Metrics.radiusXl
                color: AppTheme.cardColor
                border.width: 1
                border.color: row.edgeColor
            }
        }
    }

    Component {
        id: emptyPart
        Text {
            text: L10n.t(row.section === "created" ? "calendarEmptyCreated" : "calendarEmptyCompleted")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.bodyMedium
            color: AppTheme.mutedInk
        }
    }

    Component {
        id: textPart
        Row {
            id: line
            readonly property bool ordered: row.piece === "ordered"
            readonly property bool heading: row.piece === "heading"
            leftPadding: ordered ? row.indent : 0
            Text {
                id: mark
                visible: row.listItem
                width: line.ordered ? row.labelWidth : undefined  // a bullet takes its own width
                topPadding: line.ordered ? 0 : Metrics.space1
                rightPadding: line.ordered ? 0 : Metrics.space4
                text: line.ordered ? row.label : "•"
                textFormat: Text.PlainText
                font: row.baseFont(16, line.ordered ? Font.DemiBold : Font.Bold)
                color: line.ordered ? AppTheme.accent : AppTheme.accentSoft  // a number reads as text
            }
            MarkdownInlineText {
                width: line.width - line.leftPadding - (mark.visible ? mark.width : 0)
                marks: row.piece !== "placeholder"
                source: row.pieceText
                font: line.heading ? row.baseFont(row.headingSize(row.level), Font.DemiBold) : row.baseFont(16, Font.Normal)
                color: line.heading ? AppTheme.headingInk : AppTheme.ink
                lineHeight: line.heading ? 1.35 : 1.7
                codeSize: line.heading ? row.headingSize(row.level) - 0.5 : 15.5
            }
        }
    }

    Component {
        id: codePart
        Rectangle {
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
                Text {
                    visible: text !== ""
                    bottomPadding: Metrics.space3
                    text: row.label
                    textFormat: Text.PlainText
                    font: row.baseFont(12, Font.DemiBold)
                    color: AppTheme.mutedInk
                }
                MarkdownInlineText {
                    width: parent.width
                    marks: false
                    source: row.pieceText
                    font: {
                        const f = row.baseFont(13.5, Font.Normal)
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
