import QtQuick
import QtQuick.Layouts
import Quillmere.Ui

// The bottom sheet with the mood avatar picker, titled "Mood". Each opening folds or unfolds the
// picker from the stored avatar; a choice leaves the sheet open. Needs: settings.
FullscreenBottomSheet {
    id: sheet
    objectName: "mood-avatar-sheet"
    property SettingsController settings

    heightFraction: 0.4
    sheetContent: Component {
        Item {
            id: body
            property SettingsController settings
            readonly property alias picker: picker
            ColumnLayout {
                x: 16
                y: 8
                width: body.width - 32
                spacing: Metrics.space6
                Text {
                    text: L10n.t("moodTitle")
                    textFormat: Text.PlainText
                    font: AppTheme.titleMedium
                    color: AppTheme.ink
                }
                MoodAvatarPicker {
                    id: picker
                    objectName: "mood-avatar-picker"
                    Layout.fillWidth: true
                    settings: body.settings
                }
            }
        }
    }
    // The content lives in the sheet's own context: it gets the controller through this.
    Binding {
        target: sheet.content
        property: "settings"
        value: sheet.settings
        when: sheet.content !== null
    }
    onAboutToShow: {
        if (sheet.content)
            sheet.content.picker.model.refold()
    }
}
