import QtQuick
import Quillmere.Types

// The slanted pin beside the name of the pinned list, named by its tooltip: the button beside it
// keeps opening the list's menu.
MaterialIcon {
    id: pin
    name: "push_pin"
    rotation: 31.5
    size: Metrics.iconSm
    color: AppTheme.accent
    Accessible.ignored: false
    Accessible.name: L10n.t("pinGuideTitle")
    HoverHandler { id: hover }
    HoverToolTip {
        owner: pin
        text: pin.Accessible.name
        shown: hover.hovered
        delay: 500
    }
}
