import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls
import Quillmere.Types

// An entry of AppMenu: ink on the menu, and while highlighted (hover, arrow keys) the text colour
// made for the highlight colour, so it reads in every palette.
MenuItem {
    id: control
    // The text colour for a contentItem of the caller's own.
    readonly property color textColor: control.highlighted ? AppTheme.onMenuHighlight : AppTheme.ink
    Material.foreground: control.textColor
    background: Rectangle {
        objectName: "menuItemBackground"
        implicitWidth: 200
        implicitHeight: control.Material.menuItemHeight
        color: control.highlighted ? AppTheme.menuHighlight : "transparent"
    }
}
