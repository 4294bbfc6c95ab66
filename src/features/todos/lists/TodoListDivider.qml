import QtQuick
import Quillmere.Ui

// The line of a list page's divider row, above its first completed todo while the list has no group
// headers. Its own file because the page loads a row's parts by URL.
Item {
    Rectangle {
        x: 4
        y: 12
        width: parent.width - 8
        height: 1
        color: AppTheme.outline
    }
}
