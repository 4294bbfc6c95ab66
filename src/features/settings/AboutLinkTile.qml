import QtQuick
import Quillmere.Ui

// A link row of the about and help pages: icon, title, optional subtitle and a chevron.
SettingsListTile {
    id: tile
    MaterialIcon {
        name: "chevron_right"
        size: Metrics.iconXl
        color: AppTheme.mutedInk
    }
}
