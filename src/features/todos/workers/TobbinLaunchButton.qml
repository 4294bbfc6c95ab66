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
    // The style's paddings are for a 48-high button: this one is 34 high, its label centred, and
    // grows with a larger text.
    topPadding: Metrics.space2
    bottomPadding: Metrics.space2
    topInset: 0
    bottomInset: 0
    implicitHeight: Math.max(34, implicitContentHeight + topPadding + bottomPadding)
    Accessible.name: busy ? busyLabel : label
    // The tonal fill, which a custom palette's ink may sit near: the icon and label read on it.
    readonly property color fill: control.down || control.hovered ? AppTheme.highlightMid : AppTheme.highlightSoft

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
                color: AppTheme.readableOn(AppTheme.accent, control.fill, 3)
            }
            AppBusyIndicator {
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
            color: AppTheme.readableOn(AppTheme.ink, control.fill)
        }
    }
    // An opaque tonal fill with ink text: a faint tint of the accent read as a disabled button on
    // dark palettes.
    background: Rectangle {
        radius: height / 2
        color: control.fill
    }
}
