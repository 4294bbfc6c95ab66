pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// "Select Worker": one option per available worker (name, and under it the agent, the workspace
// label and the status); a last line names how many enabled workers are offline. Answers the
// chosen worker's id, or undefined for a tap outside or Esc.
//
//   choice.ask(options, offlineNote, workerId => { if (workerId !== undefined) ... })
AppDialog {
    id: dialog
    objectName: "tobbin-worker-choice-dialog"
    property var options: []
    property string offlineNote
    property var _callback: null
    property var _chosen: undefined

    function ask(options: var, offlineNote: string, callback: var) {
        dialog.options = options
        dialog.offlineNote = offlineNote
        _callback = callback
        _chosen = undefined
        open()
    }

    title: L10n.t("queueSelectWorker")
    onClosed: {
        const callback = _callback
        _callback = null
        if (callback)
            callback(_chosen)
    }

    contentHeight: content.implicitHeight
    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: dialog.options
            delegate: ItemDelegate {
                id: option
                required property var modelData
                objectName: "tobbin-worker-option-" + modelData.id
                Layout.fillWidth: true
                onClicked: {
                    dialog._chosen = option.modelData.id
                    dialog.close()
                }
                contentItem: ColumnLayout {
                    spacing: Metrics.space1
                    Label {
                        Layout.fillWidth: true
                        text: option.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppTheme.bodyLarge
                        color: AppTheme.ink
                    }
                    Label {
                        Layout.fillWidth: true
                        text: option.modelData.detail
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.bodySmall
                        color: AppTheme.mutedInk
                    }
                }
            }
        }
        Label {
            objectName: "tobbin-worker-choice-offline"
            visible: dialog.offlineNote !== ""
            Layout.fillWidth: true
            Layout.topMargin: Metrics.space4
            Layout.leftMargin: Metrics.space8
            Layout.rightMargin: Metrics.space8
            text: dialog.offlineNote
            wrapMode: Text.Wrap
            font: AppTheme.bodySmall
            color: AppTheme.mutedInk
        }
    }
}
