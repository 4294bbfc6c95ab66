import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls
import Quillmere.Types

// A pop-up menu in the palette's colours: the card colour with a thin outline, as wide as its
// widest entry (240 to 420), entries drawn as AppMenuItem. Its background does not depend on the
// style's shadow shader, which some GL stacks do not draw.
//
//   AppMenu { AppMenuItem { text: ...; onTriggered: ... } }
Menu {
    id: menu
    Material.background: AppTheme.cardBackground
    Material.foreground: AppTheme.ink
    delegate: AppMenuItem {}
    width: {
        let widest = 240
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return Math.min(widest + leftPadding + rightPadding, 420)
    }
    background: Rectangle {
        implicitWidth: 240
        radius: Metrics.radiusLg
        color: AppTheme.cardBackground
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
    }
    Overlay.modal: Scrim {}
    Overlay.modeless: Scrim {}
}
