import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillmere.Ui

// A button with a leading Material glyph: outlined, or tonal (accentSoft fill) when `tonal`.
Button {
    id: control
    property string iconName
    property bool tonal: false

    flat: true
    font: AppTheme.labelLarge
    leftPadding: Metrics.space8
    rightPadding: Metrics.space10
    Material.foreground: AppTheme.ink
    contentItem: Row {
        spacing: Metrics.space4
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            size: Metrics.iconMd
            color: control.tonal ? AppTheme.onAccentSoft : AppTheme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: !control.enabled ? AppTheme.mutedInk : control.tonal ? AppTheme.onAccentSoft : AppTheme.ink
        }
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: control.Material.buttonHeight
        y: control.topInset
        height: control.height - control.topInset - control.bottomInset
        radius: height / 2
        color: control.tonal ? AppTheme.accentSoft
                             : control.down ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
                                            : "transparent"
        border.width: control.tonal ? 0 : 1
        border.color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.7)
    }
}
