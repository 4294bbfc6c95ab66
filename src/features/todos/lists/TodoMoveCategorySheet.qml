import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// The sheet in which the user picks the list a todo moves into. The todo's own list is ticked and
// cannot be chosen; choosing another calls back with its id once and closes the sheet.
//
//   TodoMoveCategorySheet { id: move }
//   move.show(options, todo.categoryId, listId => todos.setCategoryId(todo.id, listId))
FullscreenBottomSheet {
    id: sheet
    objectName: "todo-move-sheet"
    cardOnWideScreen: true

    property var options: []
    property string currentId
    property var _onSelected: null

    function show(options: var, currentId: string, onSelected: var) {
        sheet.options = options
        sheet.currentId = currentId
        sheet._onSelected = onSelected
        open()
    }

    onFinished: (value) => {
        const callback = sheet._onSelected
        sheet._onSelected = null
        if (value !== undefined && callback)
            callback(value)
    }

    // The content lives in the sheet's own context: it gets the options and reports the choice
    // through these.
    Binding {
        target: sheet.content
        property: "options"
        value: sheet.options
        when: sheet.content !== null
    }
    Binding {
        target: sheet.content
        property: "currentId"
        value: sheet.currentId
        when: sheet.content !== null
    }
    Connections {
        target: sheet.content
        ignoreUnknownSignals: true
        function onChosen(listId: string) {
            sheet.finish(listId)
        }
    }

    sheetContent: Component {
        TodoMoveCategorySheetContent {}
    }
}
