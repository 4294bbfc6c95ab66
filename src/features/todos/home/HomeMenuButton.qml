import QtQuick
import Quillmere.Ui

// The menu button of a home tile or card, and the home page's other icon buttons. A screen of tiles
// is built before the first frame, and a tool button with its ripple costs about as much as the rest
// of a tile: until the pointer comes over the tile (or this slot) or a press or the keyboard reaches
// this one, only its icon is drawn, where the button draws it.
Item {
    id: slot
    property string iconName
    property color iconColor: AppTheme.mutedInk
    property real iconSize: 24
    property string toolTipText
    // Builds the button now, e.g. while the pointer is over the tile; once built, it stays.
    property bool wanted: false
    // Builds it when the pointer comes over the slot itself (a button that is not on a tile).
    property bool hoverBuilds: false
    property bool checked: false
    property bool latched: false
    signal clicked

    onWantedChanged: {
        if (wanted)
            latched = true
    }

    // Out of the Tab chain once the button is there, so that Shift+Tab from it leaves; the focus
    // it holds while handing over keeps it in until then.
    activeFocusOnTab: !button.item || activeFocus
    Accessible.role: Accessible.Button
    Accessible.name: toolTipText
    Accessible.onPressAction: slot.clicked()
    // Reached by Tab before the button exists: the button takes the focus, with its ring.
    onActiveFocusChanged: {
        if (!activeFocus)
            return
        latched = true
        const real = button.item as Item
        if (real)
            real.forceActiveFocus(Qt.TabFocusReason)
    }

    MaterialIcon {
        anchors.centerIn: parent
        visible: !button.item
        name: slot.iconName
        size: slot.iconSize
        color: slot.enabled ? slot.iconColor : AppTheme.mutedInk
    }
    // A press before the button exists keeps its grab here through the release.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: slot.hoverBuilds
        onContainsMouseChanged: {
            if (containsMouse)
                slot.latched = true
        }
        onPressed: slot.latched = true
        onClicked: slot.clicked()
    }
    // Qt 6.4's loaders build their item in a context of their own, which a bound component
    // refuses: this one is unbound and reaches the slot through the context chain.
    // qmllint disable unqualified
    Loader {
        id: button
        anchors.fill: parent
        active: slot.latched || slot.wanted
        sourceComponent: AppIconButton {
            iconName: slot.iconName
            iconSize: slot.iconSize
            iconColor: slot.iconColor
            toolTipText: slot.toolTipText
            checked: slot.checked
            onClicked: slot.clicked()
        }
    }
    // qmllint enable unqualified
}
