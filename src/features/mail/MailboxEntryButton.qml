import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// The mail icon with the unread badge in the home drawer's header.
//
// Needs: `mailbox` (MailboxController). Its host opens the mailbox page on `clicked`.
ToolButton {
    id: button
    property alias mailbox: entry.mailbox

    objectName: "home-mailbox-entry"
    implicitWidth: Metrics.controlXl
    implicitHeight: Metrics.controlXl
    Accessible.role: Accessible.Button
    Accessible.name: entry.accessibleLabel

    MailboxEntryModel { id: entry }

    background: Rectangle {
        radius: width / 2
        color: button.hovered ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.1) : "transparent"
    }
    // The badge sits by the icon, so both need ids inside the deferred content item.
    contentItem: Item { // qmllint disable deferred-property-id
        MaterialIcon {
            id: icon
            anchors.centerIn: parent
            name: "mail_outline"
            size: Metrics.iconXl
            color: AppTheme.accent
        }
        Rectangle {
            objectName: "home-mailbox-badge"
            visible: entry.showBadge
            // Its right edge 5 beyond the icon's box, its top 6 above it.
            x: icon.x + icon.width + 5 - width
            y: icon.y - 6
            height: 16
            width: Math.max(16, badgeText.implicitWidth + 8)
            radius: Metrics.radiusSm
            color: "#D93B30"
            border.width: 1.2
            border.color: AppTheme.sheetBackground
            Label {
                id: badgeText
                anchors.centerIn: parent
                text: entry.badgeText
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.bold: true
                lineHeight: 1.1
                color: "white"
            }
        }
    }

    HoverToolTip {
        owner: button
        shown: button.hovered
        text: L10n.t("mailboxEntryLabel")
    }
}
