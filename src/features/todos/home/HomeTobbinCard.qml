import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The supervisor's card on the home page: title, the task in hand or an idle line, and three
// counts; refresh runs a status check, the gear opens the worker settings. Everything on the card
// is drawn in onHighlight, the colour made to read on the highlight in every palette.
Rectangle {
    id: card
    required property HomePageViewModel vm
    property bool selected: false
    signal tapped
    signal settingsRequested
    signal refreshRequested

    // One of the three counts, shrunk to its third of the row when it is wider.
    component TobbinCount: Item {
        id: countItem
        property string icon
        property string label
        property int count
        property string key
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: countRow.implicitHeight
        Row {
            id: countRow
            objectName: "home-tobbin-count-" + countItem.key
            spacing: Metrics.space2
            scale: Math.min(1, countItem.width / Math.max(1, implicitWidth))
            transformOrigin: Item.Left
            MaterialIcon {
                name: countItem.icon
                size: Math.round(Metrics.iconMd * Metrics.iconScale)
                color: AppTheme.onHighlight
            }
            Text {
                text: countItem.label
                font: AppTheme.bodySmall
                color: AppTheme.onHighlight
            }
            Text {
                objectName: "home-tobbin-count-value"
                text: String(countItem.count)
                font: AppTheme.font(14, Font.DemiBold)
                color: AppTheme.onHighlight
            }
        }
    }

    objectName: "home-tobbin-list"
    radius: 20
    color: AppTheme.highlight
    border.width: selected ? 2 : 0
    border.color: AppTheme.accent
    implicitHeight: column.implicitHeight + 32
    // Not clipped: everything in it stays inside (the texts wrap or shrink, and the card is never
    // shorter than the fox), and a clip would draw it with scissored pipelines of its own.

    Image {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 96
        height: 96
        source: "qrc:/Quillmere/assets/images/fox.png"
        // Read with the first frame, not after it: the program a software renderer compiles for its
        // first image (about 10 ms) then falls into that frame instead of one the list's page is
        // built under, where the UI thread waited for it.
        fillMode: Image.PreserveAspectFit
        opacity: 0.14
        Accessible.ignored: true
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Metrics.space8
        spacing: Metrics.space3
        Text {
            objectName: "home-tobbin-title"
            Layout.fillWidth: true
            Layout.rightMargin: 84
            text: card.vm.tobbinCardTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.titleMedium
            color: AppTheme.onHighlight
        }
        Text {
            objectName: "home-tobbin-subtitle"
            Layout.fillWidth: true
            text: card.vm.tobbinCardSubtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: card.vm.subtitleExpanded ? 10 : 2
            elide: Text.ElideRight
            font: AppTheme.bodyMedium
            color: AppTheme.onHighlight
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Metrics.space3
            spacing: Metrics.space4
            TobbinCount {
                icon: "fact_check"
                label: L10n.t("homeToReview")
                count: card.vm.reviewCount
                key: "review"
            }
            TobbinCount {
                icon: "hourglass_top"
                label: L10n.t("homeQueued")
                count: card.vm.queuedCount
                key: "queued"
            }
            TobbinCount {
                icon: "pending_actions"
                label: L10n.t("homeToPlan")
                count: card.vm.toPlanCount
                key: "plan"
            }
        }
    }
    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Metrics.space3
        Item {
            width: Metrics.controlLg
            height: Metrics.controlLg
            HomeMenuButton {
                objectName: "home-tobbin-refresh"
                hoverBuilds: true
                anchors.fill: parent
                visible: !card.vm.checkingStatus
                iconName: "refresh"
                iconColor: AppTheme.onHighlight
                toolTipText: L10n.tWith("homeRefreshStatus", { name: card.vm.tobbinName })
                onClicked: card.refreshRequested()
            }
            // Built only while a check runs.
            Loader {
                anchors.centerIn: parent
                active: card.vm.checkingStatus
                sourceComponent: AppBusyIndicator {
                    width: 24
                    height: 24
                    running: true
                }
            }
        }
        HomeMenuButton {
            objectName: "home-tobbin-settings"
            hoverBuilds: true
            width: Metrics.controlLg
            height: Metrics.controlLg
            iconName: "settings"
            iconColor: AppTheme.onHighlight
            toolTipText: L10n.tWith("homeTobbinSettingsTooltip", { name: card.vm.tobbinName })
            onClicked: card.settingsRequested()
        }
    }
}
