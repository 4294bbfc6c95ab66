import QtQuick
import Quillmere.Ui

// The supervisor's task actions that a list page's cards offer on every list: queue, stop
// queueing, interrupt, steer, continue or requeue after an interrupt, and reassign. Each ends, at
// most, in one message(text), and none once this item is gone.
//
// `dispatch` is the root's supervisor actions (QuillmereAppState.tobbinActions). Without it stop,
// interrupt and reassign fall back to the todo controller and queueing and steering are not
// offered. Answers go to this item's own functions, so none arrives once it is gone.
//
// `promptSteer(todoId, title, accept(note))` opens the steer dialog and calls accept with what was
// typed; without it there is no steering.
//
// Queueing while nobody is signed in ends in signInNeeded(text) instead of message(text): the
// host offers the sign-in beside the words.
Item {
    id: actions

    property TodoController todos
    property SettingsController settings
    property TobbinWorkersController workers
    property TobbinActions dispatch: null
    property var promptSteer: null
    signal message(string text)
    signal signInNeeded(string text)

    readonly property alias model: vm
    readonly property bool canQueue: dispatch !== null
    readonly property bool canSteer: dispatch !== null && typeof promptSteer === "function"

    function say(text: string) {
        if (text !== "")
            actions.message(text)
    }

    // Picks the worker (asking when two or more are online), then hands the todo over.
    function queue(todoId: string) {
        if (!canQueue)
            return
        vm.chooseWorkerForQueue(todoId, "").then(actions.queueWithChoice)
    }
    function queueWithChoice(choice: var) {
        const todoId = String(choice.todoId)
        if (choice.kind === "ask") {
            actions.workerChoice().ask(choice.options, choice.offlineNote, workerId => {
                if (workerId !== undefined)
                    actions.handOver(todoId, workerId)
            })
        } else {
            handOver(todoId, choice.kind === "selected" ? choice.workerId : "")
        }
    }
    function handOver(todoId: string, workerId: string) {
        if (dispatch)
            dispatch.queue(todoId, workerId).then(actions.sayQueued)
    }
    function sayQueued(answer: var) {
        if (answer.failure)
            say(answer.failure)
        else if (vm.isSignInAnswer(answer.message))
            actions.signInNeeded(answer.message)
        else if (answer.message !== "")
            say(vm.queueResultText(answer.message))
    }
    function stop(todoId: string) {
        if (!dispatch)
            say(vm.stopResultText(todos.stopTobbinQueue(todoId)))
        else
            dispatch.stop(todoId).then(actions.sayStopped)
    }
    function sayStopped(ok: bool) {
        say(vm.stopResultText(ok))
    }
    function interrupt(todoId: string) {
        if (!dispatch)
            say(vm.interruptResultText(todos.requestTobbinInterrupt(todoId)))
        else
            dispatch.interrupt(todoId).then(actions.sayInterrupted)
    }
    function sayInterrupted(sent: bool) {
        say(vm.interruptResultText(sent))
    }
    function steer(todoId: string) {
        if (!canSteer)
            return
        const ask = promptSteer
        ask(todoId, vm.steerDialogTitle(), note => actions.steerWith(todoId, note))
    }
    function steerWith(todoId: string, note: var) {
        const text = note === undefined || note === null ? "" : String(note).trim()
        if (text !== "" && dispatch)
            dispatch.steer(todoId, text).then(actions.saySteered)
    }
    function saySteered(sent: bool) {
        say(vm.steerResultText(sent))
    }
    // Continue in the same session, or requeue afresh; only once the paused run has stopped.
    function resume(todoId: string, inSession: bool) {
        say(vm.resume(todoId, inSession))
    }
    function reassign(todoId: string) {
        const candidates = vm.reassignCandidates(todoId)
        if (candidates.length === 0) {
            say(vm.noReassignCandidatesText())
            return
        }
        actions.reassignSheet().show(candidates, workerId => actions.reassignTo(todoId, workerId))
    }
    function reassignTo(todoId: string, workerId: string) {
        if (!dispatch)
            say(vm.reassignResultText(vm.reassignLocally(todoId, workerId), "", workerId))
        else
            dispatch.reassign(todoId, workerId).then(actions.sayReassigned)
    }
    function sayReassigned(answer: var) {
        say(vm.reassignResultText(answer.reassigned === true, answer.message, answer.workerId))
    }

    TobbinTaskActionsViewModel {
        id: vm
        todos: actions.todos
        settings: actions.settings
        workers: actions.workers
    }
    // Built the first time they open: every view of cards carries these actions.
    property TobbinWorkerChoiceDialog _workerChoice: null
    property TobbinReassignSheet _reassignSheet: null
    function workerChoice(): TobbinWorkerChoiceDialog {
        if (!_workerChoice)
            _workerChoice = workerChoiceComponent.createObject(actions) as TobbinWorkerChoiceDialog
        return _workerChoice
    }
    function reassignSheet(): TobbinReassignSheet {
        if (!_reassignSheet)
            _reassignSheet = reassignSheetComponent.createObject(actions) as TobbinReassignSheet
        return _reassignSheet
    }
    Component {
        id: workerChoiceComponent
        TobbinWorkerChoiceDialog {}
    }
    Component {
        id: reassignSheetComponent
        TobbinReassignSheet {}
    }
}
