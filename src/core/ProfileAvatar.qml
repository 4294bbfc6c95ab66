import QtQuick
import Quillmere.Types

// The round profile avatar of an id: its icon in the accent on a soft highlight circle. The
// default id ("brand") shows a sun by day and a moon by night and switches by itself.
Item {
    id: root
    property string avatarId: "brand"
    property real diameter: 40
    property real iconSize: 22

    readonly property bool isBrand: ProfileAvatars.normalize(avatarId) === "brand"

    implicitWidth: diameter
    implicitHeight: diameter
    Accessible.role: Accessible.Graphic
    Accessible.ignored: true

    ProfileAvatarDayNight {
        id: dayNight
        active: root.isBrand && root.visible
    }

    Rectangle {
        anchors.centerIn: parent
        width: root.diameter
        height: root.diameter
        radius: root.diameter / 2
        color: Qt.rgba(AppTheme.highlightSoft.r, AppTheme.highlightSoft.g, AppTheme.highlightSoft.b, 0.45)
    }
    MaterialIcon {
        objectName: "avatarIcon"
        anchors.centerIn: parent
        name: root.isBrand ? dayNight.iconName : ProfileAvatars.icon(root.avatarId)
        size: root.iconSize
        color: AppTheme.accent
    }
}
