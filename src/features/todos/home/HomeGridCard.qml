pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quillmere.Ui

// A list as a grid card: colour strip on top, icon, name, progress, and the first open todos as
// bullet lines when the size has room for them (never for a private list). A delegate of the home
// lists' model as it is.
T.AbstractButton {
    id: card
    // The list's row, by the home lists' role names.
    required property string listId
    required property string name
    required property string iconName
    required property color listColor
    required property bool hasColor
    required property bool isPrivate
    required property bool pinned
    required property bool collapsed
    required property int doneCount
    required property int totalCount
    required property var previewTitles
    readonly property color stripColor: hasColor ? listColor : AppTheme.accent
    property bool showPreviews: true
    // A press and hold lifts it for a drag to a new place (expanded lists only).
    property bool draggable: false
    signal menuRequested(Item anchor)
    signal liftRequested(real x, real y)
    signal liftMoved(real x, real y)
    signal liftEnded(bool drop)

    // The template itself, not the style's AbstractButton, as in a tile; these are the style's implicit sizes.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true
    Accessible.name: card.name

    HomeLiftArea {
        anchors.fill: parent
        liftable: card.draggable
        onTapped: card.clicked()
        onLifted: (x, y) => card.liftRequested(x, y)
        onMoved: (x, y) => card.liftMoved(x, y)
        onEnded: drop => card.liftEnded(drop)
    }

    background: Rectangle {
        radius: Metrics.radiusXl
        color: card.hovered ? Qt.tint(AppTheme.cardBackground, Qt.rgba(AppTheme.accent.r, AppTheme.accent.g,
                                                                         AppTheme.accent.b, 0.06))
                            : AppTheme.cardBackground
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
        // The strip lies inside the card: no clip, as in a tile.
        Rectangle {
            width: parent.width
            height: 5
            color: card.stripColor
        }
    }
    // Above the press area, so that the menu button takes its own clicks. Placed by anchors and
    // widths from the card's own, not layouts: a screen of cards is built at once, and each text
    // is then laid out once, at its final width. The texts keep 12 from the left and 36 from the
    // right (the menu); the ids stay inside the deferred content item. Plain texts, as in a tile.
    // Clipped only when the texts outgrow the card (a large text scale): each clip draws its card
    // in batches of its own, with scissored pipelines.
    contentItem: Item { // qmllint disable deferred-property-id
        z: 1
        clip: progress.y + progress.height > height || progress.x + progress.width > width
        Item {
            id: titleRow
            x: 12
            y: 12
            width: Math.max(0, card.width - 48)
            height: Math.max(18, titleLabel.implicitHeight)
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: card.iconName
                size: Math.round(Metrics.iconMd * Metrics.iconScale)
                color: AppTheme.accent
            }
            Text {
                id: titleLabel
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - 30 - (card.isPrivate || card.pinned ? 20 : 0))
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppTheme.titleSmall
                color: AppTheme.ink
            }
            // Built for a private list only, as the pin below.
            Loader {
                id: lock
                x: titleLabel.x + titleLabel.width + 6
                anchors.verticalCenter: parent.verticalCenter
                active: card.isPrivate
                visible: active
                width: Metrics.iconXs
                height: Metrics.iconXs
                source: active ? "qrc:/Quillmere/Todos/Home/HomePrivateLock.qml" : ""
                onLoaded: (lock.item as MaterialIcon).size = Metrics.iconXs
            }
            // Built for the one pinned list only.
            Loader {
                objectName: "list-pinned-" + card.listId
                x: titleLabel.x + titleLabel.width + 6
                anchors.verticalCenter: parent.verticalCenter
                active: card.pinned
                visible: active
                source: active ? "qrc:/Quillmere/Ui/PinnedMark.qml" : ""
            }
        }
        Text {
            id: progress
            x: 12
            y: titleRow.y + titleRow.height + 2
            text: card.doneCount + "/" + card.totalCount
            font: AppTheme.bodySmall
            color: AppTheme.mutedInk
        }
        Column {
            x: 12
            y: progress.y + progress.height + 4
            width: Math.max(0, card.width - 48)
            height: Math.max(0, card.height - 8 - y)
            // Only when the lines do not fit (a large text scale), as the card's.
            clip: implicitHeight > height
            // Hidden, it still takes the rest of the card, so the title stays at the top.
            opacity: card.showPreviews && !card.isPrivate ? 1 : 0
            Repeater {
                model: card.previewTitles
                // Plain texts: five a card, and a label's style adds nothing to them.
                delegate: Text {
                    required property string modelData
                    width: Math.max(0, card.width - 48)
                    text: "•  " + modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppTheme.bodySmall
                    color: AppTheme.mutedInk
                }
            }
        }
        HomeMenuButton {
            objectName: "list-more-" + card.listId
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: Metrics.space2
            width: Metrics.controlMd
            height: Metrics.controlMd
            wanted: card.hovered
            iconName: "more_horiz"
            iconSize: Metrics.iconLg
            iconColor: AppTheme.mutedInk
            toolTipText: L10n.t("homeMore")
            onClicked: card.menuRequested(card)
        }
    }
}
