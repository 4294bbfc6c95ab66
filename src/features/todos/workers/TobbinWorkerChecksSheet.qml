pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// A worker's self-check: what it needs on this desktop, each missing thing with the button that
// fixes it. The rows are taken when it opens (showTobbinWorkerChecks) and do not follow later
// changes. A row's button closes the sheet, then `actionChosen(key, workerId)` hands the action
// to the page.
AppDialog {
    id: sheet
    objectName: "tobbin-worker-checks"
    property TobbinWorkersController workers
    signal actionChosen(string key, string workerId)

    property string _action: ""

    function showTobbinWorkerChecks(workerId: string) {
        if (!vm.open(workerId))
            return
        _action = ""
        open()
    }

    width: Math.min(520 + leftPadding + rightPadding, (parent ? parent.width : 560) - 24)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    title: vm.title
    onClosed: {
        if (_action !== "")
            actionChosen(_action, vm.workerId)
    }

    TobbinWorkerChecksViewModel {
        id: vm
        workers: sheet.workers
    }

    contentItem: Flickable { // qmllint disable deferred-property-id
        id: flick
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: Metrics.space5

            Text {
                Layout.fillWidth: true
                text: L10n.t("tobbinChecksHint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.mutedInk
            }
            Text {
                objectName: "tobbin-checks-summary"
                Layout.fillWidth: true
                text: vm.summary
                textFormat: Text.PlainText
                font: AppTheme.settingsRowTitleFont
                color: vm.allSet ? AppTheme.accent : AppTheme.warning
            }
            Repeater {
                model: vm.rows
                delegate: RowLayout {
                    id: checkRow
                    required property var modelData
                    objectName: "tobbin-check-" + modelData.key
                    Layout.fillWidth: true
                    spacing: Metrics.space5

                    MaterialIcon {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: Metrics.space1
                        size: Metrics.iconMd
                        name: checkRow.modelData.state === "ok" ? "check_circle_outline"
                            : checkRow.modelData.state === "attention" ? "error_outline" : "highlight_off"
                        color: checkRow.modelData.state === "ok" ? AppTheme.accent : AppTheme.warning
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Metrics.space1
                        Text {
                            Layout.fillWidth: true
                            text: checkRow.modelData.label
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.settingsRowTitleFont
                            color: AppTheme.ink
                        }
                        Text {
                            Layout.fillWidth: true
                            text: checkRow.modelData.detail
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.settingsHintFont
                            color: AppTheme.mutedInk
                        }
                    }
                    AppTextButton {
                        objectName: "tobbin-check-action-" + checkRow.modelData.key
                        visible: checkRow.modelData.actionKey !== ""
                        text: checkRow.modelData.actionLabel
                        implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)
                        topPadding: Metrics.space2
                        bottomPadding: Metrics.space2
                        leftPadding: Metrics.space4
                        rightPadding: Metrics.space4
                        topInset: 0
                        bottomInset: 0
                        onClicked: {
                            sheet._action = checkRow.modelData.actionKey
                            sheet.close()
                        }
                    }
                }
            }
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: "tobbin-checks-cancel"
            text: L10n.t("tobbinEditorCancel")
            onClicked: sheet.close()
        }
    }
}
