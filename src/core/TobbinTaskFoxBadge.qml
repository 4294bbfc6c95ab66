import QtQuick
import Quillmere.Types
import QtQuick.Controls

// The small fox that marks a supervisor todo: the image fitted into size × size with 4 of space
// around it; the whole padded area takes taps, shows the tooltip on hover or long press and is
// announced as a button.
Item {
    id: badge
    property real size: 12
    property string tooltip
    property string semanticLabel
    signal tapped

    implicitWidth: size + 8
    implicitHeight: size + 8
    Accessible.role: Accessible.Button
    Accessible.name: semanticLabel
    Accessible.onPressAction: badge.tapped()

    Image {
        x: 4
        y: 4
        width: badge.size
        height: badge.size
        source: "qrc:/Quillmere/assets/images/fox.png"
        fillMode: Image.PreserveAspectFit
        sourceSize.width: badge.size * 4
        sourceSize.height: badge.size * 4
        smooth: true
        mipmap: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: badge.tapped()
        onPressAndHold: if (badge.tooltip !== "") toolTip.open()
        onContainsMouseChanged: {
            if (containsMouse && badge.tooltip !== "")
                toolTip.open()
            else
                toolTip.close()
        }
    }
    AppToolTip {
        id: toolTip
        text: badge.tooltip
        timeout: 3000
    }
}
