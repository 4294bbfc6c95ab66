import QtQuick
import Quillmere.Ui

// The list page's body for the recently updated list: created, updated and completed groups,
// whose cards act through the page's TodoCardActions.
Item {
    id: body
    property TodoCategoryDetailPage page
    // The window choice the page's app bar offers.
    readonly property RecentlyUpdatedViewModel model: recentView.model

    // Home, End, Page Up and Page Down scroll the groups as they scroll the page's own list.
    ScrollKeys {
        page: body.page
        view: recentView.listView
    }
    RecentlyUpdatedView {
        id: recentView
        objectName: "list-detail-recently-updated"
        anchors.fill: parent
        todos: body.page.todos
        settings: body.page.settings
        lists: body.page.lists
        workers: body.page.workers
        actions: body.page.cardActions
        embedded: body.page.embedded
    }
}
