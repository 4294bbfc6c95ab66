pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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
    // An entry of the list: the palette's menu colours, so the current entry (in the accent) and the
    // highlighted one read on what they are drawn on; its text plain.
    delegate: MenuItem {
        id: entry
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        text: box.textAt(index)
        highlighted: box.highlightedIndex === index
        hoverEnabled: box.hoverEnabled
        contentItem: Text {
            text: entry.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font: box.font
            color: entry.highlighted ? AppTheme.onMenuHighlight
                                     : box.currentIndex === entry.index ? AppTheme.accent : AppTheme.ink
        }
        background: Rectangle {
            implicitWidth: 200
            implicitHeight: entry.Material.menuItemHeight
            color: entry.highlighted ? AppTheme.menuHighlight : "transparent"
        }
    }
    popup.background: Rectangle {
        radius: Metrics.radiusLg
        color: AppTheme.sheetBackground
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
    }
}
