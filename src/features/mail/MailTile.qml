import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// One mail of the mailbox list. Texts come from the page model; the mail's own title and body are
// outside text and shown as plain text.
ItemDelegate {
    id: tile
    required property string id
    required property bool read
    required property int index
    required property MailboxPageModel pageModel

    readonly property bool selected: pageModel.revision >= 0 && pageModel.isSelected(id)

    objectName: "mailbox-tile-" + id
    // On the Tab path (a delegate is not by default): Space or Enter opens the mail.
    focusPolicy: Qt.StrongFocus
    padding: 0
    hoverEnabled: true
    onClicked: pageModel.openMail(id)
    onPressAndHold: pageModel.enterSelection(id)

    background: Rectangle {
        color: tile.read ? "transparent"
                         : Qt.rgba(AppTheme.highlightSoft.r, AppTheme.highlightSoft.g, AppTheme.highlightSoft.b, 0.35)
        Behavior on color { ColorAnimation { duration: 200 } }
        Rectangle {
            visible: tile.index > 0
            width: parent.width
            height: 1
            color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.5)
        }
    }

    // The menu needs its id inside the deferred content item: fine for one row.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        spacing: Metrics.space6

        Item {
            Layout.leftMargin: Metrics.space8
            Layout.topMargin: Metrics.space6
            Layout.bottomMargin: Metrics.space6
            Layout.alignment: Qt.AlignTop
            implicitWidth: 30
            implicitHeight: 30

            CheckBox {
                objectName: "mailbox-select-" + tile.id
                visible: tile.pageModel.selectionMode
                anchors.centerIn: parent
                padding: 0
                checked: tile.selected
                Material.accent: AppTheme.accent
                onToggled: tile.pageModel.openMail(tile.id)
            }
            Rectangle {
                visible: !tile.pageModel.selectionMode
                anchors.fill: parent
                radius: 15
                color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: tile.pageModel.revision >= 0 ? tile.pageModel.categoryIconOf(tile.id) : ""
                    size: 17
                    color: AppTheme.accent
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: Metrics.space6
            Layout.bottomMargin: Metrics.space6
            Layout.rightMargin: tile.pageModel.selectionMode ? 16 : 0
            spacing: Metrics.space2

            RowLayout {
                Layout.fillWidth: true
                spacing: Metrics.space3
                Rectangle {
                    visible: !tile.read
                    width: 6
                    height: 6
                    radius: 3
                    color: AppTheme.accent
                }
                Label {
                    objectName: "mailbox-tile-title"
                    Layout.fillWidth: true
                    text: tile.pageModel.revision >= 0 ? tile.pageModel.titleOf(tile.id) : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 14
                    font.weight: tile.read ? Font.DemiBold : Font.Bold
                    color: AppTheme.ink
                }
                Label {
                    Layout.leftMargin: Metrics.space1
                    text: tile.pageModel.revision >= 0 ? tile.pageModel.timeOf(tile.id) : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: AppTheme.mutedInk
                }
            }
            Label {
                objectName: "mailbox-tile-body"
                Layout.fillWidth: true
                visible: text !== ""
                text: tile.pageModel.revision >= 0 ? tile.pageModel.bodyOf(tile.id) : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeight: 1.45
                font.pixelSize: 13
                color: AppTheme.mutedInk
            }
        }
        AppIconButton {
            objectName: "mailbox-actions-" + tile.id
            visible: !tile.pageModel.selectionMode
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: Metrics.space2
            Layout.rightMargin: Metrics.space2
            iconName: "more_vert"
            iconColor: AppTheme.mutedInk
            iconSize: Metrics.iconLg
            toolTipText: L10n.t("mailboxTileMenu")
            onClicked: menu.popup()

            AppMenu {
                id: menu
                AppMenuItem {
                    objectName: "mailbox-action-toggle-read"
                    text: tile.read ? L10n.t("mailboxMarkUnread") : L10n.t("mailboxMarkRead")
                    onTriggered: tile.pageModel.toggleRead(tile.id)
                }
                AppMenuItem {
                    objectName: "mailbox-action-delete"
                    text: L10n.t("mailboxDelete")
                    onTriggered: tile.pageModel.deleteMail(tile.id)
                }
            }
        }
    }
}
