pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui

// The body of the Recently updated smart list: the todos created, changed and completed within
// the window, under three headers that fold (key "recently-updated-group-collapse-" + "created",
// "updated" or "completed"), each the list page's todo card with its menu. Completed todos are
// dimmed; rows cannot be dragged. The folded groups live as long as this view. Without any todo it
// shows the list's empty state.
//
// The host gives the controllers and the page's TodoCardActions, and places
// RecentlyUpdatedWindowButton in its app bar with `model` as its model.
Item {
    id: view
    property TodoController todos
    property SettingsController settings
    property ListsController lists
    property TobbinWorkersController workers
    property TodoCardActions actions: null
    property bool embedded: false
    property real bottomSpace: 72

    readonly property alias model: recent
    readonly property alias listView: list

    RecentlyUpdatedViewModel {
        id: recent
        todos: view.todos
        settings: view.settings
        lists: view.lists
        workers: view.workers
        canSteer: view.actions !== null && view.actions.canSteer
        canInterrupt: view.actions !== null && view.actions.canInterrupt
    }
    // The groups follow the clock: take the time afresh each minute.
    Timer {
        interval: 60000
        repeat: true
        running: view.visible
        onTriggered: recent.reload()
    }

    // Built only while there is no todo: the view mostly opens on some. By its URL: a component of
    // this (bound) file cannot be built by a loader.
    Loader {
        objectName: "recently-updated-empty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        active: recent.todoCount === 0
        visible: active
        source: active ? "qrc:/Quillmere/Todos/Lists/TodoBodyEmptyState.qml" : ""
    }

    TodoSectionListView {
        id: list
        objectName: "recently-updated-list"
        anchors.fill: parent
        visible: recent.todoCount > 0
        sections: recent
        keyPrefix: "recently-updated-group-"
        embedded: view.embedded
        actions: view.actions
        bottomSpace: view.bottomSpace
    }
}
