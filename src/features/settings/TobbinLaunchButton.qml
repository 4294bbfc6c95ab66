import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// A worker card's Start: a compact tonal button with a play icon, or a spinner and the busy label
// while its launch runs (the press then does nothing).
Button {
    id: control
    objectName: "tobbin-worker-launch"
    property bool busy: false
    property string label: L10n.t("tobbinWorkerStart")
    property string busyLabel: L10n.t("tobbinWorkerStarting")
    signal launchRequested

    onClicked: if (!busy) launchRequested()
    leftPadding: Metrics.space6
    rightPadding: Metrics.space7
    topInset: 0
    bottomInset: 0
    implicitHeight: 34
    Accessible.name: busy ? busyLabel : label

    contentItem: RowLayout {
        spacing: Metrics.space3
        Item {
            implicitWidth: 18
            implicitHeight: 18
            MaterialIcon {
                anchors.centerIn: parent
                visible: !control.busy
                name: "play_arrow"
                size: Metrics.iconMd
                color: AppTheme.accent
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: control.busy
                running: control.busy
                width: 16
                height: 16
                padding: 0
                Material.accent: AppTheme.accent
            }
        }
        Text {
            text: control.busy ? control.busyLabel : control.label
            textFormat: Text.PlainText
            font: AppTheme.labelLarge
            color: AppTheme.accent
        }
    }
    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, control.down ? 0.24 : control.hovered ? 0.18 : 0.12)
    }
}
