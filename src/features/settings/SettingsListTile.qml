import QtQuick
import Quillmere.Ui
import QtQuick.Controls
import QtQuick.Layouts

// A row of a settings card: an optional leading icon, the title in the card-title style, an
// optional hint below it, and trailing content (a switch, a value, a chevron) at the end.
ItemDelegate {
    id: tile
    property string title
    property string subtitle
    property string iconName
    default property alias trailing: trailingRow.data

    Layout.fillWidth: true
    // On the Tab path (a delegate is not by default): Space or Enter opens it.
    focusPolicy: Qt.StrongFocus
    leftPadding: 0
    rightPadding: 0
    topPadding: Metrics.space4
    bottomPadding: Metrics.space4
    background: Rectangle {
        radius: Metrics.radiusMd
        color: tile.down ? Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.08)
                         : tile.hovered && tile.hoverEnabled ? Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.04)
                                                             : "transparent"
    }
    Accessible.name: title

    // The trailing row needs an id for the alias, which makes this assignment immediate: fine for
    // one row.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        spacing: Metrics.space6

        MaterialIcon {
            visible: tile.iconName !== ""
            name: tile.iconName
            size: Metrics.iconXl
            color: AppTheme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Metrics.space1
            Text {
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsCardTitleFont
                color: AppTheme.ink
            }
            Text {
                Layout.fillWidth: true
                visible: tile.subtitle !== ""
                text: tile.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.mutedInk
            }
        }
        Row {
            id: trailingRow
            Layout.alignment: Qt.AlignVCenter
            spacing: Metrics.space2
        }
    }
}
