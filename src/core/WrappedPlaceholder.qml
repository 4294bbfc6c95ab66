import QtQuick
import QtQuick.Controls

// A multi-line field's hint that wraps: the style's own placeholder keeps to one line and elides
// it on a narrow window or at a large text scale. Put it inside the TextArea, leave the field's
// placeholderText empty and let the field's height follow `fieldHeight`.
Text {
    id: hint
    required property TextArea field
    // The field's height with the hint's lines in view.
    readonly property real fieldHeight: (visible ? implicitHeight : 0) + field.topPadding + field.bottomPadding

    x: field.leftPadding
    y: field.topPadding
    width: Math.max(0, field.width - field.leftPadding - field.rightPadding)
    visible: field.length === 0 && field.preeditText === ""
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font: field.font
    color: field.placeholderTextColor
    verticalAlignment: field.verticalAlignment
}
