import QtQuick
import Quillmere.Ui

// The alarm after a todo card's title. Its own file because the card loads it by URL, only for a
// todo with a reminder.
MaterialIcon {
    property TodoCard card

    name: "alarm"
    size: card ? Math.round(Metrics.iconXs * card.iconScale) : Metrics.iconXs
    color: card ? card.metaInk : AppTheme.mutedInk
    Accessible.ignored: false
    Accessible.name: L10n.t("cardReminderSet")
}
