import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The main window. The home screens take the place of the placeholder as they arrive.
QuillmereWindow {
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
            font: AppTheme.headlineMedium
            color: AppTheme.headingInk
        }
        Label {
            objectName: "placeholderText"
            Layout.alignment: Qt.AlignHCenter
            text: "待办清单 · Todo lists"
            font: AppTheme.bodyLarge
            color: AppTheme.mutedInk
        }
    }
}
