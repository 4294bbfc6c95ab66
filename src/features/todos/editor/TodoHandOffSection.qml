pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The editor's hand-over to the supervisor: the switch, then the worker chips while a worker may
// still be chosen, or the read-only line naming the worker once work has started.
ColumnLayout {
    id: section

    required property TodoEditorViewModel editor
    required property TodoHandOffViewModel handOff
    signal manageWorkersClicked

    spacing: Metrics.space4
    visible: section.editor.showTobbinHandoff

    // Placed by hand, not in a row layout: a layout kept the title's height from a narrower first
    // pass (the sheet's form is built before its card has its width) and centred the help icon and
    // the switch in it, over the worker choice below.
    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(handOffTitle.implicitHeight, handOffSwitch.implicitHeight)
        Text {
            id: handOffTitle
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - handOffHelp.width - handOffSwitch.width - 2 * Metrics.space2
            text: section.editor.handOffTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.titleSmall
            color: AppTheme.ink
        }
        HelpTip {
            id: handOffHelp
            objectName: "todo-editor-handoff-help"
            anchors.right: handOffSwitch.left
            anchors.rightMargin: Metrics.space2
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.t("editorHandToHelp")
        }
        Switch {
            id: handOffSwitch
            objectName: "todo-editor-handoff-switch"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: section.editor.isTobbinTask
            onToggled: {
                section.handOff.setHandOver(checked)
                checked = Qt.binding(() => section.editor.isTobbinTask)
            }
        }
    }

    ColumnLayout {
        objectName: "tobbin-worker-info"
        Layout.fillWidth: true
        Layout.bottomMargin: Metrics.space3
        visible: section.handOff.showsWorkerPicker
        spacing: Metrics.space4

        // Placed by hand as the row above; the label wraps beside the button on a narrow window.
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(targetLabel.implicitHeight, manageButton.implicitHeight)
            Text {
                id: targetLabel
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - manageButton.width - Metrics.space2
                text: L10n.t("queueTargetWorker")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.labelLarge
                color: AppTheme.mutedInk
            }
            AppTextButton {
                id: manageButton
                objectName: "tobbin-worker-manage-button"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.t("handOffManageWorkers")
                onClicked: section.manageWorkersClicked()
            }
        }
        Flow {
            Layout.fillWidth: true
            visible: section.handOff.workerChips.count > 0
            spacing: Metrics.space4
            Repeater {
                model: section.handOff.workerChips
                delegate: AbstractButton {
                    id: chip
                    required property string workerId
                    required property string name
                    required property bool online
                    required property bool selected
                    required property string toolTip
                    objectName: "tobbin-worker-chip-" + workerId
                    implicitHeight: 34
                    leftPadding: Metrics.space6
                    rightPadding: Metrics.space6
                    hoverEnabled: true
                    checkable: false
                    Accessible.name: name
                    onClicked: section.handOff.pickWorker(workerId)
                    background: Rectangle {
                        radius: height / 2
                        color: chip.selected ? AppTheme.highlightSoft
                                             : chip.hovered ? Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.05)
                                                            : "transparent"
                        border.width: chip.selected ? 1.5 : 1
                        border.color: chip.selected ? AppTheme.highlight
                                                    : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.6)
                    }
                    contentItem: Row {
                        spacing: Metrics.space3
                        StatusDot {
                            anchors.verticalCenter: parent.verticalCenter
                            color: chip.online ? AppTheme.accentSoft
                                               : Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.3)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.name
                            textFormat: Text.PlainText
                            font: AppTheme.labelLarge
                            color: AppTheme.ink
                        }
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: chip.selected
                            name: "check"
                            size: Metrics.iconSm
                            color: AppTheme.accent
                        }
                    }
                    AppToolTip {
                        text: chip.toolTip
                        visible: chip.hovered && chip.toolTip !== ""
                        delay: 500
                    }
                }
            }
        }
        Text {
            objectName: "tobbin-worker-picker-empty"
            Layout.fillWidth: true
            visible: section.handOff.pickerEmptyText !== ""
            text: section.handOff.pickerEmptyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.bodyMedium
            color: AppTheme.mutedInk
        }
        Text {
            objectName: "tobbin-worker-unavailable-note"
            Layout.fillWidth: true
            visible: section.handOff.showsUnavailableNote
            text: L10n.t("handOffWorkerUnavailable")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.bodyMedium
            color: AppTheme.warning
        }
    }

    RowLayout {
        objectName: "tobbin-worker-info"
        Layout.fillWidth: true
        Layout.bottomMargin: Metrics.space3
        visible: section.handOff.showsWorkerInfo
        spacing: Metrics.space4
        StatusDot {
            color: section.handOff.assignedWorkerState === "missing" ? AppTheme.highlightMid
                 : section.handOff.assignedWorkerState === "online" ? AppTheme.accentSoft
                 : Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.3)
        }
        Text {
            text: L10n.t("queueTargetWorker")
            textFormat: Text.PlainText
            font: AppTheme.labelLarge
            color: AppTheme.mutedInk
        }
        Text {
            objectName: "tobbin-worker-info-label"
            Layout.fillWidth: true
            text: section.handOff.assignedWorkerLabel
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.labelLarge
            color: AppTheme.ink
        }
    }

    component StatusDot: Rectangle {
        implicitWidth: 8
        implicitHeight: 8
        radius: Metrics.radiusXs
    }
}
