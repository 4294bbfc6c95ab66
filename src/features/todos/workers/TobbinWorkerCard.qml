pragma ComponentBehavior: Bound
import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// One worker on the worker settings page: status dot, name, tags, status text, the self-check
// entry, Start, the status check (or its spinner) and the menu. Everything it shows comes from
// the card model's row; it only forwards what the user asks for.
Rectangle {
    id: card
    required property string workerId
    required property string name
    required property string tags
    required property string statusText
    required property string dotTone
    required property bool checking
    required property bool launching
    required property int openCheckCount
    required property string checksText
    required property bool canCheckStatus
    required property bool showsStart
    required property bool showsStatusButton
    required property var menuEntries

    signal editRequested
    signal checksRequested
    signal launchRequested
    signal statusCheckRequested
    signal menuChosen(string key)

    objectName: "tobbin-worker-card-" + workerId
    implicitHeight: row.implicitHeight + 24
    radius: Metrics.radiusLg
    color: AppTheme.cardColor
    border.width: 1
    border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)

    // On a narrow window Start moves under the texts, which keep room to be read.
    readonly property bool narrow: width < 460
    readonly property color toneColor: dotTone === "accent" ? AppTheme.accent
                                     : dotTone === "warning" ? AppTheme.warning : AppTheme.mutedInk

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.editRequested()
    }

    RowLayout {
        id: row
        x: 14
        y: 12
        width: card.width - 24
        spacing: Metrics.space6

        Rectangle {
            objectName: "tobbin-worker-dot"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: Metrics.space3
            width: 10
            height: 10
            radius: 5
            color: card.toneColor
        }
        // A positioner, not a layout: each text takes the height of its wrapped lines as they are
        // laid out, so a line that wraps on a narrow card or at a large text scale pushes the
        // next one down instead of running into it.
        Column {
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            Layout.preferredWidth: 60
            Layout.alignment: Qt.AlignTop
            spacing: Metrics.space1
            Text {
                width: parent.width
                text: card.name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsCardTitleFont
                color: AppTheme.ink
            }
            Text {
                objectName: "tobbin-worker-tags"
                width: parent.width
                text: card.tags
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.mutedInk
            }
            Text {
                objectName: "tobbin-worker-status-text"
                width: parent.width
                text: card.statusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: card.toneColor
            }
            Text {
                objectName: "tobbin-worker-checks-entry"
                width: Math.min(implicitWidth, parent.width)
                text: card.checksText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: { const f = Fonts.fixed(AppTheme.settingsHintFont.pixelSize, Font.DemiBold); f.underline = true; return f }
                color: card.openCheckCount > 0 ? AppTheme.warning : AppTheme.accent
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.checksRequested()
                }
            }
            Item {
                visible: card.showsStart && card.narrow
                width: parent.width
                height: narrowLaunch.implicitHeight + Metrics.space3
                TobbinLaunchButton {
                    id: narrowLaunch
                    y: Metrics.space3
                    busy: card.launching
                    onLaunchRequested: card.launchRequested()
                }
            }
        }
        TobbinLaunchButton {
            visible: card.showsStart && !card.narrow
            busy: card.launching
            onLaunchRequested: card.launchRequested()
        }
        Item {
            visible: card.showsStatusButton
            implicitWidth: Metrics.controlLg
            implicitHeight: Metrics.controlLg
            AppIconButton {
                objectName: "tobbin-worker-refresh"
                anchors.fill: parent
                visible: !card.checking
                iconName: "refresh"
                iconSize: Metrics.iconXl
                toolTipText: L10n.t("tobbinWorkerStatusTooltip")
                onClicked: card.statusCheckRequested()
            }
            AppBusyIndicator {
                objectName: "tobbin-worker-checking"
                anchors.centerIn: parent
                visible: card.checking
                running: card.checking
                width: 16
                height: 16
                padding: 0
                Material.accent: AppTheme.accent
            }
        }
        AppIconButton {
            objectName: "tobbin-worker-menu"
            iconName: "more_vert"
            iconSize: Metrics.iconXl
            iconColor: AppTheme.mutedInk
            toolTipText: L10n.t("tobbinWorkerMenuTooltip")
            onClicked: menu.popup()

            AppMenu {
                id: menu
                Instantiator {
                    model: card.menuEntries
                    delegate: AppMenuItem {
                        required property var modelData
                        objectName: "tobbin-worker-menu-" + modelData.key
                        text: modelData.text
                        enabled: modelData.enabled
                        onTriggered: card.menuChosen(modelData.key)
                    }
                    onObjectAdded: (index, object) => menu.insertItem(index, object as MenuItem)
                    onObjectRemoved: (index, object) => menu.removeItem(object as MenuItem)
                }
            }
        }
    }
}
