pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Share

// The daily report of one day in the full-window sheet (a centred card on wide windows): what was
// first completed and what was created that day, filtered by list, each section copyable, and the
// whole shared as a poster. Opened by the calendar with openFor("2026-03-07"); the calendar stays
// beneath it.
FullscreenBottomSheet {
    id: sheet

    property TodoController todoController
    property ListsController listsController
    readonly property TodoDailyReportViewModel report: vm

    // Each opening starts with every list and subtasks included.
    function openFor(dayIso: string) {
        vm.openOn(dayIso)
        open()
    }

    cardOnWideScreen: true

    TodoDailyReportViewModel {
        id: vm
        todoController: sheet.todoController
        lists: sheet.listsController
    }

    // The share preview and the filter dialog are built when first asked for: most openings of
    // the report use neither.
    property TodoSharePreviewSheet sharePreview: null
    property DailyReportFilterDialog filterDialog: null
    Component {
        id: sharePreviewComponent
        TodoSharePreviewSheet {
            todoController: sheet.todoController
            listsController: sheet.listsController
        }
    }
    Component {
        id: filterDialogComponent
        DailyReportFilterDialog {
            report: vm
        }
    }

    Item {
        id: page
        objectName: "daily-report-sheet"
        parent: sheet.frame
        anchors.fill: parent
        readonly property var insets: sheet.contentPadding(12)

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: page.insets.left
            anchors.rightMargin: page.insets.right
            anchors.topMargin: page.insets.top
            anchors.bottomMargin: page.insets.bottom
            spacing: Metrics.space3

            Item {
                Layout.fillWidth: true
                implicitHeight: Metrics.control2xl
                AppIconButton {
                    objectName: "daily-report-back"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "arrow_back"
                    iconColor: AppTheme.ink
                    toolTipText: L10n.t("commonBack")
                    onClicked: sheet.dismiss()
                }
                Column {
                    anchors.centerIn: parent
                    spacing: Metrics.space2
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: L10n.t("dailyReportTitle")
                        textFormat: Text.PlainText
                        font: AppTheme.titleLarge
                        color: AppTheme.headingInk
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Metrics.controlXs
                        height: 3
                        radius: 1.5
                        color: AppTheme.accent
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    AppIconButton {
                        objectName: "daily-report-share"
                        enabled: vm.canShare
                        iconName: "ios_share"
                        toolTipText: L10n.t("dailyReportShareTooltip")
                        onClicked: {
                            if (!sheet.sharePreview)
                                sheet.sharePreview = sharePreviewComponent.createObject(page) as TodoSharePreviewSheet
                            sheet.sharePreview.openWith({
                                todoIds: vm.shareTodoIds(),
                                title: L10n.t("dailyReportTitle"),
                                subtitle: vm.countingLine,
                                dateText: vm.dayHeading,
                                source: "daily_report",
                                includeSubtasks: vm.includeSubtasks,
                                includeCompleted: true,
                                showCompletedChip: false
                            })
                        }
                    }
                    AppIconButton {
                        objectName: "daily-report-filter"
                        enabled: vm.canFilter
                        iconName: vm.filterActive ? "filter_alt" : "filter_alt_off"
                        iconColor: vm.filterActive ? AppTheme.accent : AppTheme.ink
                        checked: vm.filterActive
                        toolTipText: L10n.t("dailyReportFilterTitle")
                        onClicked: {
                            if (!sheet.filterDialog)
                                sheet.filterDialog = filterDialogComponent.createObject(page) as DailyReportFilterDialog
                            sheet.filterDialog.ask()
                        }
                    }
                }
            }

            Text {
                objectName: "daily-report-day"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: vm.dayHeading
                textFormat: Text.PlainText
                font: AppTheme.titleMedium
                color: AppTheme.ink
            }
            Text {
                objectName: "daily-report-summary"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: vm.summaryLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: Metrics.space3

                Text {
                    objectName: "daily-report-empty"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: vm.isEmpty
                    horizontalAlignment: Text.AlignHCenter
                    text: vm.emptyText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.bodyMedium
                    color: AppTheme.mutedInk
                }
                // A list, not one column: a busy day holds hundreds of todos, and only the rows on
                // screen are built.
                ListView {
                    id: body
                    objectName: "daily-report-body"
                    anchors.fill: parent
                    visible: !vm.isEmpty
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    model: vm.rows
                    bottomMargin: 16
                    delegate: DailyReportRow {
                        width: body.width
                        onCopyRequested: {
                            if (vm.copySection(section))
                                snackBar.show(L10n.t("dailyReportCopied"))
                        }
                        onFoldRequested: vm.toggleFolded(section)
                    }
                }
            }
        }

        AppSnackBar {
            id: snackBar
            objectName: "daily-report-snackbar"
        }
    }
}
