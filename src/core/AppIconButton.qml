pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Types
import QtQuick.Controls

// An icon button in the accent colour with a tooltip that also names it for assistive technology.
ToolButton {
    id: control
    property string iconName
    property string toolTipText
    property color iconColor: AppTheme.accent
    property real iconSize: 24

    contentItem: MaterialIcon {
        name: control.iconName
        size: control.iconSize
        color: control.enabled ? control.iconColor : AppTheme.mutedInk
    }
    Accessible.name: toolTipText

    FocusRing {
        objectName: "focusRing"
        control: control
    }

    // The tooltip is built the first time the pointer rests on the button: a screen of buttons
    // would otherwise build a popup for each.
    property AppToolTip toolTip: null
    onHoveredChanged: {
        if (hovered && !toolTip && toolTipText !== "")
            toolTip = toolTipComponent.createObject(control) as AppToolTip
    }
    Component {
        id: toolTipComponent
        AppToolTip {
            text: control.toolTipText
            visible: control.hovered && control.toolTipText !== ""
            delay: 500
        }
    }
}
