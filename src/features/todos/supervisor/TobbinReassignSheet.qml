import QtQuick
import Quillmere.Ui

// The sheet in which the user picks the worker a supervisor todo is reassigned to: every enabled
// worker, online or not, the todo's current one shown selected. Choosing one calls back with its
// id once; dismissing the sheet chooses nothing.
//
//   TobbinReassignSheet { id: reassign }
//   reassign.show(actionsModel.reassignCandidates(todoId), workerId => ...)
FullscreenBottomSheet {
    id: sheet
    objectName: "tobbin-reassign-sheet"
    cardOnWideScreen: true

    property var candidates: []
    property var _onSelected: null

    function show(candidates: var, onSelected: var) {
        sheet.candidates = candidates
        sheet._onSelected = onSelected
        open()
    }

    onFinished: (value) => {
        const callback = sheet._onSelected
        sheet._onSelected = null
        if (value !== undefined && callback)
            callback(value)
    }

    Binding {
        target: sheet.content
        property: "candidates"
        value: sheet.candidates
        when: sheet.content !== null
    }
    Connections {
        target: sheet.content
        ignoreUnknownSignals: true
        function onChosen(workerId: string) {
            sheet.finish(workerId)
        }
    }

    sheetContent: Component {
        TobbinReassignSheetContent {}
    }
}
