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

    readonly property alias toolTip: hoverTip.tip
    HoverToolTip {
        id: hoverTip
        owner: control
        text: control.toolTipText
        shown: control.hovered
        delay: 500
    }
}
