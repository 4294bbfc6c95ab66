import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// A hint at the top of the home page: a compact row (message cut to one line, action, close) or
// a card with the wrapping message above its dismiss and action buttons.
AppCard {
    id: banner
    property string iconName
    property string message
    property string actionLabel
    property string actionKey
    property string dismissLabel
    property string dismissKey
    property bool compact: false
    signal action
    signal dismiss

    implicitHeight: (compact ? compactRow.implicitHeight : full.implicitHeight) + 16
    color: AppTheme.highlightSoft

    RowLayout {
        id: compactRow
        visible: banner.compact
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        spacing: 8
        MaterialIcon {
            name: banner.iconName
            size: 20
        }
        Label {
            Layout.fillWidth: true
            text: banner.message
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppTheme.bodyMedium
            color: AppTheme.ink
        }
        AppTextButton {
            objectName: banner.compact ? banner.actionKey : ""
            text: banner.actionLabel
            onClicked: banner.action()
        }
        AppIconButton {
            objectName: banner.compact ? banner.dismissKey : ""
            iconName: "close"
            iconSize: 18
            toolTipText: banner.dismissLabel
            iconColor: AppTheme.mutedInk
            onClicked: banner.dismiss()
        }
    }
    ColumnLayout {
        id: full
        visible: !banner.compact
        anchors.fill: parent
        anchors.margins: 12
        anchors.bottomMargin: 4
        spacing: 4
        RowLayout {
            spacing: 10
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: banner.iconName
                size: 22
            }
            Label {
                Layout.fillWidth: true
                text: banner.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.ink
            }
        }
        RowLayout {
            AppTextButton {
                objectName: banner.compact ? "" : banner.dismissKey
                text: banner.dismissLabel
                Material.foreground: AppTheme.mutedInk
                onClicked: banner.dismiss()
            }
            Item { Layout.fillWidth: true }
            AppFilledButton {
                objectName: banner.compact ? "" : banner.actionKey
                text: banner.actionLabel
                onClicked: banner.action()
            }
        }
    }
}
