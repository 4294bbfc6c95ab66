pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// The share preview: a bottom sheet at most 88 % of the window high with the live poster, the
// subtasks and completed switches, and Save Image / Share. A list is shared with its id; the daily
// report passes its todos and texts:
//
//   TodoSharePreviewSheet { id: share; todoController: ...; listsController: ... }
//   share.listId = id; share.open()                        // a list: its name, completed off
//   share.openWith({ todoIds: [...], title: ..., subtitle: ..., dateText: ..., source: "daily_report",
//                    includeSubtasks: true, includeCompleted: true, showCompletedChip: false })
FullscreenBottomSheet {
    id: sheet
    objectName: "sharePreviewSheet"

    required property TodoController todoController
    required property ListsController listsController
    property string listId
    property var todoIds: []
    property string title
    property string subtitle
    property string dateText
    property string source: "todo_list"
    property bool includeSubtasks: true
    property bool includeCompleted: false
    property bool showCompletedChip: true
    readonly property SharePreviewViewModel preview: vm

    function openWith(options: var) {
        for (const name in options)
            sheet[name] = options[name]
        open()
    }

    heightFraction: 0.88
    // The switches start from the opener's values at every opening.
    onAboutToShow: {
        vm.includeSubtasks = sheet.includeSubtasks
        vm.includeCompleted = sheet.includeCompleted
    }

    SharePreviewViewModel {
        id: vm
        todoController: sheet.todoController
        lists: sheet.listsController
        listId: sheet.listId
        todoIds: sheet.todoIds
        title: sheet.title
        subtitle: sheet.subtitle
        dateText: sheet.dateText
        source: sheet.source
        onMessage: text => snackBar.show(text)
    }

    Item {
        id: page
        objectName: "share-preview-page"
        parent: sheet.frame
        anchors.fill: parent
        anchors.topMargin: sheet.isPartial ? 20 : 0
        readonly property var insets: sheet.contentPadding(16)

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: page.insets.left
            anchors.rightMargin: page.insets.right
            anchors.topMargin: Metrics.space2
            anchors.bottomMargin: page.insets.bottom
            spacing: Metrics.space5

            Item {
                Layout.fillWidth: true
                implicitHeight: Metrics.controlXl
                AppIconButton {
                    objectName: "share-preview-close"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    iconColor: AppTheme.ink
                    toolTipText: L10n.t("sharePreviewClose")
                    onClicked: sheet.dismiss()
                }
                Text {
                    anchors.centerIn: parent
                    text: L10n.t("sharePreviewTitle")
                    textFormat: Text.PlainText
                    font: AppTheme.titleMedium
                    color: AppTheme.headingInk
                }
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: Metrics.space4
                ShareChip {
                    id: subtasksChip
                    objectName: "share-preview-include-subtasks"
                    text: L10n.t("sharePreviewIncludeSubtasks")
                    checked: vm.includeSubtasks
                    onToggled: vm.includeSubtasks = subtasksChip.checked
                }
                ShareChip {
                    id: completedChip
                    objectName: "share-preview-include-completed"
                    visible: sheet.showCompletedChip
                    text: L10n.t("sharePreviewIncludeCompleted")
                    checked: vm.includeCompleted
                    onToggled: vm.includeCompleted = completedChip.checked
                }
            }

            Flickable {
                id: scroller
                objectName: "share-preview-scroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentHeight: poster.height + 16
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                // The poster is 360 wide; a narrower window shows it scaled down.
                SharePosterView {
                    id: poster
                    objectName: "share-poster"
                    preview: vm
                    readonly property real fit: Math.min(1, scroller.width / implicitWidth)
                    x: (scroller.width - width) / 2
                    y: 8
                    width: implicitWidth * fit
                    height: implicitHeight * fit
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: 520
                Layout.alignment: Qt.AlignHCenter
                spacing: Metrics.space6
                AppOutlinedButton {
                    id: saveButton
                    objectName: "share-preview-save"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !vm.busy
                    text: L10n.t("sharePreviewSave")
                    contentItem: Item {
                        implicitWidth: 120
                        implicitHeight: 22
                        Row {
                            anchors.centerIn: parent
                            spacing: Metrics.space3
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "download"
                                size: Metrics.iconMd
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: saveButton.text
                                textFormat: Text.PlainText
                                font: AppTheme.labelLarge
                                color: AppTheme.accent
                            }
                        }
                    }
                    onClicked: vm.saveImage()
                }
                AppFilledButton {
                    id: shareButton
                    objectName: "share-preview-share"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !vm.busy
                    text: L10n.t("sharePreviewShare")
                    contentItem: Item {
                        implicitWidth: 120
                        implicitHeight: 22
                        Row {
                            visible: !vm.busy
                            anchors.centerIn: parent
                            spacing: Metrics.space3
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "share"
                                size: Metrics.iconMd
                                color: AppTheme.onHighlight
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: shareButton.text
                                textFormat: Text.PlainText
                                font: AppTheme.labelLarge
                                color: AppTheme.onHighlight
                            }
                        }
                        AppBusyIndicator {
                            objectName: "share-preview-busy"
                            anchors.centerIn: parent
                            visible: vm.busy
                            running: vm.busy
                            width: 22
                            height: 22
                            Material.accent: AppTheme.onHighlight
                        }
                    }
                    onClicked: {
                        const origin = shareButton.mapToGlobal(0, 0)
                        vm.share(origin.x, origin.y, shareButton.width, shareButton.height)
                    }
                }
            }
        }

        AppSnackBar {
            id: snackBar
            objectName: "share-preview-snackbar"
        }
    }

    // A switch of the preview: filled while on.
    component ShareChip: AbstractButton {
        id: chip
        checkable: true
        implicitHeight: 34
        leftPadding: Metrics.space6
        rightPadding: Metrics.space7
        hoverEnabled: true
        Accessible.name: text
        background: Rectangle {
            radius: height / 2
            color: chip.checked ? AppTheme.highlightSoft : chip.hovered ? Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.12) : "transparent"
            border.width: 1
            border.color: chip.checked ? AppTheme.accent : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.6)
        }
        contentItem: Row {
            spacing: Metrics.space3
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.checked
                name: "check"
                size: Metrics.iconSm
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.text
                textFormat: Text.PlainText
                font: AppTheme.labelLarge
                color: AppTheme.ink
            }
        }
    }
}
