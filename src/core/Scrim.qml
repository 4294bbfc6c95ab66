import QtQuick
import Quillmere.Types

// The one scrim under every modal popup (dialogs, sheets, menus, the drawer): the palette's scrim
// colour, which darkens what lies beneath in light and dark palettes alike. The style's own dims a
// dark page to grey.
//
//   Popup { Overlay.modal: Scrim {}; Overlay.modeless: Scrim {} }
Rectangle {
    color: AppTheme.scrim
    Behavior on opacity { NumberAnimation { duration: 150 } }
}
