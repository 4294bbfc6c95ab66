import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls
import Quillmere.Types

// An entry of AppMenu: ink on the menu, and while highlighted (hover, arrow keys) the text colour
// made for the highlight colour, so it reads in every palette. Its text is plain: an "&" shows as
// written ("Self-check & fix", a name holding one) instead of marking a shortcut letter, and a
// name's markup shows as typed.
MenuItem {
    id: control
    // The menu closes before the entry's own handler runs (this type's handler is connected
    // first). An entry whose choice changes the menu's entries (a list's pin, a time window, a
    // worker's launch) has them rebuilt, itself among them, while it is handled, and the menu,
    // which closes once it hears of the choice after the handler, would then hear nothing.
    onTriggered: {
        if (control.menu && !control.subMenu)
            control.menu.close()
    }
    // The text colour for a contentItem of the caller's own.
    readonly property color textColor: control.highlighted ? AppTheme.onMenuHighlight : AppTheme.ink
    Material.foreground: control.textColor
    contentItem: Text {
        objectName: "menuItemText"
        readonly property real indicatorPadding: control.checkable && control.indicator
                                                 ? control.indicator.width + control.spacing : 0
        leftPadding: control.mirrored ? 0 : indicatorPadding
        rightPadding: control.mirrored ? indicatorPadding : 0
        text: control.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font: control.font
        color: control.enabled ? control.textColor : AppTheme.mutedInk
    }
    background: Rectangle {
        objectName: "menuItemBackground"
        implicitWidth: 200
        implicitHeight: control.Material.menuItemHeight
        color: control.highlighted ? AppTheme.menuHighlight : "transparent"
    }
}
