import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Quillmere.Ui

// A page's outcome message, floating at the bottom centre of its parent for `duration` ms; a new
// message replaces the shown one. A message with an action (showWithAction) stays until the
// action is taken or the message is closed.
Rectangle {
    id: bar
    property alias text: label.text
    property int duration: 4000
    property var _action: null

    function show(message: string) {
        showWithAction(message, "", null)
    }
    function showWithAction(message: string, actionLabel: string, action: var) {
        label.text = message
        actionButton.text = actionLabel
        bar._action = actionLabel !== "" && typeof action === "function" ? action : null
        bar.visible = true
        if (bar._action)
            hideTimer.stop()
        else
            hideTimer.restart()
    }

    visible: false
    z: 100
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: Metrics.space8
    width: bar._action ? Math.min(parent.width - 32, 560)
                       : Math.min(parent.width - 32, 560, label.implicitWidth + 32)
    height: row.implicitHeight + 24
    radius: Metrics.radiusMd
    color: AppTheme.snackBarBackground

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Metrics.space6
        anchors.rightMargin: bar._action ? 4 : 12
        anchors.topMargin: Metrics.space6
        anchors.bottomMargin: Metrics.space6
        spacing: Metrics.space2
        Text {
            id: label
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: bar._action ? Text.AlignLeft : Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: AppTheme.bodyMedium
            color: AppTheme.snackBarText
        }
        AppTextButton {
            id: actionButton
            objectName: "snackbar-action"
            visible: bar._action !== null
            Material.foreground: AppTheme.snackBarAction
            Layout.topMargin: -8
            Layout.bottomMargin: -8
            onClicked: {
                const action = bar._action
                bar._action = null
                bar.visible = false
                if (action)
                    action()
            }
        }
        AppIconButton {
            objectName: "snackbar-close"
            visible: bar._action !== null
            Layout.topMargin: -8
            Layout.bottomMargin: -8
            iconName: "close"
            iconColor: AppTheme.snackBarText
            toolTipText: L10n.t("commonClose")
            onClicked: {
                bar._action = null
                bar.visible = false
            }
        }
    }
    Timer {
        id: hideTimer
        interval: bar.duration
        onTriggered: bar.visible = false
    }
}
