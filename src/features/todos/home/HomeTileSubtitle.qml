import QtQuick
import Quillmere.Ui

// A list tile's subtitle (the Other tile's). Its own file because a tile loads it by URL, only where
// it has one: a text never given any text asks to hear of every move of the lists.
Text {
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight
    font: AppTheme.bodySmall
    color: AppTheme.mutedInk
}
