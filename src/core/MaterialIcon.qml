import QtQuick
import Quillmere.Types

// One glyph of the Material icon font, by name ("open_in_new"). Hidden from assistive technology
// as it is: an item without Accessible properties is left out of the accessibility tree, and each
// attached Accessible object costs as much as the rest of the icon. An icon that means something
// sets `Accessible.ignored: false` and a name.
Text {
    property string name
    property real size: 24

    width: size
    height: size
    text: AppTheme.iconGlyph(name)
    textFormat: Text.PlainText
    font.family: AppTheme.iconFontFamily
    font.pixelSize: size
    color: AppTheme.accent
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
