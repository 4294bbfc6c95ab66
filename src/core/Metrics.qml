pragma Singleton
import QtQuick
import Quillmere.Types

// The sizes every screen shares, so a size changes in one place. Spacing, margins and paddings
// sit on a 2-pixel grid: spaceN is N grid steps (space4 is 8 px).
QtObject {
    readonly property int space1: 2
    readonly property int space2: 4
    readonly property int space3: 6
    readonly property int space4: 8
    readonly property int space5: 10
    readonly property int space6: 12
    readonly property int space7: 14
    readonly property int space8: 16
    readonly property int space9: 18
    readonly property int space10: 20
    readonly property int space11: 22
    readonly property int space12: 24
    readonly property int space14: 28
    readonly property int space16: 32

    // Corner radii, from a chip's to a sheet's.
    readonly property int radiusXs: 4
    readonly property int radiusSm: 8
    readonly property int radiusMd: 10
    readonly property int radiusLg: 12
    readonly property int radiusXl: 14
    readonly property int radius2xl: 16
    readonly property int radius3xl: 18
    readonly property int radius4xl: 22
    readonly property int radiusSheet: 24

    // Icon glyphs.
    readonly property int iconXs: 14
    readonly property int iconSm: 16
    readonly property int iconMd: 18
    readonly property int iconLg: 20
    readonly property int iconXl: 22
    readonly property int icon2xl: 24
    // Icons beside text grow with the text size, half as much: at 160 % text they are drawn at 130 %.
    readonly property real iconScale: 1 + (Math.max(1, AppTheme.fontScale) - 1) / 2

    // Control heights and round buttons' sides.
    readonly property int controlXs: 28
    readonly property int controlSm: 32
    readonly property int controlMd: 36
    readonly property int controlLg: 40
    readonly property int controlXl: 44
    readonly property int control2xl: 48
    readonly property int control3xl: 56

    // Dialogs: the widest a dialog grows, and the room it leaves to the window's edges together.
    readonly property int dialogWidth: 420
    readonly property int dialogInset: 48

    // The keyboard focus ring.
    readonly property int focusRingWidth: 2
}
