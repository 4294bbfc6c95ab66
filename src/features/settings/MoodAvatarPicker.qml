pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// The mood avatars as round chips: the first five, the more-moods tile, and the other twenty while
// expanded. A tap stores the avatar at once and marks it. Needs: settings (SettingsController).
Flow {
    id: picker
    property SettingsController settings
    readonly property alias model: vm

    spacing: Metrics.space3

    MoodAvatarPickerViewModel {
        id: vm
        settings: picker.settings
    }

    component Chip: AbstractButton {
        id: chip
        required property string modelData
        readonly property bool selected: modelData === vm.selectedId
        objectName: "mood-avatar-" + modelData
        implicitWidth: Metrics.controlXl
        implicitHeight: Metrics.controlXl
        padding: 0
        hoverEnabled: true
        Accessible.name: modelData
        Accessible.checked: selected
        containmentMask: QtObject {
            function contains(point: point): bool {
                return Math.pow(point.x - 22, 2) + Math.pow(point.y - 22, 2) <= 22 * 22
            }
        }
        background: Rectangle {
            radius: Metrics.radius4xl
            color: "transparent"
            border.width: 2
            border.color: chip.selected ? AppTheme.accent : "transparent"
            Behavior on border.color { ColorAnimation { duration: 160 } }
        }
        contentItem: ProfileAvatar {
            avatarId: chip.modelData
            diameter: 38
            iconSize: Metrics.iconLg
        }
        onClicked: vm.choose(modelData)
    }

    Repeater {
        model: vm.leadingIds
        Chip {}
    }
    AbstractButton {
        id: more
        objectName: "mood-avatar-more"
        implicitWidth: Metrics.controlXl
        implicitHeight: Metrics.controlXl
        padding: 0
        hoverEnabled: true
        Accessible.name: vm.expanded ? L10n.t("moodShowFewer") : L10n.t("moodShowMore")
        background: Rectangle {
            radius: Metrics.radius4xl
            color: vm.expanded ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
                               : Qt.rgba(AppTheme.highlightSoft.r, AppTheme.highlightSoft.g, AppTheme.highlightSoft.b, 0.45)
            border.width: 2
            border.color: vm.expanded ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.55)
                                      : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
            Behavior on color { ColorAnimation { duration: 160 } }
            Behavior on border.color { ColorAnimation { duration: 160 } }
        }
        contentItem: MaterialIcon {
            name: vm.expanded ? "expand_less" : "expand_more"
            size: Metrics.iconLg
        }
        onClicked: vm.toggleExpanded()
        AppToolTip {
            text: more.Accessible.name
            visible: more.hovered
            delay: 500
        }
    }
    Repeater {
        model: vm.moreIds
        Chip {}
    }
}
