import QtQuick
import Quillmere.Types

// One glyph of the Material icon font, by name ("open_in_new").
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
    Accessible.ignored: true
}
