pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Supervisor

// What the todo cards of one page do: the card menu and each entry's work, the supervisor's task
// actions (TobbinTaskActions) with their dialogs, completion, subtasks and the report badge. The
// list page and the queue, recently updated and search views all draw their rows as TodoRowCard
// with one of these, so a card offers the same everywhere.
//
// Every outcome leaves as message(text, actionLabel, action) for the page's message bar (an empty
// actionLabel: no action); the editor is the host's: openTodo(todoId). Queueing while nobody is
// signed in says so and offers the sign-in (openPageRequested(AppPage.Account, {})).
//
// `dispatch` is the root's supervisor actions (QuillmereAppState.tobbinActions); without it the
// menu offers neither interrupt nor steer, and queueing does nothing.
Item {
    id: actions

    property TodoController todos
    property SettingsController settings
    property ListsController lists
    property TobbinWorkersController workers
    property TobbinActions dispatch: null
    property TodoUserTemplateController templates: null

    // What the rows' models need to offer the matching menu entries.
    readonly property bool canSteer: taskActions.canSteer
    readonly property bool canInterrupt: dispatch !== null
    readonly property bool expandSubtasks: settings !== null && settings.expandTodoSubtasks
    readonly property string tobbinName: cardModel.tobbinName
    readonly property alias tobbin: taskActions

    signal message(string text, string actionLabel, var action)
    signal openTodo(string todoId)
    signal openPageRequested(int kind, var properties)  // kind: AppPage.Kind
    // A dialog or sheet of the cards closed: the page takes the keys back.
    signal dialogClosed

    function say(text: string) {
        if (text !== "")
            actions.message(text, "", null)
    }
    function showMenu(anchor: Item, todoId: string, entries: var) {
        actions.menuTodoId = todoId
        actions.menuEntries = entries || []
        const menu = actions.cardMenu()
        // Its right edge under the button's: the button sits at the card's end, and a menu
        // opened at its left edge would be pushed against the window's edge.
        menu.popup(anchor, anchor.width - menu.width, anchor.height)
    }
    function toggleCompleted(todoId: string) {
        actions.todos.toggleCompleted(todoId)
    }
    // A card's completion under way, held until it applies or stops: a quit meanwhile applies it.
    function holdCompletion(todoId: string, card: Item) {
        actions.todos.holdCompletion(todoId, card)
    }
    function releaseCompletion(todoId: string, card: Item) {
        actions.todos.releaseCompletion(todoId, card)
    }
    function toggleSubtask(todoId: string, subtaskId: string) {
        actions.todos.toggleSubtaskCompleted(todoId, subtaskId)
    }
    function clearNewBadge(todoId: string) {
        actions.todos.clearNewBadge(todoId)
    }
    function openReport(todoId: string) {
        if (actions.dispatch)
            actions.dispatch.openReport(todoId, true)
    }
    function reassign(todoId: string) {
        taskActions.reassign(todoId)
    }
    function run(action: string, todoId: string) {
        switch (action) {
        case "edit":
            actions.openTodo(todoId)
            break
        case "moveToCategory":
            actions.moveSheet().show(cardModel.moveOptions(), cardModel.listIdOf(todoId), listId => actions.todos.setCategoryId(todoId, listId))
            break
        case "moveToPersonal":
            actions.todos.setTobbinTask(todoId, false)
            break
        case "moveToTobbin":
            actions.todos.setTobbinTask(todoId, true)
            break
        case "queueExecution":
            taskActions.queue(todoId)
            break
        case "tobbinResume":
        case "tobbinRequeue":
            taskActions.resume(todoId, action === "tobbinResume")
            break
        case "tobbinSteer":
            taskActions.steer(todoId)
            break
        case "tobbinInterrupt":
            taskActions.interrupt(todoId)
            break
        case "tobbinStopQueue":
            taskActions.stop(todoId)
            break
        case "addToTemplates":
            cardModel.addToTemplates(todoId)
            break
        case "delete":
            actions.confirmDelete(todoId)
            break
        }
    }
    function confirmDelete(todoId: string) {
        if (actions.settings.skipTodoDeleteConfirm) {
            actions.todos.deleteTodo(todoId)
            return
        }
        actions.deleteDialog().ask(answer => {
            if (!answer)
                return
            if (answer.skipNextTime)
                actions.settings.setSkipTodoDeleteConfirm()
            actions.todos.deleteTodo(todoId)
        })
    }

    TodoCardActionsModel {
        id: cardModel
        todos: actions.todos
        lists: actions.lists
        settings: actions.settings
        templates: actions.templates
        onMessage: text => actions.say(text)
    }
    TobbinTaskActions {
        id: taskActions
        todos: actions.todos
        settings: actions.settings
        workers: actions.workers
        dispatch: actions.dispatch
        promptSteer: (todoId, title, accept) => actions.steerDialog().ask(title, L10n.t("tobbinSteerExplanation"), accept)
        onMessage: text => actions.say(text)
        onSignInNeeded: text => actions.message(text, L10n.t("homeLocalOnlyAction"),
                                                () => actions.openPageRequested(AppPage.Account, {}))
    }
    // The menu and the dialogs are built the first time they open: every list page and view of
    // cards carries one of these, and most openings use none of them.
    property AppMenu _cardMenu: null
    // The todo the card menu is open for, and the entries it offers.
    property string menuTodoId
    property var menuEntries: []
    property TobbinSteerDialog _steerDialog: null
    property TodoMoveCategorySheet _moveSheet: null
    property TodoDeleteConfirmDialog _deleteDialog: null
    function cardMenu(): AppMenu {
        if (!_cardMenu)
            _cardMenu = cardMenuComponent.createObject(actions) as AppMenu
        return _cardMenu
    }
    function steerDialog(): TobbinSteerDialog {
        if (!_steerDialog)
            _steerDialog = steerDialogComponent.createObject(actions) as TobbinSteerDialog
        return _steerDialog
    }
    function moveSheet(): TodoMoveCategorySheet {
        if (!_moveSheet)
            _moveSheet = moveSheetComponent.createObject(actions) as TodoMoveCategorySheet
        return _moveSheet
    }
    function deleteDialog(): TodoDeleteConfirmDialog {
        if (!_deleteDialog)
            _deleteDialog = deleteDialogComponent.createObject(actions) as TodoDeleteConfirmDialog
        return _deleteDialog
    }
    Component {
        id: steerDialogComponent
        TobbinSteerDialog {
            onClosed: actions.dialogClosed()
        }
    }
    Component {
        id: moveSheetComponent
        TodoMoveCategorySheet {
            onClosed: actions.dialogClosed()
        }
    }
    Component {
        id: deleteDialogComponent
        TodoDeleteConfirmDialog {
            onClosed: actions.dialogClosed()
        }
    }
    Component {
        id: cardMenuComponent
        AppMenu {
            objectName: "todo-card-menu"
            Repeater {
                model: [
                    ["edit", "cardMenuEdit"], ["startFocus", "cardMenuStartFocus"],
                    ["moveToCategory", "cardMenuMoveToCategory"], ["moveToPersonal", "cardMenuMoveToPersonal"],
                    ["moveToTobbin", "cardMenuMoveToTobbin"], ["tobbinInterrupt", "cardMenuTobbinInterrupt"],
                    ["queueExecution", "cardMenuQueueExecution"], ["tobbinStopQueue", "cardMenuTobbinStopQueue"],
                    ["tobbinResume", "cardMenuTobbinResume"], ["tobbinRequeue", "cardMenuTobbinRequeue"],
                    ["tobbinSteer", "cardMenuTobbinSteer"], ["addToTemplates", "cardMenuAddToTemplates"],
                    ["delete", "cardMenuDelete"]
                ]
                delegate: AppMenuItem {
                    required property var modelData
                    objectName: "todo-action-" + modelData[0]
                    visible: actions.menuEntries.indexOf(modelData[0]) >= 0
                    height: visible ? implicitHeight : 0
                    text: L10n.tWith(modelData[1], { name: actions.tobbinName })
                    onTriggered: actions.run(modelData[0], actions.menuTodoId)
                }
            }
        }
    }
}
