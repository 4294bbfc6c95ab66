import QtQuick
import Quillmere.Ui

// A todo card drawn from a row of a todo model (the list page's rows, or a TodoSectionListModel of
// the queue, recently updated or search) and wired to the page's TodoCardActions: completion,
// subtasks, the menu with the row's entries, the report badge, and a tap that opens the editor.
// With `showWorkerTag` the queue's worker tag sits before the menu button and reassigns; a row
// without a tag text (a host without workers) shows no tag rather than an empty pill.
TodoCard {
    id: card
    // The row's model object: the card roles (todoId, title, ..., menuEntries) and, for the
    // worker tag, the queue's tag roles.
    property var rowData: null
    property TodoCardActions actions: null
    property bool showWorkerTag: false
    // The todo a completion under way began on: the card may show another one by the time it stops.
    property string heldCompletion: ""

    objectName: "todo-card-" + todoId
    // One read of each role: every read asks the model again.
    todoId: rowData?.todoId ?? ""
    title: rowData?.title ?? ""
    completed: rowData?.completed === true
    dimmed: rowData?.dimmed === true
    mainRowHeight: rowData?.mainRowHeight || 68
    metaListName: rowData?.metaListName || ""
    metaStage: rowData?.metaStage || ""
    metaTail: rowData?.metaTail || ""
    isTobbinTask: rowData?.isTobbinTask === true
    hasReminder: rowData?.hasReminder === true
    // Read only where the card shows them: most lists do not.
    subtasks: expandSubtasks ? rowData?.subtasks : undefined
    expandSubtasks: actions !== null && actions.expandSubtasks
    showNewBadge: rowData?.showNewBadge === true
    newBadgeRemainingMs: rowData?.newBadgeRemainingMs || 0
    cardColor: rowData ? rowData.cardColor : undefined
    tobbinName: actions ? actions.tobbinName : ""
    readonly property bool hasWorkerTag: showWorkerTag && rowData !== null && (rowData.tagText ?? "") !== ""
    workerTag: tagLoader.item as Item

    onTapped: {
        if (card.actions) {
            card.actions.clearNewBadge(card.todoId)
            card.actions.openTodo(card.todoId)
        }
    }
    onToggleRequested: {
        if (card.actions)
            card.actions.toggleCompleted(card.todoId)
    }
    onCompletingChanged: {
        if (card.heldCompletion !== "")
            card.actions?.releaseCompletion(card.heldCompletion, card)
        card.heldCompletion = card.completing && card.actions ? card.todoId : ""
        if (card.heldCompletion !== "")
            card.actions.holdCompletion(card.heldCompletion, card)
    }
    onSubtaskToggleRequested: subtaskId => {
        if (card.actions)
            card.actions.toggleSubtask(card.todoId, subtaskId)
    }
    onInteracted: {
        if (card.actions)
            card.actions.clearNewBadge(card.todoId)
    }
    onMenuRequested: anchor => {
        if (card.actions)
            card.actions.showMenu(anchor, card.todoId, card.rowData ? card.rowData.menuEntries : [])
    }
    onReportRequested: {
        if (card.actions)
            card.actions.openReport(card.todoId)
    }

    // Built only for a card that shows it: a long list of plain cards has none. The card takes the
    // tag in beside its menu button. By its URL, as the card's other parts.
    Loader {
        id: tagLoader
        active: card.hasWorkerTag
        visible: false
        source: active ? "qrc:/Quillmere/Todos/Lists/TodoRowWorkerTag.qml" : ""
        onLoaded: (tagLoader.item as TodoRowWorkerTag).card = card
    }
}
