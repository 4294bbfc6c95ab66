import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// A small outlined chip with an icon, for the editor's header actions.
AbstractButton {
    id: chip
    property string iconName

    implicitHeight: Metrics.controlSm
    leftPadding: Metrics.space5
    rightPadding: Metrics.space5
    Accessible.name: text
    hoverEnabled: true

    background: Rectangle {
        radius: height / 2
        color: chip.down ? AppTheme.highlightSoft : chip.hovered ? AppTheme.highlightSoft : "transparent"
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.6)
    }
    contentItem: Row {
        spacing: Metrics.space2
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.iconName
            size: Metrics.iconSm
            color: AppTheme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font: AppTheme.labelLarge
            color: AppTheme.ink
        }
    }
}
