pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui

// The body of a list page while it searches, and of the global search: the matching open todos,
// then, under a divider, the matching completed ones (dimmed); no dragging. With nothing matching
// it says so; the global search with a blank query shows its hint. `target` is the page's list
// target storage id, empty for the global search (every list but the private ones).
//
// The host gives the controllers, the query and the page's TodoCardActions; each result is the
// list page's todo card with its menu, whose meta line names the todo's list. `model.todoCount`
// is the number of results.
Item {
    id: view
    property TodoController todos
    property SettingsController settings
    property ListsController lists
    property TobbinWorkersController workers
    property string target
    property string query
    property TodoCardActions actions: null
    property real bottomSpace: 72

    readonly property alias model: results
    readonly property alias listView: list

    TodoSearchModel {
        id: results
        todos: view.todos
        settings: view.settings
        lists: view.lists
        workers: view.workers
        canSteer: view.actions !== null && view.actions.canSteer
        canInterrupt: view.actions !== null && view.actions.canInterrupt
        target: view.target
        query: view.query
        // A new query shows its results from the top: the rows show them in place, scrolled as
        // they were. Once the rows hold them, so that the rows of the last results are not
        // brought into sight first.
        onQueryChanged: {
            if (!list.atYBeginning)
                list.positionViewAtBeginning()
        }
    }

    // While the global search waits for its first key, the rows that key's results fill are built
    // ahead, unseen, two a frame: built in the key's own frame, they made it a frame and more.
    readonly property int rowsWanted: Math.ceil(list.height / 72)  // a card is 72 high or more
    Connections {
        target: results.global && results.bodyState === "hint" && results.rowsAhead < view.rowsWanted
                ? view.Window.window : null
        function onFrameSwapped() {
            results.rowsAhead = Math.min(results.rowsAhead + 2, view.rowsWanted)
        }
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
        actions: view.actions
        namedRows: true
        // Only the rows in sight: each keystroke builds or redraws those alone, in the frame the
        // user waits for; rows scrolled into sight are built as they come.
        cacheBuffer: 0
        bottomSpace: view.bottomSpace
    }
}
