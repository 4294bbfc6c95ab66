import QtQuick
import Quillmere.Ui
import QtQuick.Controls

// A small help icon; its text shows on tap (and on hover).
Item {
    id: tip
    property string text

    implicitWidth: 18
    implicitHeight: 18
    Accessible.role: Accessible.Button
    Accessible.name: text

    MaterialIcon {
        anchors.centerIn: parent
        name: "help_outline"
        size: Metrics.iconMd
        color: AppTheme.mutedInk
    }
    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -6
        hoverEnabled: true
        onClicked: toolTip.open()
        onContainsMouseChanged: containsMouse ? toolTip.open() : toolTip.close()
    }
    AppToolTip {
        id: toolTip
        text: tip.text
        timeout: 4000
    }
}
