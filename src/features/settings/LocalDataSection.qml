import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The settings page's local data card: backup export and import, and the cold archive's entry
// with its sheet. Needs settings, lists, coldArchive and services (the root's screen services); outcomes come
// out as `message` for the page's snack bar.
ColumnLayout {
    id: section
    property SettingsController settings
    property ListsController lists
    property ColdArchiveController coldArchive
    property ScreenServices services
    signal message(string text)

    spacing: Metrics.space5

    LocalDataViewModel {
        id: vm
        settings: section.settings
        coldArchive: section.coldArchive
        actions: section.services
        onSnackBarRequested: text => section.message(text)
        // Once the backup is read: what it will change, the app's language too when it differs.
        onImportConfirmRequested: text => {
            importConfirm.text = text
            importConfirm.open()
        }
    }

    Text {
        Layout.fillWidth: true
        text: L10n.t("localDataExportHint")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.settingsHintFont
        color: AppTheme.mutedInk
    }
    Flow {
        Layout.fillWidth: true
        spacing: Metrics.space5
        IconTextButton {
            objectName: "settings-export"
            iconName: "upload_file"
            text: L10n.t("localDataExport")
            enabled: !vm.busy
            onClicked: vm.exportData()
        }
        IconTextButton {
            objectName: "settings-import"
            iconName: "download"
            tonal: true
            text: L10n.t("localDataImport")
            enabled: !vm.busy
            onClicked: vm.importData()
        }
    }
    Text {
        Layout.fillWidth: true
        text: vm.importHint
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.settingsHintFont
        color: AppTheme.mutedInk
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
    }
    SettingsListTile {
        objectName: "settings-archived-entry"
        iconName: "inventory_2"
        title: L10n.t("localDataArchiveTitle")
        subtitle: vm.archiveSubtitle
        onClicked: archiveSheet.open()
        MaterialIcon { name: "chevron_right"; color: AppTheme.mutedInk }
    }

    ConfirmDialog {
        id: importConfirm
        objectName: "settings-import-dialog"
        title: L10n.t("localDataImportConfirmTitle")
        confirmText: L10n.t("localDataImportConfirm")
        confirmObjectName: "settings-import-confirm"
        onAnswered: yes => vm.answerImport(yes)
    }
    ConfirmDialog {
        id: archiveDeleteConfirm
        property string todoId
        objectName: "archive-delete-dialog"
        title: L10n.t("archiveDeleteTitle")
        text: L10n.t("archiveDeleteText")
        confirmText: L10n.t("settingsDelete")
        confirmObjectName: "archive-delete-confirm"
        onAnswered: yes => {
            if (yes)
                vm.deleteArchived(todoId)
        }
    }
    FullscreenBottomSheet {
        id: archiveSheet
        objectName: "archive-sheet"
        heightFraction: 0.72
        scrollView: content ? content.rowsView : null
        // The sheet's loader builds this outside the section's context, so the component cannot be
        // bound; it reads the section's ids through the context chain.
        // qmllint disable unqualified
        sheetContent: Component {
            TodoArchiveSheet {
                archive: section.coldArchive
                lists: section.lists
                settings: section.settings
                onRestoreRequested: todoId => vm.restoreArchived(todoId)
                onDeleteRequested: todoId => {
                    archiveDeleteConfirm.todoId = todoId
                    archiveDeleteConfirm.open()
                }
            }
        }
        // qmllint enable unqualified
    }
}
