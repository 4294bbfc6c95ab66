import QtQuick
import QtQuick.Layouts
import Quillmere.Ui

// One row of the account card: the icon (18) in a 36-wide circle, the label, the value and an
// optional hint stacked, and the trailing control (the row's children) at the end.
RowLayout {
    id: row
    property string iconName
    property string label
    property string value
    property string hint: ""
    property string valueObjectName: ""
    default property alias trailing: trailingSlot.data

    Layout.fillWidth: true
    Layout.topMargin: Metrics.space5
    Layout.bottomMargin: Metrics.space5
    spacing: Metrics.space6

    Rectangle {
        Layout.alignment: Qt.AlignTop
        implicitWidth: Metrics.controlMd
        implicitHeight: Metrics.controlMd
        radius: Metrics.radius3xl
        color: Qt.rgba(AppTheme.highlightSoft.r, AppTheme.highlightSoft.g, AppTheme.highlightSoft.b, 0.45)
        MaterialIcon {
            anchors.centerIn: parent
            name: row.iconName
            size: Metrics.iconMd
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: Metrics.space1
        Text {
            Layout.fillWidth: true
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Fonts.fixed(12)
            color: AppTheme.mutedInk
        }
        Text {
            objectName: row.valueObjectName
            Layout.fillWidth: true
            text: row.value
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Fonts.fixed(14, Font.Medium)
            color: AppTheme.ink
        }
        Text {
            Layout.fillWidth: true
            visible: row.hint !== ""
            text: row.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Fonts.fixed(11)
            color: AppTheme.mutedInk
        }
    }
    RowLayout {
        id: trailingSlot
        Layout.alignment: Qt.AlignVCenter
        spacing: Metrics.space2
    }
}
