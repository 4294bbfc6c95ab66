import QtQuick
import Quillmere.Ui

// A todo card's appear animation, built the first time the card's todo waits to appear, as its
// completion run is.
NumberAnimation {
    id: run
    property TodoCard card

    target: run.card
    property: "appearProgress"
    from: 0
    to: 1
    duration: 360
    easing.type: Easing.OutCubic
    onFinished: TodoAppearGate.markCompleted(run.card.todoId)
    // Waits for the gate to let the card's todo appear.
    property Connections gate: Connections {
        target: TodoAppearGate
        enabled: run.card !== null && run.card.appearPending
        function onReleased(id: string) {
            if (id === run.card.todoId)
                run.card.startAppear()
        }
    }
}
