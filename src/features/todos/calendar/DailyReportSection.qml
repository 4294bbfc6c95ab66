import QtQuick
import QtQuick.Layouts
import Quillmere.Ui

// One titled block of the daily report: the title with its count, copy and collapse buttons, and
// the numbered text (or the text for no todos). It starts expanded.
Rectangle {
    id: section
    property string sectionKey: "daily-report-section"
    property string title
    property int count
    property string body
    property string emptyText
    property bool collapsed: false
    signal copyRequested

    objectName: sectionKey
    implicitHeight: column.implicitHeight + 24
    radius: Metrics.radiusXl
    color: AppTheme.cardColor
    border.width: 1
    border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.35)

    ColumnLayout {
        id: column
        x: 14
        y: 12
        width: section.width - 28
        spacing: Metrics.space3

        RowLayout {
            Layout.fillWidth: true
            spacing: Metrics.space1
            Text {
                Layout.fillWidth: true
                text: section.count > 0 ? section.title + " · " + section.count : section.title
                textFormat: Text.PlainText
                font: AppTheme.titleMedium
                color: AppTheme.headingInk
            }
            AppIconButton {
                objectName: section.sectionKey + "-copy"
                enabled: section.count > 0
                iconName: "content_copy"
                iconSize: Metrics.iconLg
                toolTipText: L10n.t("dailyReportCopy")
                onClicked: section.copyRequested()
            }
            AppIconButton {
                objectName: section.sectionKey + "-collapse"
                iconName: section.collapsed ? "expand_more" : "expand_less"
                iconSize: Metrics.iconXl
                iconColor: AppTheme.mutedInk
                toolTipText: section.collapsed ? L10n.t("dailyReportExpand") : L10n.t("dailyReportCollapse")
                onClicked: section.collapsed = !section.collapsed
            }
        }
        ReadableMarkdownText {
            objectName: section.sectionKey + "-body"
            Layout.fillWidth: true
            visible: !section.collapsed && section.count > 0
            text: section.body
            baseSize: 16
            lineHeight: 1.7
        }
        Text {
            Layout.fillWidth: true
            visible: !section.collapsed && section.count === 0
            text: section.emptyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.bodyMedium
            color: AppTheme.mutedInk
        }
    }
}
