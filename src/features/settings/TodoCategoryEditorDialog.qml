pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Todos.Home

// The list editor: a modal dialog for a new list (categoryId empty) or an existing one.
// Needs: lists (ListsController), todos (TodoController). Open with openFor(id) ("" for a
// new list); `finished(true)` after a save or a delete, `finished(false)` when cancelled.
AppDialog {
    id: dialog
    acceptButton: saveButton
    firstField: nameField
    objectName: "list-editor"
    property ListsController lists
    property TodoController todos
    signal finished(bool changed)

    property bool _changed: false

    function openFor(categoryId) {
        vm.start(categoryId)
        nameField.text = vm.initialName
        noteField.text = vm.initialNote
        _changed = false
        open()
    }
    function done() {
        _changed = true
        close()
    }

    width: Math.min(468, (parent ? parent.width : 468) - 24)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    title: vm.title
    onClosed: finished(_changed)

    TodoCategoryEditorViewModel {
        id: vm
        lists: dialog.lists
        todos: dialog.todos
        onSetPasscodeRequested: passcodeDialog.askNew(passcode => {
            if (passcode !== "" && dialog.opened)
                vm.setNewPasscode(passcode)
        })
        onVerifyPasscodeRequested: (listId, purpose) => passcodeDialog.verify(listId, proven => {
            if (proven && dialog.opened)
                vm.continueAfterPasscode(purpose)
        })
        onDeleteConfirmationRequested: (name, count) => deleteConfirmation.ask(name, count)
        onDeleted: dialog.done()
    }

    // The form is one item: its ids make this assignment immediate, which is fine here.
    contentItem: Flickable { // qmllint disable deferred-property-id
        id: flick
        implicitHeight: form.implicitHeight
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: flick.width
            spacing: Metrics.space5

            // Labels stay above the fields: a placeholder is gone once there is text.
            Text {
                objectName: "list-editor-name-label"
                Layout.fillWidth: true
                text: L10n.t("listEditorName")
                textFormat: Text.PlainText
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
            TextField {
                id: nameField
                objectName: "list-editor-name"
                Layout.fillWidth: true
                Layout.topMargin: -6
                Accessible.name: L10n.t("listEditorName")
                maximumLength: 20
                onAccepted: saveButton.clicked()
            }
            Text {
                Layout.alignment: Qt.AlignRight
                text: nameField.length + "/20"
                textFormat: Text.PlainText
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }

            LabelWithTip {
                text: L10n.t("listEditorIcon")
                tip: L10n.t("listEditorIconTip")
            }
            Flow {
                objectName: "list-editor-icons"
                Layout.fillWidth: true
                spacing: Metrics.space3
                Repeater {
                    model: vm.primaryIcons
                    delegate: IconChip {
                        selected: vm.iconId === modelData.id
                        onChosen: vm.chooseIcon(modelData.id)
                    }
                }
                ChoiceTile {
                    objectName: "list-editor-more-icons"
                    width: Metrics.controlLg
                    height: Metrics.controlLg
                    radius: Metrics.radiusMd
                    active: vm.showAllIcons
                    toolTipText: L10n.t("listEditorMoreIcons")
                    onTapped: vm.toggleAllIcons()
                }
                Repeater {
                    model: vm.showAllIcons ? vm.moreIcons : []
                    delegate: IconChip {
                        selected: vm.iconId === modelData.id
                        onChosen: vm.chooseIcon(modelData.id)
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
            }
            LabelWithTip {
                text: L10n.t("listEditorColor")
                tip: L10n.t("listEditorColorTip")
            }
            Flow {
                objectName: "list-editor-colors"
                Layout.fillWidth: true
                spacing: Metrics.space4
                Repeater {
                    model: vm.colorOptions
                    delegate: ColorChip {
                        selected: vm.backgroundColorId === modelData.id
                        onChosen: vm.chooseColor(modelData.id)
                    }
                }
                ChoiceTile {
                    objectName: "list-editor-more-colors"
                    width: 34
                    height: 34
                    radius: 17
                    active: vm.showAllColors
                    toolTipText: L10n.t("listEditorMoreColors")
                    onTapped: vm.toggleAllColors()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Metrics.space1
                CheckBox {
                    id: privateBox
                    objectName: "list-editor-private"
                    checked: vm.isPrivate
                    onToggled: {
                        vm.requestPrivate(checked)
                        privateBox.checked = Qt.binding(() => vm.isPrivate)
                    }
                }
                LabelWithTip {
                    text: L10n.t("listEditorPrivate")
                    tip: L10n.t("listEditorPrivateTip")
                }
                Item { Layout.fillWidth: true }
            }

            Text {
                objectName: "list-editor-note-label"
                Layout.fillWidth: true
                text: L10n.t("listEditorNote")
                textFormat: Text.PlainText
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
            TextArea {
                id: noteField
                objectName: "list-editor-note"
                Layout.fillWidth: true
                Layout.topMargin: -6
                Layout.minimumHeight: 64
                Accessible.name: L10n.t("listEditorNote")
                wrapMode: TextEdit.Wrap
                onTextChanged: if (length > 500) remove(500, length)
            }
            Text {
                Layout.alignment: Qt.AlignRight
                text: noteField.length + "/500"
                textFormat: Text.PlainText
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
            Text {
                objectName: "list-editor-error"
                Layout.fillWidth: true
                visible: vm.errorText !== ""
                text: vm.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.errorColor
            }
        }
    }

    footer: DialogButtonBox {
        AppTextButton {
            objectName: "list-editor-delete"
            visible: !vm.isNew
            text: L10n.t("settingsDelete")
            Material.foreground: AppTheme.errorColor
            onClicked: vm.requestDelete()
        }
        AppTextButton {
            objectName: "list-editor-cancel"
            text: L10n.t("settingsCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: saveButton
            objectName: "list-editor-save"
            text: L10n.t("listEditorSave")
            onClicked: {
                if (vm.save(nameField.text, noteField.text))
                    dialog.done()
            }
        }
    }

    // The home page's own passcode dialog: the same digits are taken where a code is set and
    // where it unlocks the list.
    PrivatePasscodeDialog {
        id: passcodeDialog
        lists: dialog.lists
    }
    ListDeleteConfirmation {
        id: deleteConfirmation
        onDecided: yes => {
            if (yes && dialog.opened)
                vm.confirmDelete()
        }
    }

    component LabelWithTip: RowLayout {
        id: labelRow
        property string text
        property string tip
        spacing: Metrics.space3
        Text {
            text: labelRow.text
            textFormat: Text.PlainText
            font: AppTheme.titleSmall
            color: AppTheme.ink
        }
        InfoTip { text: labelRow.tip }
    }

    // The expand tile of the icons and the colours.
    component ChoiceTile: Rectangle {
        id: tile
        property bool active
        property string toolTipText
        signal tapped
        color: active ? AppTheme.accentSoft : "transparent"
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.7)
        Accessible.role: Accessible.Button
        Accessible.name: toolTipText
        MaterialIcon {
            anchors.centerIn: parent
            name: tile.active ? "expand_less" : "expand_more"
            size: Metrics.iconXl
            color: tile.active ? AppTheme.onAccentSoft : AppTheme.mutedInk
        }
        MouseArea {
            id: tileArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.tapped()
        }
        AppToolTip {
            text: tile.toolTipText
            visible: tileArea.containsMouse
            delay: 500
        }
    }

    component IconChip: Rectangle {
        id: chip
        required property var modelData
        property bool selected
        signal chosen
        objectName: "list-editor-icon-" + modelData.id
        width: Metrics.controlLg
        height: Metrics.controlLg
        radius: Metrics.radiusMd
        color: selected ? AppTheme.accentSoft : "transparent"
        border.width: selected ? 2 : 1
        border.color: selected ? AppTheme.accent : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.4)
        Accessible.role: Accessible.Button
        Accessible.name: modelData.id
        MaterialIcon {
            anchors.centerIn: parent
            name: chip.modelData.iconName
            size: Metrics.iconXl
            color: chip.selected ? AppTheme.onAccentSoft : AppTheme.ink
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.chosen()
        }
    }

    component ColorChip: Rectangle {
        id: colorChip
        required property var modelData
        property bool selected
        signal chosen
        objectName: "list-editor-color-" + modelData.id
        width: 34
        height: 34
        radius: 17
        color: modelData.color
        border.width: selected ? 2 : 1
        border.color: selected ? AppTheme.accent : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
        Accessible.role: Accessible.Button
        Accessible.name: modelData.name
        MaterialIcon {
            anchors.centerIn: parent
            visible: colorChip.modelData.isNone || colorChip.selected
            name: colorChip.modelData.isNone ? "block" : "check"
            size: Metrics.iconMd
            color: colorChip.modelData.isNone ? AppTheme.mutedInk : AppTheme.ink
        }
        MouseArea {
            id: colorArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: colorChip.chosen()
        }
        AppToolTip {
            text: colorChip.modelData.name
            visible: colorArea.containsMouse
            delay: 500
        }
    }
}
