import QtQuick
import Quillmere.Ui

// The "new" tab of a todo card, with the timer that takes it away when the todo stops being new.
// Its own file because the card loads it by URL only while it shows: most cards carry no tab.
Rectangle {
    id: badge
    property TodoCard card

    objectName: "todo-new-badge"
    width: newText.implicitWidth + 14
    height: newText.implicitHeight + 6
    radius: 6
    color: AppTheme.highlight
    Accessible.role: Accessible.StaticText
    Accessible.name: L10n.t("cardNewUpdate")
    Text {
        id: newText
        anchors.centerIn: parent
        text: "new"
        color: AppTheme.onHighlight
        font.pixelSize: 9
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.4
    }
    Timer {
        interval: Math.max(1, badge.card ? badge.card.newBadgeRemainingMs : 0)
        running: badge.card !== null && badge.card.newBadgeRemainingMs > 0
        onTriggered: badge.card.badgeExpired = true
    }
}
