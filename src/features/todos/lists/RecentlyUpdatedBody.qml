import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Supervisor

// The list page's body for the recently updated list: created, updated and completed groups.
Item {
    id: body
    property TodoCategoryDetailPage page
    // The window choice the page's app bar offers.
    readonly property RecentlyUpdatedViewModel model: recentView.model

    TobbinSteerDialog {
        id: steerDialog
    }
    TobbinTaskActions {
        id: actions
        todos: body.page.todos
        settings: body.page.settings
        workers: body.page.workers
        dispatch: body.page.dispatch
        promptSteer: (todoId, title, accept) => steerDialog.ask(title, L10n.t("tobbinSteerExplanation"), accept)
        onMessage: text => body.page.showMessage(text)
    }
    RecentlyUpdatedView {
        id: recentView
        objectName: "list-detail-recently-updated"
        anchors.fill: parent
        todos: body.page.todos
        settings: body.page.settings
        lists: body.page.lists
        actions: actions
        embedded: body.page.embedded
        onOpenTodo: todoId => body.page.openTodo(todoId)
    }
}
