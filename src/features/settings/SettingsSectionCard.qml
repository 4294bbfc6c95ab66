import QtQuick
import Quillmere.Ui
import QtQuick.Layouts

// The titled card settings-like pages are built of: the palette's card colour, 16 of padding,
// 14 of space below. With a title, a title row (and the info tip after it, when given) stands 10
// above the content; without a title the card holds only the content.
Item {
    id: root
    property string title: ""
    property string infoTip: ""
    property string infoTipObjectName: ""
    default property alias content: body.data

    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight + 14

    Rectangle {
        id: card
        width: root.width
        implicitWidth: column.implicitWidth + 32
        implicitHeight: column.implicitHeight + 32
        color: AppTheme.cardColor
        radius: Metrics.radius2xl
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: card.width - 32
            spacing: 0

            RowLayout {
                objectName: "settingsCardTitleRow"
                visible: root.title !== ""
                Layout.fillWidth: true
                Layout.bottomMargin: Metrics.space5
                spacing: Metrics.space3

                Text {
                    Layout.maximumWidth: column.width - (tipItem.visible ? tipItem.implicitWidth + 6 : 0)
                    text: root.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.settingsCardTitleFont
                    color: AppTheme.ink
                }
                InfoTip {
                    id: tipItem
                    objectName: root.infoTipObjectName
                    visible: root.infoTip !== ""
                    text: root.infoTip
                }
                Item { Layout.fillWidth: true }
            }
            ColumnLayout {
                id: body
                Layout.fillWidth: true
                spacing: 0
            }
        }
    }
}
