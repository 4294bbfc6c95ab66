pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Lists

// The body of the supervisor's list: its todos in six stage groups with headers that fold
// (keys "tobbin-group-title-" / "tobbin-group-collapse-" + the group's name), each the list page's
// todo card with the worker tag that opens the reassign sheet and the menu button with the task's
// actions, as on its card in the other lists. No reordering by drag.
// The folded groups live as long as this view. Without any todo it shows the list's empty state.
//
// The host gives the controllers and the page's TodoCardActions, which carries out what the cards
// ask (and opens the editor through its openTodo).
Item {
    id: view
    property TodoController todos
    property SettingsController settings
    property ListsController lists
    property TobbinWorkersController workers
    property TodoCardActions actions: null
    property bool embedded: false
    // Space under the last row, so it scrolls clear of a floating button.
    property real bottomSpace: 72

    readonly property alias model: queue
    readonly property alias listView: list

    TobbinQueueViewModel {
        id: queue
        todos: view.todos
        settings: view.settings
        lists: view.lists
        workers: view.workers
        canSteer: view.actions !== null && view.actions.canSteer
        canInterrupt: view.actions !== null && view.actions.canInterrupt
    }

    TodoBodyEmptyState {
        objectName: "tobbin-queue-empty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: queue.todoCount === 0
    }

    TodoSectionListView {
        id: list
        objectName: "tobbin-queue-list"
        anchors.fill: parent
        visible: queue.todoCount > 0
        sections: queue
        keyPrefix: "tobbin-group-"
        embedded: view.embedded
        actions: view.actions
        showWorkerTag: true
        bottomSpace: view.bottomSpace
    }
}
