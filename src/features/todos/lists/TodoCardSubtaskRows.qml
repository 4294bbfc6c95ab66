pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// The subtask rows of a todo card that shows them. Its own file because the card loads it by URL:
// a component of the card's (bound) file cannot be built by a loader inside a list's delegate.
Column {
    id: rows
    property TodoCard card

    Repeater {
        model: rows.card ? rows.card.subtasks : []
        delegate: Item {
            id: subtaskRow
            required property var modelData
            objectName: "list-subtask-" + rows.card.todoId + "-" + modelData.id
            width: parent ? parent.width : 0
            height: Math.round(Metrics.controlXs * rows.card.textScale)
            AbstractButton {
                id: subtaskToggle
                objectName: "list-subtask-toggle-" + rows.card.todoId + "-" + subtaskRow.modelData.id
                width: Metrics.controlXs
                height: subtaskRow.height
                hoverEnabled: true
                Accessible.name: subtaskTip.text
                onClicked: {
                    rows.card.interacted()
                    rows.card.subtaskToggleRequested(subtaskRow.modelData.id)
                }
                // Built the first time the pointer rests on it: a list shows many subtask rows.
                HoverToolTip {
                    id: subtaskTip
                    owner: subtaskToggle
                    text: subtaskRow.modelData.completed ? L10n.t("editorUndoComplete")
                                                         : L10n.t("editorMarkComplete")
                    shown: subtaskToggle.hovered
                    delay: 500
                }
                background: Item {}
                contentItem: MaterialIcon {
                    name: subtaskRow.modelData.completed ? "check_circle" : "radio_button_unchecked"
                    size: Math.round(Metrics.iconMd * rows.card.iconScale)
                    color: rows.card.ringInk
                }
            }
            Label {
                x: 32
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                text: subtaskRow.modelData.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: rows.card.struck(AppTheme.bodyMedium, subtaskRow.modelData.completed || rows.card.dimmed)
                color: rows.card.dimmed ? rows.card.metaInk : rows.card.titleInk
            }
        }
    }
}
