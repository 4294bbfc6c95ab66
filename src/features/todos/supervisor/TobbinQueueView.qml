pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Lists

// The body of the supervisor's list: its todos in six stage groups with headers that fold
// (keys "tobbin-group-title-" / "tobbin-group-collapse-" + the group's name), each card with the
// worker tag that opens the reassign sheet. No reordering by drag. The folded groups live as long
// as this view. Without any todo it shows the list's empty state.
//
// The host gives the controllers, a TobbinTaskActions for the cards' actions and, optionally, its
// own card: a Component whose root gets `rowData` (the row's model object: the todo roles, and
// dimmed, tagAssigned, tagText, tagOnline, tagUnavailable, tagInterruptPending, tagToolTip,
// running, canStopQueue, canResume) and `actions` set when it loads, and emits opened(todoId).
Item {
    id: view
    property TodoController todos
    property ListsController lists
    property TobbinWorkersController workers
    property TobbinTaskActions actions
    property bool embedded: false
    property Component card: null
    // Space under the last row, so it scrolls clear of a floating button.
    property real bottomSpace: 72
    signal openTodo(string todoId)

    readonly property alias model: queue
    readonly property alias listView: list

    TobbinQueueViewModel {
        id: queue
        todos: view.todos
        lists: view.lists
        workers: view.workers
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
        card: view.card
        actions: view.actions
        showWorkerTag: true
        bottomSpace: view.bottomSpace
        onOpenTodo: todoId => view.openTodo(todoId)
    }
}
