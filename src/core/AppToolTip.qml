import QtQuick
import Quillmere.Types
import QtQuick.Controls

// A tooltip in the snack-bar colours whose text is always plain text (names in it come from
// the user).
//
// A tip describes the item under a resting pointer. Once that item moves (a list scrolls or a
// layout shifts under the still pointer) or hides, or a menu, sheet or dialog other than the one it
// sits in takes the keyboard (mostly what the item opened), the tip points at nothing the user
// looks at: it closes, also while it still waits out its delay, and shows again only when its
// `visible` binding turns true anew (the pointer leaves the item and comes back).
//
// A tip that shows while the pointer rests on its owner is given the owner's pointer state as
// `hovered` instead of a `visible` binding. It then shows only once the pointer came onto the owner
// (not for an owner that moved under a still pointer, as the next card does when a ticked one
// leaves), hides when the owner is pressed (what the press did is what the user looks at) and when
// the owner moves while the tip still waits out its delay, and stays hidden until the pointer has
// left.
ToolTip {
    id: tip
    readonly property Item owner: parent
    property bool hovered: false
    // A press or a move hid the tip until the pointer leaves the owner.
    property bool _held: false
    // The pointer moved while over the owner, or onto it.
    property bool _pointerCame: false
    visible: hovered && !_held && _pointerCame
    onHoveredChanged: {
        _held = false
        _pointerCame = PointerMotion.moving
        _restAt = _ownerAt()
    }
    // Made as the pointer comes (a tip built when first wanted).
    Component.onCompleted: {
        _pointerCame = PointerMotion.moving
        _restAt = _ownerAt()
    }
    Connections {
        target: PointerMotion
        enabled: tip.hovered && !tip._pointerCame
        function onMovingChanged() {
            if (PointerMotion.moving)
                tip._pointerCame = true
        }
    }
    function hold() {
        if (tip.hovered)
            tip._held = true
        tip.close()
    }
    // Any owner with a `pressed` (a control, a card's own button).
    readonly property var _pressable: owner
    Connections {
        target: tip._pressable
        ignoreUnknownSignals: true
        function onPressedChanged() {
            if (tip._pressable.pressed)
                tip.hold()
        }
    }

    // Where the owner was in the window when the pointer came onto it or the tip opened.
    property point _restAt
    function _ownerAt(): point {
        return owner ? owner.mapToItem(null, 0, 0) : Qt.point(0, 0)
    }
    // The open popup (a child of the window's overlay) that holds `item`; null for the page's items.
    function _popupOf(item: Item): Item {
        const overlay = owner ? owner.Overlay.overlay : null
        for (let at = item; at && overlay; at = at.parent) {
            if (at.parent === overlay)
                return at
        }
        return null
    }
    onOpened: {
        if (!hovered)
            _restAt = _ownerAt()
    }

    // Movement sends the owner no signal of its own when an ancestor moves: look while open, and
    // while the pointer rests on the owner.
    Timer {
        interval: 100
        repeat: true
        running: tip.opened || (tip.hovered && !tip._held)
        onTriggered: {
            const at = tip._ownerAt()
            if (at.x !== tip._restAt.x || at.y !== tip._restAt.y || !tip.owner || !tip.owner.visible)
                tip.hold()
        }
    }
    readonly property Item _keyboardHolder: owner ? owner.Window.activeFocusItem : null
    // Closing also drops a show still waiting for its delay: a click within the delay opens the
    // menu before the tip would show.
    on_KeyboardHolderChanged: {
        const holder = tip._popupOf(tip._keyboardHolder)
        if (holder !== null && holder !== tip._popupOf(tip.owner))
            tip.hold()
    }

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.bodySmall
        color: AppTheme.snackBarText
    }
    background: Rectangle {
        implicitHeight: 24
        radius: Metrics.radiusXs
        color: AppTheme.snackBarBackground
    }
}
