pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The editor's steps: one row per step, the draft row that adds steps, and the count line.
ColumnLayout {
    id: section
    required property TodoEditorViewModel editor
    spacing: Metrics.space1

    Connections {
        target: section.editor
        function onDraftFocusRequested() { draftField.forceActiveFocus() }
    }

    Repeater {
        model: section.editor.subtasks
        delegate: RowLayout {
            id: rowItem
            required property int index
            required property EditableSubtask row
            required property string subtaskId
            objectName: "todo-subtask-row-" + subtaskId
            Layout.fillWidth: true
            spacing: Metrics.space2

            Connections {
                target: rowItem.row
                function onFocusRequested() { stepField.forceActiveFocus() }
            }

            AppIconButton {
                objectName: "todo-subtask-toggle-" + rowItem.subtaskId
                iconName: rowItem.row.completed ? "check_circle" : "radio_button_unchecked"
                iconSize: Metrics.iconXl
                iconColor: rowItem.row.completed ? AppTheme.readableOn(AppTheme.highlight, AppTheme.sheetBackground, 3)
                                                  : AppTheme.mutedInk
                toolTipText: rowItem.row.completed ? L10n.t("editorUndoComplete") : L10n.t("editorMarkComplete")
                onClicked: section.editor.toggleSubtask(rowItem.index)
            }
            TextField {
                id: stepField
                objectName: "todo-subtask-field-" + rowItem.subtaskId
                Layout.fillWidth: true
                text: rowItem.row.title
                placeholderText: L10n.t("editorStepHint")
                placeholderTextColor: AppTheme.mutedInk
                font: { const f = Fonts.fixed(AppTheme.bodyLarge.pixelSize); f.strikeout = rowItem.row.completed; return f }
                color: rowItem.row.completed ? AppTheme.mutedInk : AppTheme.ink
                background: null
                // A stored step over the limit shows whole; only typed or pasted text is cut.
                onTextEdited: {
                    const cut = section.editor.stepOverflow(rowItem.row.title, text, cursorPosition)
                    if (cut > 0)
                        remove(cursorPosition - cut, cursorPosition)
                    rowItem.row.title = text
                }
                onAccepted: {
                    if (text.trim() !== "")
                        draftField.forceActiveFocus()
                }
            }
            AppIconButton {
                id: menuButton
                objectName: "todo-subtask-menu-" + rowItem.subtaskId
                iconName: "more_vert"
                iconSize: Metrics.iconLg
                iconColor: AppTheme.mutedInk
                toolTipText: L10n.t("editorMore")
                onClicked: {
                    menuEntries.model = section.editor.subtaskMenuActions(rowItem.index)
                    menu.popup(menuButton, 0, menuButton.height)
                }
            }
            AppMenu {
                id: menu
                Instantiator {
                    id: menuEntries
                    model: []
                    delegate: AppMenuItem {
                        required property string modelData
                        readonly property var keys: ({ moveUp: "todo-subtask-move-up", moveDown: "todo-subtask-move-down",
                                                       promote: "todo-subtask-promote", delete: "todo-subtask-delete" })
                        readonly property var labels: ({ moveUp: "editorMoveUp", moveDown: "editorMoveDown",
                                                         promote: "editorPromote", delete: "editorDelete" })
                        objectName: keys[modelData]
                        text: L10n.t(labels[modelData])
                        onTriggered: section.editor.runSubtaskAction(rowItem.index, modelData)
                    }
                    onObjectAdded: (index, object) => menu.insertItem(index, object as MenuItem)
                    onObjectRemoved: (index, object) => menu.removeItem(object as MenuItem)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: Metrics.space2
        AppIconButton {
            objectName: "todo-subtask-add"
            iconName: "add"
            iconSize: Metrics.iconXl
            toolTipText: L10n.t("editorSubtaskAdd")
            // Off the Tab path: Enter in the draft field adds the step, and Tab from the title
            // lands in a field.
            focusPolicy: Qt.NoFocus
            onClicked: section.editor.addSubtaskFromDraft(true, true)
        }
        TextField {
            id: draftField
            objectName: "todo-subtask-draft-field"
            Layout.fillWidth: true
            text: section.editor.subtaskDraft
            placeholderText: L10n.t("editorSubtaskAdd")
            placeholderTextColor: AppTheme.mutedInk
            font: AppTheme.bodyLarge
            color: AppTheme.ink
            background: null
            onTextEdited: {
                const cut = section.editor.stepOverflow(section.editor.subtaskDraft, text, cursorPosition)
                if (cut > 0)
                    remove(cursorPosition - cut, cursorPosition)
                section.editor.subtaskDraft = text
            }
            onAccepted: section.editor.addSubtaskFromDraft(false, false)
        }
    }

    Text {
        objectName: "todo-subtask-count"
        visible: text !== ""
        Layout.leftMargin: Metrics.space4
        text: section.editor.subtaskCountText
        textFormat: Text.PlainText
        font: AppTheme.bodySmall
        color: AppTheme.mutedInk
    }
}
