pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The hand-off's queue split button: a pill with the action the todo's supervisor state calls
// for and an arrow that floats the one alternative in a second pill 8 px above it.
Item {
    id: split

    required property TodoHandOffViewModel handOff
    readonly property bool overlayOpen: options.opened
    readonly property bool live: split.handOff.actionsEnabled

    implicitWidth: 200
    implicitHeight: Metrics.control2xl

    function toggleOptions() {
        if (!split.live)
            return
        if (options.opened)
            options.close()
        else
            options.open()
    }

    Rectangle {
        id: shell
        objectName: "tobbin-queue-shell"
        anchors.fill: parent
        radius: 26
        color: split.live ? AppTheme.highlight : Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.12)
        border.width: 2
        border.color: AppTheme.highlightMid
        clip: true

        RowLayout {
            anchors.fill: parent
            anchors.margins: Metrics.space1
            spacing: 0

            QueueActionButton {
                objectName: "tobbin-queue-button"
                Layout.fillWidth: true
                Layout.fillHeight: true
                iconName: split.handOff.primaryIcon
                text: split.handOff.primaryLabel
                enabled: split.live
                inkColor: split.live ? AppTheme.onHighlight : AppTheme.mutedInk
                onClicked: split.handOff.runAction(split.handOff.primaryKind)
            }
            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 2
                color: AppTheme.highlightMid
            }
            AbstractButton {
                id: arrow
                objectName: "tobbin-queue-more-button"
                Layout.fillHeight: true
                implicitWidth: Metrics.controlLg
                enabled: split.live
                hoverEnabled: true
                Accessible.name: L10n.t("handOffMoreOptions")
                onClicked: split.toggleOptions()
                background: Rectangle {
                    color: AppTheme.onHighlight
                    opacity: arrow.down ? 0.16 : arrow.hovered ? 0.08 : 0
                }
                contentItem: MaterialIcon {
                    name: options.opened ? "arrow_drop_up" : "arrow_drop_down"
                    size: Metrics.icon2xl
                    color: split.live ? AppTheme.onHighlight : AppTheme.mutedInk
                }
                AppToolTip {
                    text: L10n.t("handOffMoreOptions")
                    visible: arrow.hovered
                    delay: 500
                }
            }
        }
    }

    // The overlay: a clear barrier over the window that closes it, and the alternative's pill.
    Popup {
        id: options
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: false
        focus: true
        closePolicy: Popup.CloseOnEscape
        background: Item {}

        // Where the split button sits in the window, taken when the overlay opens.
        property point anchorPoint
        onAboutToShow: anchorPoint = split.mapToItem(null, 0, 0)
        onWidthChanged: if (opened) anchorPoint = split.mapToItem(null, 0, 0)

        MouseArea {
            objectName: "tobbin-queue-options-barrier"
            anchors.fill: parent
            onClicked: options.close()
        }
        Rectangle {
            objectName: "tobbin-queue-option-shell"
            x: options.anchorPoint.x
            y: options.anchorPoint.y - 8 - height
            width: split.width
            height: split.height
            radius: 26
            color: AppTheme.cardBackground
            border.width: 2
            border.color: AppTheme.highlightMid

            Rectangle {
                // A soft shadow under the floating pill.
                z: -1
                anchors.fill: parent
                anchors.topMargin: 3
                anchors.bottomMargin: -3
                radius: parent.radius
                color: Qt.rgba(0, 0, 0, 0.12)
            }
            QueueActionButton {
                objectName: split.handOff.alternativeKey
                anchors.fill: parent
                anchors.margins: Metrics.space1
                iconName: split.handOff.alternativeIcon
                text: split.handOff.alternativeLabel
                enabled: split.live
                inkColor: AppTheme.ink
                iconColor: AppTheme.accent
                hoverColor: AppTheme.highlightSoft
                onClicked: {
                    const kind = split.handOff.alternativeKind
                    options.close()
                    split.handOff.runAction(kind)
                }
            }
        }
    }

    component QueueActionButton: AbstractButton {
        id: action
        property string iconName
        property color inkColor
        property color iconColor: inkColor
        property color hoverColor: AppTheme.onHighlight
        hoverEnabled: true
        Accessible.name: text
        background: Rectangle {
            radius: Metrics.radiusSheet
            color: action.hoverColor
            opacity: action.down ? 0.16 : action.hovered ? 0.08 : 0
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: Metrics.space4
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: action.iconName
                    size: Metrics.iconMd
                    color: action.iconColor
                }
                Text {
                    objectName: "tobbin-queue-action-label"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, action.availableWidth - 42))
                    text: action.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppTheme.labelLarge
                    color: action.inkColor
                }
            }
        }
    }
}
