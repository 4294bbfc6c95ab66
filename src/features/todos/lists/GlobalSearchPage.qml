import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The global search ("todo-global-search-page"): the search field is open from the start and never
// closes; it searches the titles of every list but the private ones, and a result opens its todo
// in the window's editor, as a list page's card does (`services`, the root's screen services).
// Each result is the list page's todo card with its menu and all its actions; its meta line names
// its list, and the number of results shows above them. No floating button, no app-bar actions;
// Esc or the back button leaves the page.
//
// `dispatch` is the root's supervisor actions for the cards (see TodoCardActions); `templates`
// keeps a todo as a template. The page asks the window for another page (the sign-in) with
// openPageRequested(AppPage.Kind, properties).
Page {
    id: page
    objectName: "todo-global-search-page"

    required property SettingsController settings
    required property ListsController lists
    property TobbinWorkersController workers
    required property TodoController todos
    property TobbinActions dispatch: null
    property TodoUserTemplateController templates: null
    property ScreenServices services: null
    signal openPageRequested(int kind, var properties)

    readonly property alias query: searchBar.text

    function leave() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }
    function showMessage(text: string, actionLabel: string, action: var) {
        snackBar.showWithAction(text, actionLabel || "", action || null)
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

    TodoCardActions {
        id: cardActions
        todos: page.todos
        settings: page.settings
        lists: page.lists
        workers: page.workers
        dispatch: page.dispatch
        templates: page.templates
        onOpenTodo: todoId => {
            if (page.services)
                page.services.editTodo(todoId)
        }
        onMessage: (text, actionLabel, action) => page.showMessage(text, actionLabel, action)
        onOpenPageRequested: (kind, properties) => page.openPageRequested(kind, properties)
        onDialogClosed: page.forceActiveFocus()
    }

    Label {
        id: countLabel
        objectName: "global-search-count"
        visible: results.model.bodyState === "results"
        x: Metrics.space8 + Metrics.space2
        y: Metrics.space2
        text: L10n.tWith("searchResultCount", { n: results.model.todoCount })
        font: AppTheme.bodySmall
        color: AppTheme.mutedInk
    }

    // Page Up and Page Down scroll the results (the field keeps Home and End).
    ScrollKeys {
        page: page
        view: results.listView
    }
    TodoSearchResultsView {
        id: results
        anchors.fill: parent
        anchors.leftMargin: Metrics.space8
        anchors.rightMargin: Metrics.space8
        anchors.topMargin: countLabel.visible ? countLabel.y + countLabel.height + Metrics.space3 : Metrics.space4
        todos: page.todos
        settings: page.settings
        lists: page.lists
        workers: page.workers
        target: ""
        query: searchBar.text
        actions: cardActions
    }

    AppSnackBar {
        id: snackBar
        objectName: "global-search-snackbar"
    }
}
