import QtQuick

// A todo card's completion animation, built the first time the card completes: most cards never
// run it, and a component declared in the card would be made with every card.
NumberAnimation {
    id: run
    property TodoCard card

    target: run.card
    property: "completeProgress"
    from: 0
    to: 1
    duration: 400
    // Only a run that reached its end completes: a card removed meanwhile leaves the todo open.
    onFinished: run.card.toggleRequested()
}
