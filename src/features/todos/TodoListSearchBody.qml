import QtQuick

// The list page's body while its in-page search is open: the page's todos whose titles match, open
// ones first and the completed ones under a divider; none can be dragged. Cards open their todo and
// offer the supervisor's task actions.
Item {
    id: body
    property TodoCategoryDetailPage page

    TobbinTaskActions {
        id: actions
        todos: body.page.todos
        settings: body.page.settings
        dispatch: body.page.dispatch
        onMessage: text => body.page.showMessage(text)
    }
    TodoSearchResultsView {
        anchors.fill: parent
        todos: body.page.todos
        settings: body.page.settings
        target: body.page.target
        query: body.page.searchText
        actions: actions
        bottomSpace: 16
        onOpenTodo: todoId => body.page.openTodo(todoId)
    }
}
