import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Lists

// The list page's body for the supervisor's list: the queue view, whose cards act through the
// page's TodoCardActions.
Item {
    id: body
    property TodoCategoryDetailPage page

    // Home, End, Page Up and Page Down scroll the queue as they scroll the page's own list.
    ScrollKeys {
        page: body.page
        view: queue.listView
    }
    TobbinQueueView {
        id: queue
        objectName: "list-detail-queue"
        anchors.fill: parent
        todos: body.page.todos
        settings: body.page.settings
        lists: body.page.lists
        workers: body.page.workers
        actions: body.page.cardActions
        embedded: body.page.embedded
    }
}
