pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The execution report of one supervisor todo, in the full-window sheet (a card on wide windows):
// its runs grouped by agent session, "Open Session" per session, and follow-up steps saved as
// subtasks.
//
//   TobbinExecutionReportSheet {
//       id: reportSheet
//       todoController: page.todoController           // required
//       settingsController: page.settingsController   // required
//       workersController: page.workersController     // required
//       onPageMessage: (text) => snackBar.show(text)  // "Saved 2 subtasks", after the sheet closed
//   }
//   reportSheet.openForTodo(todoId)          // with follow-up steps; false for an unknown todo
//   reportSheet.openForTodo(todoId, false)   // without them (a todo the editor has not saved)
FullscreenBottomSheet {
    id: sheet
    objectName: "tobbin-report-sheet"

    required property TodoController todoController
    required property SettingsController settingsController
    property TobbinWorkersController workersController
    readonly property TobbinExecutionReportViewModel report: vm

    signal pageMessage(string text)

    function openForTodo(todoId: string, followUp: var): bool {
        if (!vm.openForTodo(todoId, followUp !== false))
            return false
        scroller.contentY = 0
        open()
        return true
    }

    cardOnWideScreen: true

    TobbinExecutionReportViewModel {
        id: vm
        todoController: sheet.todoController
        settingsController: sheet.settingsController
        workersController: sheet.workersController
        onSheetMessage: text => snackBar.show(text)
        onCloseRequested: message => {
            sheet.close()
            if (message !== "")
                sheet.pageMessage(message)
        }
        onDraftFocusRequested: followUps.focusDraft()
    }

    Item {
        id: page
        parent: sheet.frame
        anchors.fill: parent
        readonly property var insets: sheet.contentPadding(24)

        RowLayout {
            id: titleRow
            x: page.insets.left
            y: page.insets.top
            width: page.width - page.insets.left - page.insets.right
            spacing: Metrics.space4
            Label {
                objectName: "tobbin-report-title"
                Layout.fillWidth: true
                text: vm.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.titleLarge
                color: AppTheme.headingInk
            }
            AppTextButton {
                objectName: "tobbin-report-done"
                text: L10n.t("tobbinReportDone")
                onClicked: sheet.close()
            }
        }

        Flickable {
            id: scroller
            objectName: "tobbin-report-scroll"
            anchors.top: titleRow.bottom
            anchors.topMargin: Metrics.space4
            anchors.bottom: parent.bottom
            x: page.insets.left
            width: titleRow.width
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + page.insets.bottom
            boundsBehavior: Flickable.StopAtBounds
            onMovementStarted: scroller.forceActiveFocus()
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                width: scroller.width
                spacing: Metrics.space8

                AppBusyIndicator {
                    objectName: "tobbin-report-building"
                    Layout.alignment: Qt.AlignHCenter
                    visible: vm.building
                    running: visible
                }
                Repeater {
                    model: vm.groups
                    delegate: TobbinExecutionReportGroup {
                        id: group
                        required property int index
                        objectName: "tobbin-report-group-" + index
                        Layout.fillWidth: true
                        onOpenRequested: vm.openSession(group.index)
                    }
                }
                TobbinExecutionReportFollowUps {
                    id: followUps
                    objectName: "tobbin-report-follow-ups"
                    visible: vm.canFollowUp
                    Layout.fillWidth: true
                    report: vm
                }
            }
        }

        AppSnackBar {
            id: snackBar
            objectName: "tobbin-report-snackbar"
            anchors.bottomMargin: Metrics.space6
        }
    }
}
