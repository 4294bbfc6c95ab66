import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The detail sheet of one mail: a centred card on a wide window, the whole window on a narrow one.
// It shows the page model's detail mail; the mail's own title and body are outside text, shown as
// plain text.
FullscreenBottomSheet {
    id: sheet
    required property MailboxPageModel pageModel

    objectName: "mailbox-detail-sheet"
    cardOnWideScreen: true

    // The sheet's loader makes the content in its own context, so the component cannot be bound;
    // it reaches the sheet by id from here.
    // qmllint disable unqualified
    sheetContent: Component {
        Rectangle {
            id: body
            readonly property var padding: sheet.contentPadding(16)
            // A card is at most 80 % of the window's height; a narrow window shows the sheet whole.
            implicitHeight: Math.min(column.implicitHeight + padding.top + padding.bottom, sheet.height * 0.8)
            // The frame clips square: the card's corners are drawn here.
            radius: sheet.isCard ? SystemUi.cardRadius : 0
            color: AppTheme.cardBackground

            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.leftMargin: body.padding.left
                anchors.rightMargin: body.padding.right
                anchors.topMargin: body.padding.top
                anchors.bottomMargin: body.padding.bottom
                spacing: Metrics.space6

                Item {
                    Layout.fillWidth: true
                    implicitHeight: sheet.isCard ? 4 : closeButton.implicitHeight
                    Rectangle {
                        visible: sheet.isCard
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Metrics.controlMd
                        height: 4
                        radius: 2
                        color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.8)
                    }
                    // A window too narrow for the card has nothing beside the sheet to tap.
                    AppIconButton {
                        id: closeButton
                        objectName: "mailbox-detail-close"
                        visible: !sheet.isCard
                        anchors.right: parent.right
                        anchors.rightMargin: -8
                        iconName: "close"
                        iconColor: AppTheme.ink
                        toolTipText: L10n.t("mailboxDetailClose")
                        onClicked: sheet.dismiss()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Metrics.space3
                    MaterialIcon {
                        name: sheet.pageModel.detailCategoryIcon
                        size: Metrics.iconMd
                        color: AppTheme.accent
                    }
                    Label {
                        objectName: "mailbox-detail-category"
                        Layout.fillWidth: true
                        text: sheet.pageModel.detailCategoryLabel
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: AppTheme.mutedInk
                    }
                    Label {
                        objectName: "mailbox-detail-time"
                        text: sheet.pageModel.detailTime
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: AppTheme.mutedInk
                    }
                }
                Label {
                    objectName: "mailbox-detail-title"
                    Layout.fillWidth: true
                    text: sheet.pageModel.detailTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Fonts.fixed(16, Font.Bold)
                    color: AppTheme.ink
                }
                ScrollView {
                    id: scroller
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: bodyText.implicitHeight
                    contentWidth: availableWidth
                    clip: true

                    TextEdit {
                        id: bodyText
                        objectName: "mailbox-detail-body"
                        width: scroller.availableWidth
                        text: sheet.pageModel.detailBody
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font: Fonts.fixed(14)
                        color: AppTheme.ink
                        selectionColor: AppTheme.highlightSoft
                        selectedTextColor: AppTheme.ink
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    DetailButton {
                        objectName: "mailbox-detail-toggle-read"
                        iconName: sheet.pageModel.detailRead ? "mark_email_unread" : "mark_email_read"
                        text: sheet.pageModel.detailRead ? L10n.t("mailboxMarkUnread") : L10n.t("mailboxMarkRead")
                        onClicked: {
                            sheet.close()
                            sheet.pageModel.toggleDetailRead()
                        }
                    }
                    Item { Layout.fillWidth: true }
                    DetailButton {
                        objectName: "mailbox-detail-delete"
                        iconName: "delete_outline"
                        text: L10n.t("mailboxDelete")
                        onClicked: {
                            sheet.close()
                            sheet.pageModel.deleteDetail()
                        }
                    }
                }
            }
        }
    }

    // qmllint enable unqualified

    component DetailButton: AppTextButton {
        id: button
        property string iconName
        contentItem: Row {
            spacing: Metrics.space3
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: Metrics.iconMd
                color: AppTheme.accent
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: AppTheme.accent
            }
        }
    }
}
