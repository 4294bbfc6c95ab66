import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// A list as a row: colour strip, icon, name (with a lock for a private list), optional subtitle,
// progress and the list menu (or a chevron when it has none, like the Other tile).
AbstractButton {
    id: tile
    property string listId
    property string iconName: "list_alt"
    property string title
    property string subtitle
    property color stripColor: AppTheme.accent
    property bool isPrivate: false
    property bool pinned: false
    property bool selected: false
    property bool hasMenu: true
    property int doneCount
    property int totalCount
    // A press and hold lifts it for a drag to a new place (expanded lists only).
    property bool draggable: false
    signal menuRequested(Item anchor)
    signal liftRequested(real x, real y)
    signal liftMoved(real x, real y)
    signal liftEnded(bool drop)

    implicitHeight: Math.max(56, implicitContentHeight + 20)
    hoverEnabled: true
    Accessible.name: title

    HomeLiftArea {
        anchors.fill: parent
        liftable: tile.draggable
        onTapped: tile.clicked()
        onLifted: (x, y) => tile.liftRequested(x, y)
        onMoved: (x, y) => tile.liftMoved(x, y)
        onEnded: drop => tile.liftEnded(drop)
    }

    background: Rectangle {
        radius: 14
        color: tile.hovered ? Qt.tint(AppTheme.cardBackground, Qt.rgba(AppTheme.accent.r, AppTheme.accent.g,
                                                                         AppTheme.accent.b, 0.06))
                            : AppTheme.cardBackground
        border.width: tile.selected ? 2 : 1
        border.color: tile.selected ? AppTheme.accent
                                    : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
        clip: true
        Rectangle {
            x: 0
            width: 5
            height: parent.height
            radius: 2
            color: tile.stripColor
        }
    }
    // Above the press area, so that the menu button takes its own clicks.
    contentItem: RowLayout {
        z: 1
        spacing: 12
        Item { Layout.preferredWidth: 2 }
        MaterialIcon {
            name: tile.iconName
            size: 22
            color: AppTheme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    Layout.fillWidth: implicitWidth > parent.width - 24
                    text: tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: AppTheme.titleSmall
                    color: AppTheme.ink
                }
                MaterialIcon {
                    visible: tile.isPrivate
                    name: "lock"
                    size: 16
                    color: AppTheme.mutedInk
                    Accessible.ignored: false
                    Accessible.name: L10n.t("homePrivateList")
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                Layout.fillWidth: true
                visible: tile.subtitle !== ""
                text: tile.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
        }
        Label {
            objectName: "list-progress"
            text: tile.doneCount + "/" + tile.totalCount
            font: AppTheme.bodyMedium
            color: AppTheme.mutedInk
        }
        MaterialIcon {
            visible: !tile.hasMenu
            name: "chevron_right"
            size: 22
            color: AppTheme.mutedInk
        }
        AppIconButton {
            objectName: "list-more-" + tile.listId
            visible: tile.hasMenu
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            iconName: tile.pinned ? "push_pin" : "more_vert"
            iconSize: 20
            iconColor: tile.pinned ? AppTheme.accent : AppTheme.mutedInk
            rotation: tile.pinned ? 31.5 : 0
            toolTipText: tile.pinned ? L10n.t("homePinnedTooltip") : L10n.t("homeMore")
            onClicked: tile.menuRequested(tile)
        }
    }
}
