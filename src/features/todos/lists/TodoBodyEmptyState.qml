import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// What a list page shows without todos, with a search that finds nothing, or on the global search
// before anything is typed. `kind`: "empty", "noMatch" or "globalHint" (with `hasPrivateLists`
// a second line says private lists are left out).
ColumnLayout {
    id: state
    property string kind: "empty"
    property bool hasPrivateLists: false
    spacing: Metrics.space4

    MaterialIcon {
        Layout.alignment: Qt.AlignHCenter
        visible: state.kind === "globalHint"
        name: "search"
        size: 40
        color: AppTheme.accentSoft
    }
    Label {
        objectName: "todo-empty-state-text"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeight: 1.5
        text: state.kind === "noMatch" ? L10n.t("searchNoMatch")
            : state.kind === "globalHint" ? L10n.t("searchGlobalHint")
            : L10n.pick("记下一件想做的事。", "Jot down something you want to do.")
        font: AppTheme.bodyLarge
        color: AppTheme.mutedInk
    }
    Label {
        objectName: "todo-empty-state-second"
        Layout.fillWidth: true
        visible: state.kind === "empty" || (state.kind === "globalHint" && state.hasPrivateLists)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeight: 1.5
        text: state.kind === "globalHint" ? L10n.t("searchGlobalHintPrivate")
            : L10n.pick("待办只用于安排与回顾，不会催促你完成。", "Todos are for planning and review, not for pushing you.")
        font: AppTheme.bodyMedium
        color: AppTheme.mutedInk
    }
}
