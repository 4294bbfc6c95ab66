pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Types
import QtQuick.Controls

// One selectable run of markdown text, drawn as plain text: inline bold, `code` and link labels
// get character formats, nothing of the text is read as markup. With `marks` false the text is
// shown exactly as given (code blocks, the empty placeholder).
TextEdit {
    id: edit
    property string source
    property bool marks: true
    property real lineHeight: 1.0
    property real codeSize: 14.5

    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    text: formatter.displayText
    color: AppTheme.ink
    selectionColor: AppTheme.highlightMid
    selectedTextColor: AppTheme.strongInk
    Accessible.role: Accessible.StaticText
    Accessible.name: formatter.displayText

    MarkdownTextFormatter {
        id: formatter
        textDocument: edit.textDocument
        source: edit.source
        inlineMarks: edit.marks
        lineHeight: edit.lineHeight
        codePixelSize: Fonts.px(edit.codeSize)
        codeColor: AppTheme.strongInk
        codeBackground: AppTheme.cardBackground
        linkColor: AppTheme.accent
        codeFamily: AppTheme.monospaceFamily
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: {
            const menu = copyMenu.createObject(edit)
            menu.closed.connect(menu.destroy)
            menu.popup()
        }
    }
    // Made on demand: a report holds many of these texts.
    Component {
        id: copyMenu
        AppMenu {
            AppMenuItem {
                text: L10n.t("markdownCopy")
                enabled: edit.selectedText !== ""
                onTriggered: edit.copy()
            }
        }
    }
}
