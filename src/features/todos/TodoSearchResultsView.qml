pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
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
    property SettingsController settings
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
        settings: view.settings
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

    ListView {
        id: list
        objectName: "todo-search-results"
        anchors.fill: parent
        visible: results.bodyState === "results"
        clip: true
        model: results
        boundsBehavior: Flickable.StopAtBounds
        bottomMargin: view.bottomSpace
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: row
            required property var model
            required property string rowId
            required property bool firstCompleted
            objectName: (model.completed ? "done-" : "result-") + rowId
            width: ListView.view.width
            height: cardLoader.y + cardLoader.height + 8

            Rectangle {
                id: divider
                visible: row.firstCompleted
                x: 4
                y: 12
                width: parent.width - 8
                height: row.firstCompleted ? 1 : 0
                color: AppTheme.outline
            }
            Loader {
                id: cardLoader
                y: row.firstCompleted ? 25 : 0
                width: parent.width
                // The default card by its URL: a component of this (bound) file cannot be built in a
                // delegate. Setting either property clears the other, so only one is set.
                Component.onCompleted: {
                    if (view.card)
                        sourceComponent = view.card
                    else
                        source = Qt.resolvedUrl("TodoSummaryCard.qml")
                }
                onLoaded: {
                    item.rowData = Qt.binding(() => row.model)
                    item.actions = view.actions
                }
                Connections {
                    target: cardLoader.item
                    ignoreUnknownSignals: true
                    function onOpened(todoId: string) {
                        view.openTodo(todoId)
                    }
                }
            }
        }
    }
}
