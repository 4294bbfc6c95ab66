import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Todos.Editor
import Quillmere.Todos.Supervisor

// The global search ("todo-global-search-page"): the search field is open from the start and never
// closes; it searches the titles of every list but the private ones, and a result opens its todo
// in the editor. No floating button, no app-bar actions; Esc or the back button leaves the page.
//
// `dispatch` is the root's supervisor actions for the cards (see TobbinTaskActions).
Page {
    id: page
    objectName: "todo-global-search-page"

    required property SettingsController settings
    required property ListsController lists
    property TobbinWorkersController workers
    required property TodoController todos
    property TobbinActions dispatch: null

    readonly property alias query: searchBar.text

    function leave() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }
    function showMessage(text: string) {
        snackBar.show(text)
    }

    focus: true
    Keys.onEscapePressed: leave()
    background: Rectangle { color: AppTheme.pageBackground }

    header: ToolBar {
        background: Item {}
        implicitHeight: Metrics.control3xl
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Metrics.space2
            anchors.rightMargin: Metrics.space8
            spacing: Metrics.space4
            AppIconButton {
                objectName: "global-search-back"
                iconName: "arrow_back"
                toolTipText: L10n.t("commonBack")
                onClicked: page.leave()
            }
            TodoSearchBar {
                id: searchBar
                Layout.fillWidth: true
                global: true
            }
        }
    }

    TobbinTaskActions {
        id: taskActions
        todos: page.todos
        settings: page.settings
        workers: page.workers
        dispatch: page.dispatch
        onMessage: text => page.showMessage(text)
    }

    TodoSearchResultsView {
        id: results
        anchors.fill: parent
        anchors.leftMargin: Metrics.space8
        anchors.rightMargin: Metrics.space8
        anchors.topMargin: Metrics.space4
        todos: page.todos
        lists: page.lists
        target: ""
        query: searchBar.text
        actions: taskActions
        onOpenTodo: todoId => {
            page.todos.clearNewBadge(todoId)
            editor.openEdit(todoId)
        }
    }

    AppSnackBar {
        id: snackBar
        objectName: "global-search-snackbar"
    }

    TodoEditorSheet {
        id: editor
        objectName: "global-search-editor"
        todoController: page.todos
        settingsController: page.settings
        listsController: page.lists
        workersController: page.workers
        dispatch: page.dispatch
        cardOnWideScreen: true
        onPageMessage: text => page.showMessage(text)
    }
}
