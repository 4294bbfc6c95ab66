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
ToolTip {
    id: tip
    readonly property Item owner: parent

    // Where the owner was in the window when the tip opened.
    property point _shownAt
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
    onOpened: _shownAt = _ownerAt()

    // Movement sends the owner no signal of its own when an ancestor moves: look while open.
    Timer {
        interval: 100
        repeat: true
        running: tip.opened
        onTriggered: {
            const at = tip._ownerAt()
            if (at.x !== tip._shownAt.x || at.y !== tip._shownAt.y || !tip.owner || !tip.owner.visible)
                tip.close()
        }
    }
    readonly property Item _keyboardHolder: owner ? owner.Window.activeFocusItem : null
    // Closing also drops a show still waiting for its delay: a click within the delay opens the
    // menu before the tip would show.
    on_KeyboardHolderChanged: {
        const holder = tip._popupOf(tip._keyboardHolder)
        if (holder !== null && holder !== tip._popupOf(tip.owner))
            tip.close()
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
