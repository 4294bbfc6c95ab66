import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Types

// The detail sheet of one mail. A plain bottom-anchored popup until the root's full-screen sheet
// component is available.
Popup {
    id: sheet
    required property MailboxPageModel pageModel

    objectName: "mailbox-detail-sheet"
    parent: Overlay.overlay
    modal: true
    width: Math.min(parent ? parent.width : 400, 720)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    height: Math.min(implicitHeight, parent ? parent.height * 0.8 : 600)
    padding: 20
    topPadding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: AppTheme.cardBackground
        radius: 20
        Rectangle {
            width: parent.width
            height: 20
            anchors.bottom: parent.bottom
            color: AppTheme.cardBackground
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 36
            height: 4
            radius: 2
            color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.8)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            MaterialIcon {
                name: sheet.pageModel.detailCategoryIcon
                size: 18
                color: AppTheme.accent
            }
            Label {
                Layout.fillWidth: true
                text: sheet.pageModel.detailCategoryLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: AppTheme.mutedInk
            }
            Label {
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
            font.pixelSize: 16
            font.bold: true
            color: AppTheme.ink
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: Math.min(bodyText.implicitHeight, 400)
            contentWidth: availableWidth

            TextEdit {
                id: bodyText
                objectName: "mailbox-detail-body"
                width: parent.width
                text: sheet.pageModel.detailBody
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 13.5
                color: AppTheme.ink
                selectionColor: AppTheme.highlightSoft
                selectedTextColor: AppTheme.ink
            }
        }
        RowLayout {
            Layout.fillWidth: true
            AppTextButton {
                objectName: "mailbox-detail-toggle-read"
                text: sheet.pageModel.detailRead ? L10n.t("mailboxMarkUnread") : L10n.t("mailboxMarkRead")
                onClicked: {
                    sheet.close()
                    sheet.pageModel.toggleDetailRead()
                }
            }
            Item { Layout.fillWidth: true }
            AppTextButton {
                objectName: "mailbox-detail-delete"
                text: L10n.t("mailboxDelete")
                onClicked: {
                    sheet.close()
                    sheet.pageModel.deleteDetail()
                }
            }
        }
    }
}
