pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The calendar in the full-window sheet (a centred card on wide windows): the month grid with
// markers on planned days, the selected day's Scheduled / Created / Completed tabs, a new todo for
// the day and the entry to the daily report. It changes no todo itself: a todo, or a new one for
// the day, opens in the window's editor through the root's screen services (a card on wide windows
// too, above the calendar).
//
//   TodoCalendarSheet { todoController: ...; listsController: ...; services: ... }
FullscreenBottomSheet {
    id: sheet
    objectName: "calendarSheet"

    required property TodoController todoController
    required property ListsController listsController
    required property ScreenServices services
    readonly property TodoCalendarSheetViewModel calendar: vm

    function showTodo(todoId: string) {
        sheet.services.editTodo(todoId)
    }
    function createForSelectedDay() {
        sheet.services.newTodoForDay(vm.selectedYear(), vm.selectedMonth(), vm.selectedDayOfMonth())
    }

    cardOnWideScreen: true

    TodoCalendarSheetViewModel {
        id: vm
        todoController: sheet.todoController
        lists: sheet.listsController
    }

    TodoDailyReportSheet {
        id: report
        todoController: sheet.todoController
        listsController: sheet.listsController
    }

    Item {
        id: page
        objectName: "calendar-page"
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

            // Header: back, the title with its rule, the daily report.
            Item {
                Layout.fillWidth: true
                implicitHeight: Metrics.control2xl
                AppIconButton {
                    objectName: "calendar-back"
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
                        text: L10n.t("calendarTitle")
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
                AppTextButton {
                    objectName: "calendar-daily-report"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.t("calendarDailyReport")
                    leftPadding: Metrics.space4
                    rightPadding: Metrics.space4
                    contentItem: Row {
                        spacing: Metrics.space3
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "menu_book"
                            size: Metrics.iconMd
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.t("calendarDailyReport")
                            textFormat: Text.PlainText
                            font: AppTheme.labelLarge
                            color: AppTheme.accent
                        }
                    }
                    onClicked: report.openFor(vm.selectedDay)
                }
            }

            // Month bar.
            RowLayout {
                Layout.fillWidth: true
                spacing: Metrics.space2
                AppIconButton {
                    objectName: "calendar-prev-month"
                    enabled: vm.canGoPrev
                    iconName: "chevron_left"
                    toolTipText: L10n.t("calendarPrevMonth")
                    onClicked: vm.shiftMonth(-1)
                }
                Text {
                    objectName: "calendar-month-title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: vm.monthTitle
                    textFormat: Text.PlainText
                    font: AppTheme.titleMedium
                    color: AppTheme.ink
                }
                AppTextButton {
                    objectName: "calendar-today"
                    enabled: vm.canGoToday
                    text: L10n.t("calendarToday")
                    onClicked: vm.goToday()
                }
                AppIconButton {
                    objectName: "calendar-next-month"
                    enabled: vm.canGoNext
                    iconName: "chevron_right"
                    toolTipText: L10n.t("calendarNextMonth")
                    onClicked: vm.shiftMonth(1)
                }
            }

            // Weekday row, Monday first.
            Row {
                Layout.fillWidth: true
                Repeater {
                    model: vm.weekdayLabels
                    delegate: Text {
                        required property string modelData
                        width: grid.width / 7
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        textFormat: Text.PlainText
                        font: AppTheme.bodySmall
                        color: AppTheme.mutedInk
                    }
                }
            }

            Grid {
                id: grid
                objectName: "calendar-grid"
                Layout.fillWidth: true
                columns: 7
                Repeater {
                    model: vm.cells
                    delegate: CalendarDayCell {
                        width: grid.width / 7
                        onPicked: (year, month, day) => vm.selectDay(year, month, day)
                    }
                }
            }

            Text {
                objectName: "calendar-day-heading"
                Layout.fillWidth: true
                Layout.topMargin: Metrics.space3
                text: vm.dayHeading
                textFormat: Text.PlainText
                font: AppTheme.titleSmall
                color: AppTheme.ink
            }

            TabBar {
                id: tabs
                objectName: "calendar-list-tabs"
                Layout.fillWidth: true
                currentIndex: vm.tab
                onCurrentIndexChanged: vm.tab = currentIndex
                Repeater {
                    model: ["calendar-tab-planned", "calendar-tab-created", "calendar-tab-completed"]
                    delegate: TabButton {
                        required property string modelData
                        required property int index
                        objectName: modelData
                        text: vm.tabTitles[index]
                        font: AppTheme.labelLarge
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 96

                ListView {
                    id: rows
                    objectName: "calendar-todo-list"
                    anchors.fill: parent
                    visible: count > 0
                    clip: true
                    spacing: Metrics.space3
                    model: vm.rows
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    delegate: CalendarTodoRow {
                        width: rows.width
                        onOpened: todoId => sheet.showTodo(todoId)
                    }
                }
                Text {
                    objectName: "calendar-empty"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: rows.count === 0
                    horizontalAlignment: Text.AlignHCenter
                    text: vm.emptyText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeight: 1.4
                    font: AppTheme.bodyMedium
                    color: AppTheme.mutedInk
                }
            }

            AppFilledButton {
                id: createButton
                objectName: "calendar-create-todo"
                Layout.alignment: Qt.AlignRight
                text: L10n.t("calendarCreateTodo")
                leftPadding: Metrics.space7
                contentItem: Row {
                    spacing: Metrics.space3
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "add"
                        size: Metrics.iconMd
                        color: AppTheme.onHighlight
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: createButton.text
                        textFormat: Text.PlainText
                        font: AppTheme.labelLarge
                        color: AppTheme.onHighlight
                    }
                }
                onClicked: sheet.createForSelectedDay()
            }
        }
    }
}
