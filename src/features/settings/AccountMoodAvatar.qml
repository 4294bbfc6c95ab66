import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// The account's mood avatar, tappable as a circle; a tap opens the mood sheet.
AbstractButton {
    id: button
    property string avatarId
    property real diameter: 48

    objectName: "account-mood-avatar"
    implicitWidth: diameter
    implicitHeight: diameter
    padding: 0
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: L10n.t("accountChangeMood")

    // Only the circle takes the tap.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = button.diameter / 2
            return Math.pow(point.x - r, 2) + Math.pow(point.y - r, 2) <= r * r
        }
    }

    contentItem: ProfileAvatar {
        avatarId: button.avatarId
        diameter: button.diameter
        iconSize: button.diameter * 0.5
    }
    background: Item {}

    AppToolTip {
        text: L10n.t("accountChangeMood")
        visible: button.hovered
        delay: 500
    }
}
