pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// "Add subtasks from the report": one editable row per step, the draft row with "+", and Save.
ColumnLayout {
    id: section

    required property TobbinExecutionReportViewModel report

    function focusDraft() {
        draft.forceActiveFocus()
    }

    spacing: Metrics.space5

    Label {
        Layout.fillWidth: true
        Layout.topMargin: Metrics.space2
        text: L10n.t("tobbinReportFollowUpHeading")
        textFormat: Text.PlainText
        font: AppTheme.titleSmall
        color: AppTheme.headingInk
    }
    Repeater {
        model: section.report.followUps
        delegate: RowLayout {
            id: rowItem
            required property EditableSubtask row
            required property int index
            Layout.fillWidth: true
            spacing: Metrics.space4

            MaterialIcon {
                name: "radio_button_unchecked"
                size: Metrics.iconLg
                color: AppTheme.mutedInk
            }
            TobbinFreeTextField {
                id: field
                objectName: "tobbin-report-row-" + rowItem.index
                Layout.fillWidth: true
                maximumLength: 60
                placeholderText: L10n.t("tobbinReportRowHint")
                text: rowItem.row.title
                onTextEdited: rowItem.row.title = text
                onAccepted: section.report.submitRow(rowItem.index)
                Connections {
                    target: rowItem.row
                    function onFocusRequested() {
                        field.forceActiveFocus()
                    }
                }
            }
            AppIconButton {
                objectName: "tobbin-report-row-delete-" + rowItem.index
                iconName: "delete_outline"
                iconColor: AppTheme.mutedInk
                toolTipText: L10n.t("tobbinReportRowDelete")
                onClicked: section.report.removeRow(rowItem.index)
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: Metrics.space4
        AppIconButton {
            objectName: "tobbin-report-add-row"
            iconName: "add"
            toolTipText: L10n.t("tobbinReportAddSubtask")
            onClicked: section.report.addRowFromDraft()
        }
        TobbinFreeTextField {
            id: draft
            objectName: "tobbin-report-draft"
            Layout.fillWidth: true
            maximumLength: 60
            placeholderText: L10n.t("tobbinReportAddSubtask")
            text: section.report.draft
            onTextEdited: section.report.draft = text
            onAccepted: section.report.submitDraft()
        }
    }
    AppFilledButton {
        objectName: "tobbin-report-save"
        Layout.alignment: Qt.AlignRight
        enabled: !section.report.saving
        text: L10n.t("tobbinReportSave")
        onClicked: section.report.save()
    }
}
