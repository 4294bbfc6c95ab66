import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Renames the supervisor: one field of at most 12 characters; blank restores the default name.
// Needs `page` (the page's TobbinSettingsPageViewModel), which stores the name and answers its
// refusal.
AppDialog {
    id: dialog
    acceptButton: saveButton
    firstField: field
    objectName: "tobbin-name-dialog"
    required property TobbinSettingsPageViewModel page
    property string errorText: ""

    function openDialog() {
        field.text = page.storedTobbinName
        errorText = ""
        open()
        field.forceActiveFocus()
    }
    function submit() {
        errorText = page.renameTobbin(field.text)
        if (errorText === "")
            close()
    }

    width: Math.min(360 + leftPadding + rightPadding, (parent ? parent.width : 400) - 24)
    title: page.renameTitle

    ColumnLayout {
        anchors.fill: parent
        spacing: Metrics.space2
        Text {
            text: L10n.t("tobbinRenameLabel")
            textFormat: Text.PlainText
            font: AppTheme.bodySmall
            color: AppTheme.mutedInk
        }
        TextField {
            id: field
            objectName: "tobbin-name-field"
            Layout.fillWidth: true
            placeholderText: dialog.page.defaultTobbinName
            selectByMouse: true
            onAccepted: dialog.submit()
            // The limit counts characters as the user sees them; input past it is dropped.
            onTextChanged: {
                const clamped = dialog.page.clampedTobbinName(field.text)
                if (clamped !== field.text)
                    field.text = clamped
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: dialog.page.renameHint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.mutedInk
            }
            Text {
                objectName: "tobbin-name-counter"
                Layout.alignment: Qt.AlignTop
                text: dialog.page.tobbinNameLength(field.text) + "/" + dialog.page.tobbinNameMaxLength
                textFormat: Text.PlainText
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
        }
        Text {
            objectName: "tobbin-name-error"
            Layout.fillWidth: true
            visible: dialog.errorText !== ""
            text: dialog.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.bodyMedium
            color: AppTheme.errorColor
        }
    }
    footer: DialogButtonBox {
        AppTextButton {
            objectName: "tobbin-name-cancel"
            text: L10n.t("tobbinEditorCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: saveButton
            objectName: "tobbin-name-save"
            text: L10n.t("tobbinEditorSave")
            onClicked: dialog.submit()
        }
    }
}
