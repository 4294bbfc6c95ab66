import QtQuick
import Quillmere.Ui

// The list page's more menu (its `listMenuSource`): the list menu wired to its page. Search opens
// the page's in-page search; share, the list editor and the supervisor's settings go through the
// window (the page's openPageRequested); refresh through the root's manual sync; outcomes to the page's snack bar.
TodoListMenu {
    id: menu
    property TodoCategoryDetailPage page

    settings: page.settings
    account: page.account
    lists: page.lists
    todos: page.todos
    target: page.target
    listTitle: page.view.title
    canOpenEditor: true
    embedded: page.embedded
    services: page.services
    askGroupName: (title, accept) => page.askGroupName(title, accept)

    onSearchRequested: page.startSearch()
    onShareRequested: page.openPageRequested(AppPage.SharePreview, {
        todoIds: menu.model.pageTodoIds(true),
        title: page.view.title,
        source: "todo_list",
        includeSubtasks: true,
        includeCompleted: false,
        showCompletedChip: true
    })
    onEditRequested: page.openPageRequested(AppPage.ListEditor, { listId: page.view.categoryId })
    onTobbinSettingsRequested: page.openPageRequested(AppPage.TobbinSettings, {})
    onMessage: text => page.showMessage(text)
}
