import QtQuick
import Quillmere.Ui

// The lock after a private list's name on its tile or card. Its own file because they load it by
// URL, only for a private list.
MaterialIcon {
    name: "lock"
    color: AppTheme.mutedInk
    Accessible.ignored: false
    Accessible.name: L10n.t("homePrivateList")
}
