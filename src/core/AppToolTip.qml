import QtQuick
import Quillmere.Types
import QtQuick.Controls

// A tooltip in the snack-bar colours whose text is always plain text (names in it come from
// the user).
//
// A tip describes the item under a resting pointer. Once that item moves (a list scrolls or a
// layout shifts under the still pointer) or a menu or dialog takes the keyboard, the tip points
// at nothing the user looks at: it closes, and shows again only when its `visible` binding turns
// true anew (the pointer leaves the item and comes back).
ToolTip {
    id: tip
    readonly property Item owner: parent

    // Where the owner was in the window when the tip opened.
    property point _shownAt
    function _ownerAt(): point {
        return owner ? owner.mapToItem(null, 0, 0) : Qt.point(0, 0)
    }
    function _inPopup(item: Item): bool {
        const overlay = owner ? owner.Overlay.overlay : null
        for (let at = item; at && overlay; at = at.parent) {
            if (at === overlay)
                return true
        }
        return false
    }
    onOpened: _shownAt = _ownerAt()

    // Movement sends the owner no signal of its own when an ancestor moves: look while open.
    Timer {
        interval: 100
        repeat: true
        running: tip.opened
        onTriggered: {
            const at = tip._ownerAt()
            if (at.x !== tip._shownAt.x || at.y !== tip._shownAt.y)
                tip.close()
        }
    }
    readonly property Item _keyboardHolder: owner ? owner.Window.activeFocusItem : null
    on_KeyboardHolderChanged: {
        if (tip.visible && tip._inPopup(tip._keyboardHolder))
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
