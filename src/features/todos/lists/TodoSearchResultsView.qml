pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui

// The body of a list page while it searches, and of the global search: the matching open todos,
// then, under a divider, the matching completed ones (dimmed); no dragging. With nothing matching
// it says so; the global search with a blank query shows its hint. `target` is the page's list
// target storage id, empty for the global search (every list but the private ones).
//
// The host gives the controllers, the query and, optionally, its own card (see TobbinQueueView).
Item {
    id: view
    property TodoController todos
    property ListsController lists
    property string target
    property string query
    property var actions: null
    property Component card: null
    property real bottomSpace: 72
    signal openTodo(string todoId)

    readonly property alias model: results
    readonly property alias listView: list

    TodoSearchModel {
        id: results
        todos: view.todos
        lists: view.lists
        target: view.target
        query: view.query
    }

    TodoBodyEmptyState {
        objectName: "todo-search-state"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: results.bodyState !== "results"
        kind: results.bodyState === "hint" ? "globalHint" : "noMatch"
        hasPrivateLists: results.hasPrivateLists
    }

    TodoSectionListView {
        id: list
        objectName: "todo-search-results"
        anchors.fill: parent
        visible: results.bodyState === "results"
        sections: results
        card: view.card
        actions: view.actions
        namedRows: true
        bottomSpace: view.bottomSpace
        onOpenTodo: todoId => view.openTodo(todoId)
    }
}
