import QtQuick
import Quillmere.Ui

// Confirms deleting a list: one dialog, and a second one while the list still has todos.
// ask(name, count) ends in decided(true) only when every dialog shown was confirmed.
Item {
    id: confirmation
    signal decided(bool yes)

    function ask(name, count) {
        texts.name = name
        texts.count = count
        first.open()
    }

    ListDeleteConfirmationTexts {
        id: texts
    }
    ConfirmDialog {
        id: first
        objectName: "list-delete-dialog"
        title: L10n.t("listDeleteTitle")
        text: texts.firstText
        confirmText: L10n.t("settingsDelete")
        confirmObjectName: "list-delete-confirm"
        onAnswered: yes => {
            if (yes && texts.needsSecond)
                second.open()
            else
                confirmation.decided(yes)
        }
    }
    ConfirmDialog {
        id: second
        objectName: "list-delete-second-dialog"
        title: L10n.t("listDeleteSecondTitle")
        text: texts.secondText
        confirmText: L10n.t("listDeleteAnyway")
        confirmObjectName: "list-delete-anyway"
        onAnswered: yes => confirmation.decided(yes)
    }
}
