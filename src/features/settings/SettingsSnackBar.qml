import QtQuick
import Quillmere.Ui

// A page's outcome message at the bottom of the page, for four seconds; a new message replaces
// the shown one.
Rectangle {
    id: bar
    objectName: "settings-snackbar"
    property alias text: label.text

    function show(message) {
        label.text = message
        bar.visible = true
        hideTimer.restart()
    }

    visible: false
    z: 100
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 16
    width: Math.min(parent.width - 32, 560)
    height: label.implicitHeight + 28
    radius: 10
    color: AppTheme.snackBarBackground

    Text {
        id: label
        objectName: "settings-snackbar-text"
        anchors.fill: parent
        anchors.margins: 14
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
