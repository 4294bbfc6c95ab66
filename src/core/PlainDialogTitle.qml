import QtQuick
import QtQuick.Controls

// A dialog's title read as plain text (titles carry names the user typed: a worker, the
// supervisor; the style's own title would take "<b>" in a name as markup), at the style's size times
// the text size, wrapping when it does not fit. Every AppDialog has it.
//
//   Dialog { id: dialog; title: ...; header: PlainDialogTitle { owner: dialog } }
Label {
    id: label
    required property Dialog owner

    text: label.owner.title
    textFormat: Text.PlainText
    visible: label.owner.title !== ""
    wrapMode: Label.Wrap
    padding: 24
    bottomPadding: 0
    font: Fonts.font(16, Font.Bold)
}
