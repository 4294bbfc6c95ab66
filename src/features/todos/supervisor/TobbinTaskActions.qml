import QtQuick
import Quillmere.Ui

// The supervisor's task actions that a list page's cards offer on every list: queue, stop
// queueing, interrupt, steer, continue or requeue after an interrupt, and reassign. Each ends, at
// most, in one message(text), and none once this item is gone.
//
// `dispatch` is the root's dispatch loop as QML reaches it (QuillmereAppState), or any object with
// the same functions: queueTobbinTask(todoId, workerId, done(message)), stopTobbinQueuedTask(todoId,
// done(ok)), requestTobbinInterrupt(todoId, done(ok)), steerTobbinTask(todoId, note, done(ok)),
// reassignTobbinWorker(todoId, workerId, done(reassigned, message)). Without one (or without one of
// its functions) stop, interrupt and reassign fall back to the todo controller and queueing and
// steering are not offered.
//
// `promptSteer(todoId, title, accept(note))` opens the steer dialog and calls accept with what was
// typed; without it there is no steering.
Item {
    id: actions

    property TodoController todos
    property SettingsController settings
    property TobbinWorkersController workers
    property var dispatch: null
    property var promptSteer: null
    signal message(string text)

    readonly property alias model: vm
    readonly property bool canQueue: has("queueTobbinTask")
    readonly property bool canSteer: has("steerTobbinTask") && typeof promptSteer === "function"

    // A plain object the callbacks hold: it outlives this item and says whether it is still there.
    readonly property var _life: ({ alive: true })
    Component.onDestruction: _life.alive = false

    function has(name: string): bool {
        return dispatch !== null && dispatch !== undefined && typeof dispatch[name] === "function"
    }
    function say(text: string) {
        if (text !== "")
            actions.message(text)
    }

    // Picks the worker (asking when two or more are online), then hands the todo over.
    function queue(todoId: string) {
        if (!canQueue)
            return
        const self = actions
        const life = actions._life
        vm.chooseWorkerForQueue("", choice => {
            if (!life.alive)
                return
            if (choice.kind === "ask") {
                workerChoice.ask(choice.options, choice.offlineNote, workerId => {
                    if (workerId !== undefined && life.alive)
                        self.handOver(todoId, workerId)
                })
            } else {
                self.handOver(todoId, choice.kind === "selected" ? choice.workerId : "")
            }
        })
    }
    function handOver(todoId: string, workerId: string) {
        const self = actions
        const life = actions._life
        dispatch.queueTobbinTask(todoId, workerId, result => {
            if (result !== undefined && result !== null && result !== "")
                life.alive && self.say(vm.queueResultText(String(result)))
        })
    }
    function stop(todoId: string) {
        if (!has("stopTobbinQueuedTask")) {
            say(vm.stopResultText(todos.stopTobbinQueue(todoId)))
            return
        }
        const self = actions
        const life = actions._life
        dispatch.stopTobbinQueuedTask(todoId, ok => life.alive && self.say(vm.stopResultText(ok === true)))
    }
    function interrupt(todoId: string) {
        if (!has("requestTobbinInterrupt")) {
            say(vm.interruptResultText(todos.requestTobbinInterrupt(todoId)))
            return
        }
        const self = actions
        const life = actions._life
        dispatch.requestTobbinInterrupt(todoId, ok => life.alive && self.say(vm.interruptResultText(ok === true)))
    }
    function steer(todoId: string) {
        if (!canSteer)
            return
        const self = actions
        const life = actions._life
        promptSteer(todoId, vm.steerDialogTitle(), note => {
            const text = note === undefined || note === null ? "" : String(note).trim()
            if (text !== "" && life.alive)
                self.dispatch.steerTobbinTask(todoId, text, ok => life.alive && self.say(vm.steerResultText(ok === true)))
        })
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
        const self = actions
        const life = actions._life
        reassignSheet.show(candidates, workerId => {
            if (life.alive)
                self.reassignTo(todoId, workerId)
        })
    }
    function reassignTo(todoId: string, workerId: string) {
        if (!has("reassignTobbinWorker")) {
            say(vm.reassignResultText(vm.reassignLocally(todoId, workerId), "", workerId))
            return
        }
        const self = actions
        const life = actions._life
        dispatch.reassignTobbinWorker(todoId, workerId, (reassigned, text) => {
            life.alive && self.say(vm.reassignResultText(reassigned === true, text ? String(text) : "", workerId))
        })
    }

    TobbinTaskActionsViewModel {
        id: vm
        todos: actions.todos
        settings: actions.settings
        workers: actions.workers
    }
    TobbinWorkerChoiceDialog {
        id: workerChoice
    }
    TobbinReassignSheet {
        id: reassignSheet
    }
}
