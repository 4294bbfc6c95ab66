import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// A group header row of the list page: the group's name and count, its menu and its fold button.
// Keys: "group-count-" / "group-menu-" / "group-collapse-" + the group's id.
Item {
    id: header
    property string groupId
    property string groupName
    property int groupCount
    property bool groupCollapsed
    signal menuRequested(Item anchor)
    signal collapseToggled

    Text {
        id: nameLabel
        anchors.left: parent.left
        anchors.leftMargin: Metrics.space2
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, parent.width - 120)
        text: L10n.stored(header.groupName)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: AppTheme.font(14, Font.DemiBold)
        color: AppTheme.ink
    }
    Text {
        objectName: "group-count-" + header.groupId
        anchors.left: nameLabel.right
        anchors.leftMargin: Metrics.space4
        anchors.verticalCenter: parent.verticalCenter
        text: String(header.groupCount)
        font: AppTheme.font(12)
        color: AppTheme.mutedInk
    }
    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        AppIconButton {
            id: menuButton
            objectName: "group-menu-" + header.groupId
            width: Metrics.controlMd
            height: Metrics.controlMd
            padding: 0
            iconName: "more_horiz"
            iconSize: Metrics.iconLg
            iconColor: AppTheme.accentSoft
            toolTipText: L10n.t("groupActions")
            onClicked: header.menuRequested(menuButton)
        }
        AppIconButton {
            objectName: "group-collapse-" + header.groupId
            width: Metrics.controlMd
            height: Metrics.controlMd
            padding: 0
            iconName: header.groupCollapsed ? "expand_more" : "expand_less"
            iconSize: Metrics.iconXl
            iconColor: AppTheme.accentSoft
            toolTipText: header.groupCollapsed ? L10n.t("groupExpand") : L10n.t("groupCollapse")
            onClicked: header.collapseToggled()
        }
    }
}
