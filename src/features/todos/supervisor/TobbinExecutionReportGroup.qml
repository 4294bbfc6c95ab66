import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// One agent session of the report: its header with the run count and "Open Session", then its runs,
// newest first, the newest unfolded.
AppCard {
    id: card

    // The roles of TobbinReportGroupListModel.
    required property string headerText
    required property int runCount
    required property bool canOpen
    required property bool opening
    required property var blocks

    signal openRequested()

    implicitHeight: column.implicitHeight + 2

    ColumnLayout {
        id: column
        x: 1
        y: 1
        width: parent.width - 2
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Metrics.space7
            Layout.rightMargin: Metrics.space4
            Layout.topMargin: Metrics.space4
            Layout.bottomMargin: card.canOpen ? 0 : 8
            spacing: Metrics.space4
            MaterialIcon {
                name: card.canOpen ? "forum" : "chat_bubble_outline"
                size: Metrics.iconMd
            }
            Label {
                objectName: "tobbin-report-group-header"
                Layout.fillWidth: true
                text: card.headerText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.titleSmall
                color: AppTheme.headingInk
            }
            Label {
                text: card.runCount
                font: AppTheme.font(12, Font.DemiBold)
                color: AppTheme.mutedInk
                rightPadding: Metrics.space3
            }
        }
        AppTextButton {
            objectName: "tobbin-report-open-session"
            visible: card.canOpen
            Layout.leftMargin: Metrics.space3
            enabled: !card.opening
            text: L10n.t("tobbinReportOpenSession")
            leftPadding: Metrics.space5
            rightPadding: Metrics.space6
            contentItem: RowLayout {
                spacing: Metrics.space3
                Item {
                    implicitWidth: 18
                    implicitHeight: 18
                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: !card.opening
                        name: "terminal"
                        size: Metrics.iconMd
                    }
                    AppBusyIndicator {
                        anchors.centerIn: parent
                        visible: card.opening
                        running: card.opening
                        width: 14
                        height: 14
                        padding: 0
                    }
                }
                Label {
                    text: L10n.t("tobbinReportOpenSession")
                    font: AppTheme.labelLarge
                    color: card.opening ? AppTheme.mutedInk : AppTheme.accent
                }
            }
            onClicked: card.openRequested()
        }
        Repeater {
            model: card.blocks
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Rectangle {
                    width: entry.width
                    height: 1
                    color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.35)
                }
                TobbinExecutionReportBlock {
                    objectName: "tobbin-report-block-" + entry.index
                    width: entry.width
                    headerText: entry.modelData.headerText
                    body: entry.modelData.body
                    expanded: entry.modelData.initiallyExpanded
                }
            }
        }
    }
}
