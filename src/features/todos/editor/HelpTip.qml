import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// A help icon whose explanation shows on a tap (and on hover).
AbstractButton {
    id: tip
    implicitWidth: Metrics.controlXs
    implicitHeight: Metrics.controlXs
    hoverEnabled: true
    Accessible.name: text
    contentItem: MaterialIcon {
        name: "help_outline"
        size: Metrics.iconMd
        color: AppTheme.mutedInk
    }
    background: Item {}
    property bool shown: false
    onClicked: shown = !shown
    onHoveredChanged: if (!hovered) shown = false

    AppToolTip {
        text: tip.text
        visible: tip.shown || tip.hovered
        delay: tip.shown ? 0 : 500
        width: Math.min(implicitWidth, 280)
    }
}
