import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Supervisor

// The queue's worker tag of a todo card, from the card's row; tapping it reassigns. Its own file
// because the card loads it by URL, only for a row with a tag.
TobbinWorkerTag {
    id: tag
    property TodoRowCard card
    readonly property var row: card ? card.rowData : null

    todoId: card ? card.todoId : ""
    assigned: row !== null && row.tagAssigned === true
    label: row && row.tagText ? row.tagText : ""
    online: row !== null && row.tagOnline === true
    unavailable: row !== null && row.tagUnavailable === true
    interruptPending: row !== null && row.tagInterruptPending === true
    toolTipText: row && row.tagToolTip ? row.tagToolTip : ""
    // The name in full where the card has room; elided on a narrow one, so that the title keeps
    // most of the row.
    maximumLabelWidth: Math.max(Metrics.control2xl, card ? card.width * 0.25 : 0)
    onClicked: {
        if (tag.card && tag.card.actions)
            tag.card.actions.reassign(tag.card.todoId)
    }
}
