pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Todos.Supervisor

// The editor's page inside the sheet: header, the form card, the error line and the action row.
Item {
    id: form

    required property TodoEditorViewModel editor
    required property TodoHandOffViewModel handOff
    property var contentInsets: ({ left: 20, top: 12, right: 20, bottom: 12 })
    property Component queueActions: null

    signal closeClicked
    // The hand-off section's requests; the sheet owns the pages and dialogs they open.
    signal manageWorkersRequested
    signal reportRequested
    signal keepWorkingRequested

    implicitHeight: layout.implicitHeight + contentInsets.top + contentInsets.bottom

    Connections {
        target: form.editor
        function onSheetMessage(text: string) { snackBar.show(text) }
        function onDatePickerRequested() { datePicker.open() }
    }
    Connections {
        target: form.handOff
        function onSheetMessage(text: string) { snackBar.show(text) }
    }
    function showMessage(text: string) {
        if (text !== "")
            snackBar.show(text)
    }
    // A new todo starts with the cursor in the title.
    function focusTitle() {
        if (!form.editor.isEditing)
            titleField.forceActiveFocus()
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: form.visible && form.editor.canSave
        onActivated: form.editor.save()
    }

    // A tap outside the fields takes the keyboard focus away from them.
    MouseArea {
        anchors.fill: parent
        onPressed: mouse => {
            form.forceActiveFocus()
            mouse.accepted = false
        }
    }

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: form.contentInsets.left
        anchors.rightMargin: form.contentInsets.right
        anchors.topMargin: form.contentInsets.top
        anchors.bottomMargin: form.contentInsets.bottom
        spacing: Metrics.space6

        // Header: chips, heading with its rule, close. When the chips leave the heading too little
        // room between them (a narrow window, a large text scale), the heading goes under them.
        Item {
            id: headerRow
            Layout.fillWidth: true
            readonly property real barHeight: Math.max(42, chips.height, close.height)
            readonly property real centredWidth: width - 2 * Math.max(chips.width, close.width) - 16
            readonly property bool stacked: centredWidth < headingMetrics.advanceWidth(form.editor.heading) + 8
            implicitHeight: stacked ? barHeight + heading.implicitHeight + Metrics.space3
                                    : Math.max(42, heading.implicitHeight + 10)
            FontMetrics {
                id: headingMetrics
                font: AppTheme.titleLarge
            }

            Row {
                id: chips
                anchors.left: parent.left
                y: headerRow.stacked ? (headerRow.barHeight - height) / 2 : (parent.height - height) / 2
                spacing: Metrics.space3
                EditorChip {
                    objectName: "todo-editor-archive"
                    visible: form.editor.canArchive
                    iconName: "archive"
                    text: L10n.t("editorArchive")
                    onClicked: form.editor.archive()
                }
                EditorChip {
                    objectName: "todo-editor-copy"
                    visible: form.editor.canCopy
                    iconName: "content_copy"
                    text: L10n.t("editorCopy")
                    onClicked: form.editor.copyToClipboard()
                }
                EditorChip {
                    objectName: "todo-editor-paste"
                    visible: form.editor.canPaste
                    iconName: "content_paste"
                    text: L10n.t("editorPaste")
                    onClicked: form.editor.pasteFromClipboard()
                }
            }
            Column {
                id: heading
                x: (parent.width - width) / 2
                y: headerRow.stacked ? headerRow.barHeight + Metrics.space3 : (parent.height - height) / 2
                width: Math.max(0, headerRow.stacked ? parent.width : headerRow.centredWidth)
                spacing: Metrics.space3
                Text {
                    objectName: "todo-editor-heading"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: form.editor.heading
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.titleLarge
                    color: AppTheme.headingInk
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Metrics.controlXs
                    height: 3
                    radius: 1.5
                    color: AppTheme.accentSoft
                }
            }
            AppIconButton {
                id: close
                objectName: "todo-editor-close"
                anchors.right: parent.right
                y: headerRow.stacked ? (headerRow.barHeight - height) / 2 : (parent.height - height) / 2
                iconName: "close"
                iconColor: AppTheme.mutedInk
                toolTipText: L10n.t("editorClose")
                onClicked: form.closeClicked()
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: card.implicitHeight
            contentHeight: card.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            onMovementStarted: form.forceActiveFocus()

            Rectangle {
                id: card
                objectName: "todo-editor-card"
                width: flick.width
                implicitHeight: cardColumn.implicitHeight + 32
                radius: Metrics.radius4xl
                color: form.editor.cardColor
                border.width: 1
                border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.35)

                ColumnLayout {
                    id: cardColumn
                    x: 16
                    y: 16
                    width: card.width - 32
                    spacing: Metrics.space5

                    TextArea {
                        id: titleField
                        objectName: "todo-title-field"
                        Layout.fillWidth: true
                        text: form.editor.title
                        placeholderTextColor: AppTheme.mutedInk
                        implicitHeight: Math.max(contentHeight + topPadding + bottomPadding, titleHint.fieldHeight)
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font: AppTheme.titleMedium
                        color: AppTheme.ink
                        background: null
                        leftPadding: 0
                        rightPadding: 0
                        // Tab leaves the field (a title holds no tab) for the next one.
                        Keys.onTabPressed: titleField.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: titleField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        WrappedPlaceholder {
                            id: titleHint
                            field: titleField
                            text: L10n.t("editorTitleHint")
                        }
                        // Only what the user types or pastes is held to the limit, never the stored title.
                        onTextChanged: {
                            if (text === form.editor.title)
                                return
                            const cut = form.editor.titleOverflow(text, cursorPosition)
                            if (cut > 0)
                                remove(cursorPosition - cut, cursorPosition)
                            else
                                form.editor.title = text
                        }
                    }
                    // Why Save is greyed: a pasted title over the limit (typing stops at it).
                    Text {
                        objectName: "todo-title-limit"
                        Layout.fillWidth: true
                        visible: form.editor.titleLimitText !== ""
                        text: form.editor.titleLimitText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.bodySmall
                        color: AppTheme.errorColor
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.3)
                    }

                    TodoEditorSubtaskSection {
                        id: subtaskSection
                        Layout.fillWidth: true
                        editor: form.editor
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: form.editor.showCategorySelector
                        spacing: Metrics.space3
                        Text {
                            text: L10n.t("editorListLabel")
                            textFormat: Text.PlainText
                            font: AppTheme.labelLarge
                            color: AppTheme.mutedInk
                        }
                        ComboBox {
                            id: listBox
                            objectName: "todo-editor-list-selector"
                            Layout.fillWidth: true
                            model: form.editor.categoryOptions
                            textRole: "label"
                            currentIndex: form.editor.categoryIndex
                            font: AppTheme.bodyLarge
                            onActivated: index => {
                                form.editor.chooseCategory(index)
                                listBox.currentIndex = Qt.binding(() => form.editor.categoryIndex)
                            }
                            delegate: ItemDelegate {
                                id: listEntry
                                required property int index
                                required property string label
                                required property bool locked
                                width: ListView.view ? ListView.view.width : implicitWidth
                                highlighted: listBox.highlightedIndex === index
                                contentItem: RowLayout {
                                    spacing: Metrics.space4
                                    Text {
                                        Layout.fillWidth: true
                                        text: listEntry.label
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font: AppTheme.bodyLarge
                                        color: AppTheme.ink
                                    }
                                    MaterialIcon {
                                        visible: listEntry.locked
                                        name: "lock"
                                        size: Metrics.iconMd
                                        color: AppTheme.mutedInk
                                    }
                                }
                            }
                            contentItem: Text {
                                leftPadding: Metrics.space7
                                rightPadding: listBox.indicator.width + 8
                                text: listBox.displayText
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                verticalAlignment: Text.AlignVCenter
                                font: AppTheme.bodyLarge
                                color: AppTheme.ink
                            }
                            background: FieldFrame {}
                        }
                    }

                    TodoHandOffSection {
                        Layout.fillWidth: true
                        editor: form.editor
                        handOff: form.handOff
                        onManageWorkersClicked: form.manageWorkersRequested()
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        visible: form.editor.isEditing
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("editorRecentlyUpdated")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.bodyMedium
                            color: AppTheme.mutedInk
                        }
                        Text {
                            objectName: "todo-editor-updated-at"
                            text: form.editor.updatedAtText
                            textFormat: Text.PlainText
                            font: AppTheme.bodyMedium
                            color: AppTheme.mutedInk
                        }
                    }

                    TodoHandOffBriefCard {
                        Layout.fillWidth: true
                        visible: form.editor.isEditing && form.handOff.showsBrief
                        handOff: form.handOff
                        onViewReportClicked: form.reportRequested()
                        onKeepWorkingClicked: form.keepWorkingRequested()
                    }

                    TodoEditorMoreSection {
                        Layout.fillWidth: true
                        editor: form.editor
                    }
                }
            }
        }

        Text {
            objectName: "todo-editor-error"
            Layout.fillWidth: true
            visible: form.editor.errorText !== ""
            text: form.editor.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Fonts.fixed(13)
            color: AppTheme.errorColor
        }

        // Save alone, or Save beside the queue actions in halves. Placed by hand, not by a nested
        // layout: a row layout left the hidden full-width Save at the width it last had, so after a
        // supervisor's todo on a wide window, a new todo on a narrow one ran Save past its edge.
        Item {
            id: actionRow
            Layout.fillWidth: true
            readonly property bool split: form.editor.isTobbinTask
            readonly property real half: (width - Metrics.space6) / 2
            implicitHeight: split ? Math.max(saveOutlined.implicitHeight, queueSplit.visible ? queueSplit.implicitHeight : 0,
                                             queueLoader.visible ? queueLoader.implicitHeight : 0)
                                  : saveFilled.implicitHeight

            AppFilledButton {
                id: saveFilled
                objectName: "todo-save-button"
                visible: !actionRow.split
                width: actionRow.width
                enabled: form.editor.canSave
                text: L10n.t("editorSave")
                onClicked: form.editor.save()
                contentItem: SaveLabel { color: AppTheme.onHighlight }
            }
            AppOutlinedButton {
                id: saveOutlined
                objectName: "todo-save-button-outlined"
                visible: actionRow.split
                width: actionRow.half
                height: actionRow.height
                enabled: form.editor.canSave
                text: L10n.t("editorSave")
                onClicked: form.editor.save()
                contentItem: SaveLabel { color: AppTheme.ink }
            }
            TobbinQueueSplitButton {
                id: queueSplit
                visible: actionRow.split && form.queueActions === null
                x: actionRow.width - width
                width: actionRow.half
                height: actionRow.height
                handOff: form.handOff
            }
            Loader {
                id: queueLoader
                visible: actionRow.split && form.queueActions !== null
                active: visible
                x: actionRow.width - width
                width: actionRow.half
                height: actionRow.height
                sourceComponent: form.queueActions
            }
        }
    }

    component SaveLabel: Item {
        id: saveLabel
        property color color
        implicitWidth: saveRow.implicitWidth
        implicitHeight: saveRow.implicitHeight
        Row {
            id: saveRow
            anchors.centerIn: parent
            spacing: Metrics.space4
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "favorite"
                size: Metrics.iconMd
                color: saveLabel.color
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.t("editorSave")
                textFormat: Text.PlainText
                font: AppTheme.labelLarge
                color: saveLabel.color
            }
        }
    }

    DatePickerDialog {
        id: datePicker
        objectName: "todo-editor-date-picker"
        helpText: L10n.t("editorPlannedHint")
        firstDay: form.editor.pickerFirstDay
        lastDay: form.editor.pickerLastDay
        initialDay: form.editor.pickerInitialDay
        onPicked: (year, month, day) => form.editor.pickPlannedDay(year, month, day)
    }

    // Above Save, which closes the form's column.
    AppSnackBar {
        id: snackBar
        objectName: "todo-editor-snackbar"
        anchors.bottomMargin: form.contentInsets.bottom + actionRow.height + Metrics.space6
    }
}
