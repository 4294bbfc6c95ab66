pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Settings

// The worker editor: a modal dialog for a new worker (openFor("")) or an existing one. Closes with
// `finished(workerId)`: the saved worker's id, or "" when cancelled (or when a new worker was saved
// without a folder pick, which fixed no id here).
AppDialog {
    id: dialog
    acceptButton: saveButton
    firstField: nameField
    objectName: "tobbin-worker-editor"
    property SettingsController settings
    property TobbinWorkersController workers
    signal finished(string workerId)

    property string _result: ""

    function openFor(workerId: string) {
        vm.start(workerId)
        nameField.text = vm.initialName
        promptField.text = vm.initialPrompt
        _result = ""
        open()
        nameField.forceActiveFocus()
    }

    width: Math.min(520 + leftPadding + rightPadding, (parent ? parent.width : 560) - 24)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    title: vm.title
    onClosed: {
        vm.stop()
        finished(_result)
    }

    TobbinWorkerEditorViewModel {
        id: vm
        settings: dialog.settings
        workers: dialog.workers
        onClosed: workerId => {
            dialog._result = workerId
            dialog.close()
        }
    }

    // The form is one item: its ids make this assignment immediate, which is fine here.
    contentItem: Flickable { // qmllint disable deferred-property-id
        id: flick
        implicitHeight: form.implicitHeight
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: flick.width
            spacing: Metrics.space6

            FieldLabel { text: L10n.t("tobbinEditorName") }
            TextField {
                id: nameField
                objectName: "tobbin-worker-name"
                Layout.fillWidth: true
                Layout.topMargin: -10
                selectByMouse: true
                onAccepted: saveButton.clicked()
            }
            FieldLabel { text: L10n.t("tobbinEditorAgent") }
            SettingsComboBox {
                objectName: "tobbin-worker-agent"
                Layout.fillWidth: true
                Layout.topMargin: -6
                model: vm.agentLabels
                currentIndex: vm.agentIndex
                onActivated: index => vm.chooseAgent(index)
            }
            FieldLabel { text: L10n.t("tobbinEditorPrompt") }
            TextArea {
                id: promptField
                objectName: "tobbin-worker-prompt"
                Layout.fillWidth: true
                // Three to eight lines, then it scrolls inside the dialog.
                Layout.minimumHeight: Math.max(3 * font.pixelSize * 1.5 + topPadding + bottomPadding, promptHint.fieldHeight)
                Layout.maximumHeight: Math.max(8 * font.pixelSize * 1.5 + topPadding + bottomPadding, promptHint.fieldHeight)
                Layout.topMargin: -10
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                WrappedPlaceholder {
                    id: promptHint
                    field: promptField
                    text: L10n.t("tobbinEditorPromptHint")
                }
            }
            Text {
                objectName: "tobbin-worker-workspace"
                Layout.fillWidth: true
                text: vm.workspaceText
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font: AppTheme.settingsHintFont
                color: AppTheme.mutedInk
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Metrics.space4
                AppOutlinedButton {
                    objectName: "tobbin-worker-choose-workspace"
                    text: L10n.t("tobbinEditorChooseWorkspace")
                    enabled: !vm.picking
                    onClicked: vm.pickWorkspace()
                }
                AppTextButton {
                    objectName: "tobbin-worker-clear-workspace"
                    visible: vm.hasWorkspacePath
                    text: L10n.t("tobbinEditorClearWorkspace")
                    onClicked: vm.clearWorkspace()
                }
                Item { Layout.fillWidth: true }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("tobbinEditorEnable")
                    textFormat: Text.PlainText
                    font: AppTheme.settingsRowTitleFont
                    color: AppTheme.ink
                }
                Switch {
                    objectName: "tobbin-worker-enabled"
                    checked: vm.enabled
                    onToggled: vm.enabled = checked
                }
            }
            Text {
                objectName: "tobbin-worker-error"
                Layout.fillWidth: true
                visible: vm.errorText !== ""
                text: vm.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.warning
            }
        }
    }

    component FieldLabel: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        font: AppTheme.bodySmall
        color: AppTheme.mutedInk
    }

    footer: DialogButtonBox {
        AppTextButton {
            objectName: "tobbin-worker-cancel"
            text: L10n.t("tobbinEditorCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: saveButton
            objectName: "tobbin-worker-save"
            text: L10n.t("tobbinEditorSave")
            enabled: !vm.saving
            onClicked: vm.save(nameField.text, promptField.text)
        }
    }
}
