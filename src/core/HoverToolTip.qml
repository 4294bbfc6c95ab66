pragma ComponentBehavior: Bound
import QtQuick

// A tooltip for `owner`, built the first time it is to show: a screen of buttons would otherwise
// build a popup for each before the first frame.
QtObject {
    id: lazy
    required property Item owner
    property string text
    // Whether the tip should show now, e.g. the owner's `hovered`.
    property bool shown: false
    property int delay: 0
    property AppToolTip tip: null

    onShownChanged: {
        if (shown && !tip && text !== "")
            tip = tipComponent.createObject(owner) as AppToolTip
    }
    readonly property Component tipComponent: Component {
        AppToolTip {
            text: lazy.text
            hovered: lazy.shown && lazy.text !== ""
            delay: lazy.delay
        }
    }
}
