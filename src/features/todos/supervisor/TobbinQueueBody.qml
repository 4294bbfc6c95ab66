import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Lists

// The list page's body for the supervisor's list: the queue view, its cards' task actions and the
// steer dialog they open.
Item {
    id: body
    property TodoCategoryDetailPage page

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
    TobbinQueueView {
        objectName: "list-detail-queue"
        anchors.fill: parent
        todos: body.page.todos
        lists: body.page.lists
        workers: body.page.workers
        actions: actions
        embedded: body.page.embedded
        onOpenTodo: todoId => body.page.openTodo(todoId)
    }
}
