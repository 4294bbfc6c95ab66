import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Supervisor

// The todo editor in the full-window sheet. A page declares one and opens it with one opener:
//
//   TodoEditorSheet {
//       id: editorSheet
//       todoController: page.todoController           // required
//       settingsController: page.settingsController   // required
//       listsController: page.listsController         // required
//       workersController: page.workersController     // required
//       cardOnWideScreen: true                        // home and list pages; the root leaves it off
//       onFinished: (todoId) => { ... }               // the saved todo's id; undefined when closed,
//                                                     // archived or dismissed
//       onPageMessage: (text) => snackBar.show(text)  // for the page beneath, after the sheet closed
//   }
//   editorSheet.openNew()                             // new todo in the first list
//   editorSheet.openNew(listId, groupId, tobbinTask, showCategorySelector)
//   editorSheet.openEdit(todoId)                      // false when the todo is unknown
//   editorSheet.openForDay(2026, 3, 7)                // new todo planned for that calendar day
//   editorSheet.openFromTemplate(title, subtaskTitles)              // header "Add to My Todos"
//   editorSheet.openFromLibrary(title, subtaskTitles, tags, iconId) // tags matched to lists by name
//
// The hand-off to the supervisor needs the root's dispatch loop and, for its worker settings, the
// properties that page takes from the root:
//       dispatch: QuillmereAppState.tobbinActions     // queue, stop, interrupt, steer
//       workerSettingsProperties: { settings, workers, dispatch, services, offerStatusCheck, offerRelease }
//       openTobbinList: () => ...                     // optional: "See progress" after a queue
//       openSignIn: () => ...                         // optional: "Sign in" when a queue needs it
// A page message may come with an action: onPageMessage: (text, actionLabel, action) => ...,
// where `action` is a function to call when the user takes it ("Go to Settings", "See progress").
FullscreenBottomSheet {
    id: sheet

    required property TodoController todoController
    required property SettingsController settingsController
    required property ListsController listsController
    property TobbinWorkersController workersController
    property TobbinActions dispatch: null
    property var workerSettingsProperties: null
    property var openTobbinList: null
    property var openSignIn: null
    // Shown beside Save for a supervisor todo in place of the queue split button, when set.
    property Component queueActions: null
    readonly property TodoEditorViewModel editor: vm
    readonly property TodoHandOffViewModel handOff: handOffVm
    // A tap beside the card never throws away what the user typed; ✕ and Esc still close.
    holdOnOutsideTap: vm.hasUnsavedChanges

    signal pageMessage(string text, string actionLabel, var action)

    function showSheetMessage(text: string) {
        const form = formLoader.item as TodoEditorForm
        if (form && sheet.visible)
            form.showMessage(text)
    }
    // The worker settings over everything, also after the sheet closed ("Go to Settings").
    function openWorkerSettings() {
        if (!workerSettingsLoader.item)
            workerSettingsLoader.setSource("qrc:/Quillmere/Todos/Supervisor/TobbinWorkerSettingsSheet.qml")
        const host = workerSettingsLoader.item as TobbinWorkerSettingsSheet
        host.openPage(sheet.workerSettingsProperties
                      || { settings: sheet.settingsController, workers: sheet.workersController })
    }
    function answerQueue(requestId: int, answer: var) {
        handOffVm.answerQueue(requestId, answer.message, answer.failure)
    }
    function openReport() {
        const id = handOffVm.actionTodoId
        if (id === "")
            return
        if (!reportLoader.item)
            reportLoader.setSource("qrc:/Quillmere/Todos/Supervisor/TobbinExecutionReportSheet.qml", {
                todoController: sheet.todoController,
                settingsController: sheet.settingsController,
                workersController: sheet.workersController
            })
        const report = reportLoader.item as TobbinExecutionReportSheet
        report.openForTodo(id, vm.isEditing)
    }
    function keepWorking() {
        steerDialog.ask(handOffVm.keepWorkingTitle(), handOffVm.keepWorkingExplanation(), note => {
            if (note !== undefined && note !== null)
                handOffVm.keepWorking(String(note))
        })
    }

    function openNew(categoryId: var, groupId: var, tobbinTask: var, showCategorySelector: var) {
        vm.openNew(categoryId === undefined ? "" : categoryId, groupId === undefined ? "" : groupId,
                   tobbinTask === true, showCategorySelector !== false)
        open()
    }
    function openEdit(todoId: string): bool {
        if (!vm.openEdit(todoId, true))
            return false
        open()
        return true
    }
    function openForDay(year: int, month: int, day: int) {
        vm.openForDay(year, month, day)
        open()
    }
    function openFromTemplate(title: string, subtaskTitles: list<string>): bool {
        if (!vm.openFromTemplate(title, subtaskTitles))
            return false
        open()
        return true
    }
    function openFromLibrary(title: string, subtaskTitles: list<string>, tags: list<string>, iconId: string): bool {
        if (!vm.openFromLibrary(title, subtaskTitles, tags, iconId))
            return false
        open()
        return true
    }

    // Pages declare the editor but most never open it: the form is built on the first opening.
    onAboutToShow: {
        if (!formLoader.item)
            formLoader.setSource("TodoEditorForm.qml", { editor: vm, handOff: handOffVm })
    }
    onOpened: (formLoader.item as TodoEditorForm).focusTitle()

    property string appearId
    Connections {
        target: sheet
        function onClosed() {
            if (sheet.appearId !== "")
                appearRelease.restart()
        }
    }
    Timer {
        id: appearRelease
        interval: 280
        onTriggered: {
            TodoAppearGate.release(sheet.appearId)
            sheet.appearId = ""
        }
    }

    TodoEditorViewModel {
        id: vm
        todoController: sheet.todoController
        settingsController: sheet.settingsController
        listsController: sheet.listsController
        workersController: sheet.workersController
        onCloseRequested: (todoId, message, action) => {
            // A new todo's card waits to fade in until the sheet is gone.
            if (todoId !== "" && !vm.isEditing) {
                sheet.appearId = todoId
                TodoAppearGate.arm(todoId)
            }
            if (todoId !== "")
                sheet.finish(todoId)
            else
                sheet.close()
            if (message !== "")
                sheet.sendPageMessage(message, action)
        }
    }
    function sendPageMessage(message: string, action: string) {
        if (action === "workerSettings") {
            sheet.pageMessage(message, L10n.t("handOffGoToSettings"), () => sheet.openWorkerSettings())
        } else if (action === "signIn" && typeof sheet.openSignIn === "function") {
            const signIn = sheet.openSignIn
            sheet.pageMessage(message, L10n.t("homeLocalOnlyAction"), () => signIn())
        } else if (action === "tobbinList" && typeof sheet.openTobbinList === "function") {
            const open = sheet.openTobbinList
            sheet.pageMessage(message, L10n.t("handOffSeeProgress"), () => open())
        } else {
            sheet.pageMessage(message, "", null)
        }
    }

    TodoHandOffViewModel {
        id: handOffVm
        editor: vm
        sheetOpen: sheet.visible
        onStopRequested: todoId => taskActions.stop(todoId)
        onInterruptRequested: todoId => taskActions.interrupt(todoId)
        onSteerRequested: todoId => taskActions.steer(todoId)
        onRedispatchConfirmRequested: redispatchDialog.ask(confirmed => {
            if (confirmed)
                handOffVm.redispatch()
        })
        onDispatchGuideRequested: guideDialog.show(handOffVm.dispatchGuideTexts())
        onWorkerChoiceRequested: (options, offlineNote) => {
            workerChoice.ask(options, offlineNote, workerId => handOffVm.answerWorkerChoice(workerId === undefined ? null : workerId))
        }
        onQueueRequested: (requestId, todoId, workerId) => {
            if (!taskActions.canQueue) {
                handOffVm.answerQueue(requestId, "", "no dispatch loop")
                return
            }
            sheet.dispatch.queue(todoId, workerId).then(sheet.answerQueue.bind(sheet, requestId))
        }
    }
    // The list pages' stop, interrupt and steer, with their words, on the sheet's snack bar.
    TobbinTaskActions {
        id: taskActions
        todos: sheet.todoController
        settings: sheet.settingsController
        workers: sheet.workersController
        dispatch: sheet.dispatch
        promptSteer: (todoId, title, accept) => steerDialog.ask(title, "", accept)
        onMessage: text => sheet.showSheetMessage(text)
    }
    TobbinWorkerChoiceDialog {
        id: workerChoice
    }
    TobbinSteerDialog {
        id: steerDialog
    }
    TobbinRedispatchDialog {
        id: redispatchDialog
    }
    TobbinDispatchGuideDialog {
        id: guideDialog
    }
    // Built on first use.
    Loader {
        id: reportLoader
    }
    Connections {
        target: reportLoader.item
        ignoreUnknownSignals: true
        function onPageMessage(text: string) { sheet.showSheetMessage(text) }
        // Follow-up steps saved from the report join the form's rows.
        function onClosed() { vm.reloadSubtasksFromController() }
    }
    Loader {
        id: workerSettingsLoader
    }

    // Laid into the sheet's frame directly, so it moves and clips with it.
    Loader {
        id: formLoader
        parent: sheet.frame
        anchors.fill: parent
        onLoaded: {
            const form = item as TodoEditorForm
            form.contentInsets = Qt.binding(() => sheet.contentPadding(12))
            form.queueActions = Qt.binding(() => sheet.queueActions)
            form.closeClicked.connect(sheet.dismiss)
            form.manageWorkersRequested.connect(sheet.openWorkerSettings)
            form.reportRequested.connect(sheet.openReport)
            form.keepWorkingRequested.connect(sheet.keepWorking)
        }
    }
}
