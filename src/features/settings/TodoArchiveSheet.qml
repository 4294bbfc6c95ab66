pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The cold archive's content, shown in a FullscreenBottomSheet 72 % high: the count line, the
// archived todos newest first (rows built as they scroll in), and the empty state. Needs archive
// (ColdArchiveController), lists (ListsController, for list names) and settings; restore and delete
// go out as signals to the page that opened it, which confirms the delete.
Item {
    id: sheet
    property ColdArchiveController archive
    property ListsController lists
    property SettingsController settings
    signal restoreRequested(string todoId)
    signal deleteRequested(string todoId)
    // The rows, for the sheet's page keys.
    readonly property ListView rowsView: list

    TodoArchiveSheetViewModel {
        id: vm
        archive: sheet.archive
        lists: sheet.lists
        settings: sheet.settings
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Metrics.space10
        anchors.rightMargin: Metrics.space10
        anchors.topMargin: Metrics.space4
        anchors.bottomMargin: Metrics.space6
        spacing: Metrics.space2

        Text {
            Layout.fillWidth: true
            text: L10n.t("archiveSheetTitle")
            textFormat: Text.PlainText
            font: AppTheme.titleLarge
            color: AppTheme.headingInk
        }
        Text {
            objectName: "archive-count"
            Layout.fillWidth: true
            Layout.bottomMargin: Metrics.space4
            text: vm.countText
            textFormat: Text.PlainText
            font: AppTheme.settingsHintFont
            color: AppTheme.mutedInk
        }
        Text {
            objectName: "archive-full-note"
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            visible: vm.fullNote !== ""
            text: vm.fullNote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.settingsHintFont
            color: AppTheme.warning
        }

        ListView {
            id: list
            objectName: "archive-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: vm.count > 0
            clip: true
            spacing: Metrics.space4
            reuseItems: true
            model: vm.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: ArchiveRow {
                width: list.width - 8
                onRestore: sheet.restoreRequested(todoId)
                onRemove: sheet.deleteRequested(todoId)
            }
        }

        ColumnLayout {
            objectName: "archive-empty"
            visible: vm.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Metrics.space4
            Item { Layout.fillHeight: true }
            MaterialIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "inventory_2"
                size: 48
                color: AppTheme.mutedInk
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("archiveSheetEmptyTitle")
                textFormat: Text.PlainText
                font: AppTheme.titleMedium
                color: AppTheme.ink
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: L10n.t("archiveSheetEmptyText")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.mutedInk
            }
            Item { Layout.fillHeight: true }
        }
    }

    component ArchiveRow: Rectangle {
        id: row
        required property var model
        required property string title
        required property string listName
        required property string archivedText
        required property string accessibleLabel

        readonly property string todoId: model.id
        signal restore
        signal remove

        objectName: "archive-row-" + todoId
        implicitHeight: rowLayout.implicitHeight + 20
        radius: Metrics.radiusXl
        color: AppTheme.cardColor
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
        Accessible.role: Accessible.ListItem
        Accessible.name: accessibleLabel

        RowLayout {
            id: rowLayout
            x: 12
            y: 10
            width: row.width - 16
            spacing: Metrics.space5

            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: "inventory_2"
                size: Metrics.iconXl
                color: AppTheme.accent
            }
            // A positioner, not a layout: the title's lines and the wrapped meta line each take
            // their laid-out height, so a row grows with them and never runs into the next.
            Column {
                Layout.fillWidth: true
                Layout.preferredWidth: 60
                spacing: Metrics.space2
                Text {
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: AppTheme.titleSmall
                    color: AppTheme.ink
                }
                Flow {
                    width: parent.width
                    spacing: Metrics.space6
                    ArchiveMeta { iconName: "folder"; text: row.listName }
                    ArchiveMeta { iconName: "schedule"; text: row.archivedText }
                }
            }
            AppIconButton {
                objectName: "archive-restore-" + row.todoId
                iconName: "unarchive"
                toolTipText: L10n.t("archiveSheetRestore")
                onClicked: row.restore()
            }
            AppIconButton {
                id: moreButton
                objectName: "archive-more-" + row.todoId
                iconName: "more_vert"
                iconColor: AppTheme.mutedInk
                toolTipText: L10n.t("archiveSheetMore")
                onClicked: {
                    const menu = rowMenu.createObject(moreButton, { y: moreButton.height }) as AppMenu
                    menu.closed.connect(menu.destroy)
                    menu.open()
                }

                // Made when asked for: a menu in every row the list builds and keeps for reuse cost
                // more memory than the rest of the sheet.
                Component {
                    id: rowMenu
                    AppMenu {
                        AppMenuItem {
                            objectName: "archive-delete-" + row.todoId
                            text: L10n.t("settingsDelete")
                            onTriggered: row.remove()
                        }
                    }
                }
            }
        }
    }

    component ArchiveMeta: Row {
        id: meta
        property string iconName
        property string text
        spacing: Metrics.space2
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: meta.iconName
            size: Metrics.iconXs
            color: AppTheme.mutedInk
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: meta.text
            textFormat: Text.PlainText
            font: AppTheme.bodySmall
            color: AppTheme.mutedInk
        }
    }
}
