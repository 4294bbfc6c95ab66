pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// A list as a grid card: colour strip on top, icon, name, progress, and the first open todos as
// bullet lines when the size has room for them (never for a private list).
AbstractButton {
    id: card
    property string listId
    property string iconName: "list_alt"
    property string title
    property color stripColor: AppTheme.accent
    property bool isPrivate: false
    property bool pinned: false
    property int doneCount
    property int totalCount
    property var previewTitles: []
    property bool showPreviews: true
    // A press and hold lifts it for a drag to a new place (expanded lists only).
    property bool draggable: false
    signal menuRequested(Item anchor)
    signal liftRequested(real x, real y)
    signal liftMoved(real x, real y)
    signal liftEnded(bool drop)

    hoverEnabled: true
    Accessible.name: title
    clip: true

    HomeLiftArea {
        anchors.fill: parent
        liftable: card.draggable
        onTapped: card.clicked()
        onLifted: (x, y) => card.liftRequested(x, y)
        onMoved: (x, y) => card.liftMoved(x, y)
        onEnded: drop => card.liftEnded(drop)
    }

    background: Rectangle {
        radius: 14
        color: card.hovered ? Qt.tint(AppTheme.cardBackground, Qt.rgba(AppTheme.accent.r, AppTheme.accent.g,
                                                                         AppTheme.accent.b, 0.06))
                            : AppTheme.cardBackground
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
        clip: true
        Rectangle {
            width: parent.width
            height: 5
            color: card.stripColor
        }
    }
    // Above the press area, so that the menu button takes its own clicks.
    contentItem: Item {
        z: 1
        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 36
            anchors.topMargin: 12
            anchors.bottomMargin: 8
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                MaterialIcon {
                    name: card.iconName
                    size: 18
                    color: AppTheme.accent
                }
                Label {
                    Layout.fillWidth: implicitWidth > parent.width - 40
                    text: card.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: AppTheme.titleSmall
                    color: AppTheme.ink
                }
                MaterialIcon {
                    visible: card.isPrivate
                    name: "lock"
                    size: 14
                    color: AppTheme.mutedInk
                    Accessible.ignored: false
                    Accessible.name: L10n.t("homePrivateList")
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                text: card.doneCount + "/" + card.totalCount
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
            Column {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 2
                clip: true
                // Hidden, it still takes the rest of the card, so the title stays at the top.
                opacity: card.showPreviews && !card.isPrivate ? 1 : 0
                Repeater {
                    model: card.previewTitles
                    delegate: Label {
                        required property string modelData
                        width: parent ? parent.width : 0
                        text: "•  " + modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: AppTheme.bodySmall
                        color: AppTheme.ink
                        opacity: 0.8
                    }
                }
            }
        }
        AppIconButton {
            objectName: "list-more-" + card.listId
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 4
            width: 36
            height: 36
            iconName: card.pinned ? "push_pin" : "more_horiz"
            iconSize: 20
            iconColor: card.pinned ? AppTheme.accent : AppTheme.mutedInk
            rotation: card.pinned ? -135 : 0
            toolTipText: card.pinned ? L10n.t("homePinnedTooltip") : L10n.t("homeMore")
            onClicked: card.menuRequested(card)
        }
    }
}
