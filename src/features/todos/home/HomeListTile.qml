import QtQuick
import QtQuick.Templates as T
import Quillmere.Ui

// A list as a row: colour strip, icon, name (with a lock for a private list), optional subtitle,
// progress and the list menu (or a chevron when it has none, like the Other tile). A delegate of
// the home lists' model as it is; the Other tile sets the same properties itself.
T.AbstractButton {
    id: tile
    // The list's row, by the home lists' role names.
    required property string listId
    required property string name
    required property string iconName
    required property color listColor
    required property bool hasColor
    required property bool isPrivate
    required property bool pinned
    required property bool selected
    required property bool collapsed
    required property int doneCount
    required property int totalCount
    property string subtitle
    property bool hasMenu: true
    readonly property color stripColor: hasColor ? listColor : AppTheme.accent
    // A press and hold lifts it for a drag to a new place (expanded lists only).
    property bool draggable: false
    signal menuRequested(Item anchor)
    signal liftRequested(real x, real y)
    signal liftMoved(real x, real y)
    signal liftEnded(bool drop)

    // The template itself, not the style's AbstractButton: the QML compiler resolves its type (it does not
    // follow the controls' style imports), so the bindings on the tile's own properties are compiled.
    // The style's type adds nothing to it but this implicit width.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(56, implicitContentHeight + 20)
    hoverEnabled: true
    Accessible.name: tile.name

    HomeLiftArea {
        anchors.fill: parent
        liftable: tile.draggable
        onTapped: tile.clicked()
        onLifted: (x, y) => tile.liftRequested(x, y)
        onMoved: (x, y) => tile.liftMoved(x, y)
        onEnded: drop => tile.liftEnded(drop)
    }

    background: Rectangle {
        radius: Metrics.radiusXl
        color: tile.hovered ? Qt.tint(AppTheme.cardBackground, Qt.rgba(AppTheme.accent.r, AppTheme.accent.g,
                                                                         AppTheme.accent.b, 0.06))
                            : AppTheme.cardBackground
        border.width: tile.selected ? 2 : 1
        border.color: tile.selected ? AppTheme.accent
                                    : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
        // The strip lies inside the tile: no clip, which would give each tile a scissor of its own.
        Rectangle {
            x: 0
            width: 5
            height: parent.height
            radius: 2
            color: tile.stripColor
        }
    }
    // Above the press area, so that the menu button takes its own clicks. Placed by anchors, not
    // layouts: a screen of tiles is built at once, and layouts cost twice as much. Plain texts:
    // each sets its font and colour, and a label's style would add an attached style object. From the left:
    // the icon after a 14 gap, the names from 48, then the progress and the menu (or the chevron)
    // at the right edge, 12 apart. The ids stay inside the deferred content item.
    contentItem: Item { // qmllint disable deferred-property-id
        z: 1
        implicitHeight: Math.max(36, names.implicitHeight)
        MaterialIcon {
            objectName: "list-icon"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: tile.iconName
            size: Math.round(Metrics.iconXl * Metrics.iconScale)
            color: AppTheme.accent
        }
        Column {
            id: names
            x: 48
            // From the tile's width, which is known before this is built: each text is laid out
            // once, at its final width.
            width: Math.max(0, tile.width - 48 - 12 - progress.implicitWidth - progress.anchors.rightMargin)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Metrics.space1
            // The name keeps its own width and is elided only when the lock (or the pin) would not
            // fit after it.
            Row {
                width: parent.width
                spacing: Metrics.space2
                Text {
                    width: Math.min(implicitWidth, parent.width - (tile.isPrivate || tile.pinned ? 20 : 0))
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: AppTheme.titleSmall
                    color: AppTheme.ink
                }
                // Built for a private list only, as the pin below.
                Loader {
                    id: lock
                    anchors.verticalCenter: parent.verticalCenter
                    active: tile.isPrivate
                    visible: active
                    width: active ? Metrics.iconSm : 0
                    height: Metrics.iconSm
                    source: active ? "qrc:/Quillmere/Todos/Home/HomePrivateLock.qml" : ""
                    onLoaded: (lock.item as MaterialIcon).size = Metrics.iconSm
                }
                // Built for the one pinned list only.
                Loader {
                    objectName: "list-pinned-" + tile.listId
                    anchors.verticalCenter: parent.verticalCenter
                    active: tile.pinned
                    visible: active
                    source: active ? "qrc:/Quillmere/Ui/PinnedMark.qml" : ""
                }
            }
            // Built for a tile with a subtitle only (the Other tile).
            Loader {
                id: subtitle
                width: parent.width
                active: tile.subtitle !== ""
                visible: active
                source: active ? "qrc:/Quillmere/Todos/Home/HomeTileSubtitle.qml" : ""
                onLoaded: (subtitle.item as Text).text = Qt.binding(() => tile.subtitle)
            }
        }
        Text {
            id: progress
            objectName: "list-progress"
            anchors.right: parent.right
            anchors.rightMargin: (tile.hasMenu ? 36 : 22) + 12
            anchors.verticalCenter: parent.verticalCenter
            text: tile.doneCount + "/" + tile.totalCount
            font: AppTheme.bodyMedium
            color: AppTheme.mutedInk
        }
        // Built for a tile without a menu only (the Other tile).
        Loader {
            id: chevron
            active: !tile.hasMenu
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Metrics.iconXl
            height: Metrics.iconXl
            source: active ? "qrc:/Quillmere/Ui/MaterialIcon.qml" : ""
            onLoaded: {
                const icon = chevron.item as MaterialIcon
                icon.name = "chevron_right"
                icon.size = Metrics.iconXl
                icon.color = Qt.binding(() => AppTheme.mutedInk)
            }
        }
        HomeMenuButton {
            objectName: "list-more-" + tile.listId
            visible: tile.hasMenu
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Metrics.controlMd
            height: Metrics.controlMd
            wanted: tile.hovered
            iconName: "more_vert"
            iconSize: Metrics.iconLg
            iconColor: AppTheme.mutedInk
            toolTipText: L10n.t("homeMore")
            onClicked: tile.menuRequested(tile)
        }
    }
}
