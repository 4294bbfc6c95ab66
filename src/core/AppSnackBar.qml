import QtQuick
import Quillmere.Ui

// A page's outcome message, floating at the bottom centre of its parent for `duration` ms; a new
// message replaces the shown one.
Rectangle {
    id: bar
    property alias text: label.text
    property int duration: 4000

    function show(message: string) {
        label.text = message
        bar.visible = true
        hideTimer.restart()
    }

    visible: false
    z: 100
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 16
    width: Math.min(parent.width - 32, 560, label.implicitWidth + 32)
    height: label.implicitHeight + 24
    radius: 10
    color: AppTheme.snackBarBackground

    Text {
        id: label
        anchors.fill: parent
        anchors.margins: 12
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: AppTheme.bodyMedium
        color: AppTheme.snackBarText
    }
    Timer {
        id: hideTimer
        interval: bar.duration
        onTriggered: bar.visible = false
    }
}
