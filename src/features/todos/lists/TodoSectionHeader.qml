import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The header of a section of todos (a queue stage, a recently-updated group): its title, the
// count, and a button that folds or opens it. Keys: keyPrefix + "title-" / "collapse-" + key.
Item {
    id: header
    property string keyPrefix
    property string key
    property string title
    property int count
    property bool collapsed
    property string toolTipText
    property bool embedded: false
    signal toggled

    implicitHeight: embedded ? 36 : 48

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Metrics.space2
        spacing: Metrics.space4
        Text {
            objectName: header.keyPrefix + "title-" + header.key
            Layout.fillWidth: true
            text: header.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppTheme.font(14, Font.DemiBold)
            color: AppTheme.ink
        }
        Text {
            objectName: header.keyPrefix + "count-" + header.key
            text: header.count
            font: AppTheme.font(12, Font.Normal)
            color: AppTheme.mutedInk
        }
        AppIconButton {
            objectName: header.keyPrefix + "collapse-" + header.key
            Layout.preferredWidth: Metrics.controlMd
            Layout.preferredHeight: Metrics.controlMd
            iconName: header.collapsed ? "expand_more" : "expand_less"
            iconSize: Metrics.iconLg
            iconColor: header.collapsed ? AppTheme.accentSoft : AppTheme.accent
            toolTipText: header.toolTipText
            onClicked: header.toggled()
        }
    }
}
