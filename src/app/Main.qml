import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The main window. The home screens take the place of the placeholder as they arrive.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: "Quillmere"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Quillmere"
            font.pixelSize: 32
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "placeholderText"
            Layout.alignment: Qt.AlignHCenter
            text: "待办清单 · Todo lists"
            font.pixelSize: 16
            opacity: 0.7
        }
    }
}
