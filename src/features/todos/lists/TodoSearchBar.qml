import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Quillmere.Ui

// The app bar of a list page while it searches: on an in-page search a back arrow that closes the
// search ("list-search-back") and a button that empties the field but keeps the search open
// ("list-search-clear"); the field itself ("list-search-field") takes the focus when it shows.
RowLayout {
    id: bar
    property bool global: false
    property alias text: field.text
    signal exitRequested
    spacing: Metrics.space2

    function focusField() {
        field.forceActiveFocus()
    }
    // A hidden bar keeps no focus, so the next key goes to its page.
    function releaseFocus() {
        field.focus = false
    }

    AppIconButton {
        objectName: "list-search-back"
        visible: !bar.global
        iconName: "arrow_back"
        toolTipText: L10n.t("searchExit")
        onClicked: bar.exitRequested()
    }
    TextField {
        id: field
        objectName: "list-search-field"
        Layout.fillWidth: true
        placeholderText: L10n.t(bar.global ? "searchHintGlobal" : "searchHintList")
        placeholderTextColor: AppTheme.mutedInk
        color: AppTheme.ink
        font: AppTheme.font(16, Font.Normal)
        selectByMouse: true
        leftPadding: 0
        rightPadding: 0
        topPadding: 0
        bottomPadding: 0
        background: Item {}
        Material.accent: AppTheme.accent
        inputMethodHints: Qt.ImhNoPredictiveText
        Component.onCompleted: forceActiveFocus()
        Keys.onEscapePressed: event => {
            if (bar.global) {
                event.accepted = false
                return
            }
            bar.exitRequested()
        }
    }
    AppIconButton {
        objectName: "list-search-clear"
        visible: !bar.global
        iconName: "close"
        toolTipText: L10n.t("searchClear")
        onClicked: {
            field.clear()
            field.forceActiveFocus()
        }
    }
}
