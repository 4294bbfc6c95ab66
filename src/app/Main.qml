import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// The application window: title, theme and language follow the settings; while the first sync
// after a sign-in runs, a layer over everything takes all input. The home screens take the place
// of the plain page as they arrive.
QuillmereWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: QuillmereAppState.windowTitle

    readonly property var todos: QuillmereAppState.todoController
    readonly property var settings: QuillmereAppState.settingsController

    // Start-up: the tutorial the first time, then the home content below.
    StartupGateView {
        anchors.fill: parent
        settings: QuillmereAppState.settingsController
    ColumnLayout {
        objectName: "homePlaceholder"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: QuillmereAppState.windowTitle
            textFormat: Text.PlainText
            font: AppTheme.headlineMedium
            color: AppTheme.headingInk
        }
        Label {
            objectName: "placeholderText"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: window.todos ? (QuillmereAppState.localeName === "en"
                                  ? window.todos.todoCount + " todos"
                                  : window.todos.todoCount + " 条待办") : ""
            font: AppTheme.bodyLarge
            color: AppTheme.mutedInk
        }
        Label {
            objectName: "archiveCountText"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            readonly property int count: QuillmereAppState.coldArchiveController
                                         ? QuillmereAppState.coldArchiveController.archivedCount : 0
            text: QuillmereAppState.localeName === "en" ? count + " archived" : count + " 条已归档"
            font: AppTheme.bodyMedium
            color: AppTheme.mutedInk
        }
    }
    }

    GuestMergeDialog {}

    // The first sync after a sign-in on a device without todos.
    Rectangle {
        id: initialSyncLayer
        objectName: "initialSyncLayer"
        anchors.fill: parent
        z: 1000
        visible: QuillmereAppState.initialSyncing
        color: Qt.rgba(0, 0, 0, visible ? 0.35 : 0)
        Behavior on color { ColorAnimation { duration: 200 } }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
        Column {
            anchors.centerIn: parent
            spacing: 16
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: initialSyncLayer.visible
                Material.accent: AppTheme.accent
            }
            Label {
                text: QuillmereAppState.initialSyncText
                font: AppTheme.titleMedium
                color: "white"
            }
        }
    }
}
