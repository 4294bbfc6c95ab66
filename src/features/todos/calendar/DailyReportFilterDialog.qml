pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The daily report's filter: which lists (a drop-down field that opens a list of check boxes) and
// whether subtasks are written. It works on a copy; OK hands the copy to the report, Cancel, Esc
// and a tap outside drop it.
AppDialog {
    id: dialog
    acceptButton: okButton
    objectName: "daily-report-filter-dialog"

    required property TodoDailyReportViewModel report
    property var options: []
    property var selected: []
    property bool includeSubtasks: true
    property bool listOpen: false

    function ask() {
        const offered = report.filterOptionList()
        if (offered.length === 0)
            return
        options = offered
        selected = report.workingSelection()
        includeSubtasks = report.includeSubtasks
        listOpen = false
        open()
    }
    function toggle(id: string, on: bool) {
        const next = selected.filter(x => x !== id)
        if (on)
            next.push(id)
        selected = next
    }

    width: Math.min(parent ? parent.width - 48 : 360, 408)
    title: L10n.t("dailyReportFilterTitle")

    Flickable {
        implicitWidth: 360
        implicitHeight: Math.min(content.implicitHeight, 420)
        anchors.fill: parent
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: parent.width
            spacing: Metrics.space3

            Text {
                text: L10n.t("dailyReportListsLabel")
                textFormat: Text.PlainText
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
            AbstractButton {
                id: dropdown
                objectName: "daily-report-filter-category-dropdown"
                Layout.fillWidth: true
                implicitHeight: Metrics.controlXl
                hoverEnabled: true
                onClicked: dialog.listOpen = !dialog.listOpen
                background: Rectangle {
                    radius: Metrics.radiusMd
                    color: dropdown.hovered ? AppTheme.highlightSoft : "transparent"
                    border.width: 1
                    border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.6)
                }
                contentItem: RowLayout {
                    spacing: Metrics.space3
                    Text {
                        objectName: "daily-report-filter-summary"
                        Layout.fillWidth: true
                        Layout.leftMargin: Metrics.space6
                        text: dialog.report.selectionSummary(dialog.selected)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppTheme.bodyMedium
                        color: AppTheme.ink
                    }
                    MaterialIcon {
                        Layout.rightMargin: Metrics.space4
                        name: dialog.listOpen ? "arrow_drop_up" : "arrow_drop_down"
                        color: AppTheme.mutedInk
                    }
                }
            }
            Repeater {
                model: dialog.listOpen ? dialog.options : []
                delegate: CheckBox {
                    id: box
                    required property var modelData
                    objectName: "daily-report-filter-" + box.modelData.id
                    Layout.fillWidth: true
                    text: box.modelData.name
                    // A list's name as typed, its markup included.
                    contentItem: Text {
                        leftPadding: box.indicator.width + box.spacing
                        text: box.text
                        textFormat: Text.PlainText
                        font: box.font
                        color: AppTheme.ink
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                    checked: dialog.selected.indexOf(box.modelData.id) >= 0
                    onToggled: dialog.toggle(box.modelData.id, box.checked)
                }
            }
            CheckBox {
                id: subtasksBox
                objectName: "daily-report-filter-include-subtasks"
                Layout.topMargin: Metrics.space3
                text: L10n.t("dailyReportIncludeSubtasks")
                checked: dialog.includeSubtasks
                onToggled: dialog.includeSubtasks = subtasksBox.checked
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: Metrics.space6
                text: L10n.t("dailyReportIncludeSubtasksHint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: "daily-report-filter-cancel"
            text: L10n.t("dailyReportCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: okButton
            objectName: "daily-report-filter-ok"
            text: L10n.t("dailyReportOk")
            onClicked: {
                dialog.report.applyFilter(dialog.selected, dialog.includeSubtasks)
                dialog.close()
            }
        }
    }
}
