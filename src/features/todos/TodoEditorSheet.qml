import QtQuick
import Quillmere.Ui

// The todo editor in the full-window sheet. A page declares one and opens it with one opener:
//
//   TodoEditorSheet {
//       id: editorSheet
//       todoController: page.todoController           // required
//       settingsController: page.settingsController   // required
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
// The hand-off's queue actions plug in through `queueActions` (a Component shown beside Save for
// a supervisor todo; it reaches the view model through `editorSheet.editor`).
FullscreenBottomSheet {
    id: sheet

    property TodoController todoController
    property SettingsController settingsController
    property Component queueActions: null
    readonly property TodoEditorViewModel editor: vm

    signal pageMessage(string text)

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
            formLoader.setSource("TodoEditorForm.qml", { editor: vm })
    }
    onOpened: (formLoader.item as TodoEditorForm).focusTitle()

    TodoEditorViewModel {
        id: vm
        todoController: sheet.todoController
        settingsController: sheet.settingsController
        onCloseRequested: (todoId, message) => {
            if (todoId !== "")
                sheet.finish(todoId)
            else
                sheet.close()
            if (message !== "")
                sheet.pageMessage(message)
        }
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
        }
    }
}
