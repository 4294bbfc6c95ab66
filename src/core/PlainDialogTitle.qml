import QtQuick
import QtQuick.Controls

// A dialog's title read as plain text, for titles that carry a name the user typed (a worker, the
// supervisor): the style's own title would take "<b>" in a name as markup.
//
//   Dialog { id: dialog; title: ...; header: PlainDialogTitle { owner: dialog } }
Label {
    id: label
    required property Dialog owner

    text: label.owner.title
    textFormat: Text.PlainText
    visible: label.owner.title !== ""
    elide: Label.ElideRight
    padding: 24
    bottomPadding: 0
    font.bold: true
    font.pixelSize: 16
}
