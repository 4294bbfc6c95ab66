import QtQuick
import Quillmere.Ui

// The sheet's own message line: floats at the bottom and goes away by itself.
Rectangle {
    id: bar
    function show(message: string) {
        label.text = message
        bar.visible = true
        hideTimer.restart()
    }

    objectName: "todo-editor-snackbar"
    visible: false
    implicitHeight: label.implicitHeight + 24
    radius: 10
    color: AppTheme.snackBarBackground

    Text {
        id: label
        objectName: "todo-editor-snackbar-text"
        anchors.fill: parent
        anchors.margins: 12
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font: AppTheme.bodyMedium
        color: AppTheme.snackBarText
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: bar.visible = false
    }
}
