import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// A drop-down without an underline, framed by a rounded border, in the palette's colours.
ComboBox {
    id: box
    font: AppTheme.bodyLarge
    background: Rectangle {
        implicitHeight: Metrics.controlXl
        radius: Metrics.radiusLg
        color: AppTheme.cardBackground
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
    }
    contentItem: Text {
        leftPadding: Metrics.space7
        rightPadding: box.indicator.width + 8
        text: box.displayText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font: box.font
        color: AppTheme.ink
    }
    indicator: MaterialIcon {
        x: box.width - width - 12
        y: (box.height - height) / 2
        name: "expand_more"
        color: AppTheme.accent
    }
    popup.background: Rectangle {
        radius: Metrics.radiusLg
        color: AppTheme.sheetBackground
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
    }
}
