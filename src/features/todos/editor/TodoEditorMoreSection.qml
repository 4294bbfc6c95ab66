pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// "More": a row with the one-line summary that opens importance colour, planned date, reminder
// and note.
ColumnLayout {
    id: more
    objectName: "editor-more-section"
    required property TodoEditorViewModel editor
    spacing: Metrics.space5

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.3)
    }

    ItemDelegate {
        id: toggle
        objectName: "editor-more-toggle"
        Layout.fillWidth: true
        leftPadding: 0
        rightPadding: 0
        // On the Tab path between the list choice and the fields it opens (Space opens and closes);
        // a click leaves the focus where it was, in the title.
        focusPolicy: Qt.TabFocus
        onClicked: more.editor.moreExpanded = !more.editor.moreExpanded
        background: Item {}
        contentItem: RowLayout {
            spacing: Metrics.space3
            MaterialIcon {
                name: "expand_more"
                size: Metrics.iconXl
                color: AppTheme.accent
                rotation: more.editor.moreExpanded ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 150 } }
            }
            Text {
                text: L10n.t("editorMore")
                textFormat: Text.PlainText
                font: AppTheme.titleSmall
                color: AppTheme.ink
            }
            Text {
                objectName: "editor-more-summary"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: more.editor.moreSummary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: more.editor.moreExpanded
        spacing: Metrics.space6

        RowLayout {
            spacing: Metrics.space1
            Text {
                text: L10n.t("editorImportance")
                textFormat: Text.PlainText
                font: AppTheme.labelLarge
                color: AppTheme.mutedInk
            }
            HelpTip {
                objectName: "editor-more-importance-help"
                text: L10n.t("editorImportanceHelp")
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: Metrics.space5
            Repeater {
                model: more.editor.colorSwatches
                delegate: AbstractButton {
                    id: swatch
                    required property string key
                    required property string label
                    required property color swatchColor
                    required property bool hasColor
                    required property bool selected
                    objectName: "editor-more-color-" + key
                    width: Metrics.controlMd
                    height: Metrics.controlMd
                    hoverEnabled: true
                    checkable: false
                    Accessible.role: Accessible.Button
                    Accessible.name: label
                    Accessible.checked: selected
                    onClicked: more.editor.backgroundColorId = key
                    background: Rectangle {
                        radius: Metrics.radius3xl
                        color: swatch.hasColor ? swatch.swatchColor : AppTheme.cardBackground
                        border.width: swatch.selected ? 2 : 1
                        border.color: swatch.selected ? AppTheme.accentSoft
                                                      : Qt.rgba(AppTheme.outline.r, AppTheme.outline.g,
                                                                AppTheme.outline.b, 0.5)
                    }
                    contentItem: MaterialIcon {
                        name: swatch.selected ? "check" : swatch.hasColor ? "" : "block"
                        size: Metrics.iconMd
                        color: swatch.hasColor ? (swatch.swatchColor.hslLightness > 0.6 ? "#333333" : "#ffffff")
                                               : AppTheme.mutedInk
                    }
                    AppToolTip {
                        text: swatch.label
                        visible: swatch.hovered
                        delay: 400
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Metrics.space2
            ComboBox {
                id: plannedBox
                objectName: "editor-more-planned"
                Layout.fillWidth: true
                model: [L10n.t("editorToday"), L10n.t("editorTomorrow"), L10n.t("editorNextMonday"),
                        L10n.t("editorSpecificDate")]
                currentIndex: more.editor.plannedChoice - 1
                displayText: more.editor.plannedText
                font: AppTheme.bodyLarge
                onActivated: index => {
                    more.editor.choosePlanned(index + 1)
                    plannedBox.currentIndex = Qt.binding(() => more.editor.plannedChoice - 1)
                }
                contentItem: BoxText { box: plannedBox; muted: !more.editor.hasPlannedDate; iconName: "event" }
                background: FieldFrame {}
            }
            AppIconButton {
                objectName: "editor-more-planned-clear"
                visible: more.editor.hasPlannedDate
                iconName: "close"
                iconSize: Metrics.iconMd
                iconColor: AppTheme.mutedInk
                toolTipText: L10n.t("editorClear")
                onClicked: more.editor.clearPlannedDate()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Metrics.space2
            ComboBox {
                id: reminderBox
                objectName: "editor-more-reminder"
                Layout.fillWidth: true
                model: [L10n.t("editorIn15"), L10n.t("editorIn30"), L10n.t("editorIn1h"), L10n.t("editorSpecificTime")]
                currentIndex: more.editor.reminderChoice - 1
                displayText: more.editor.reminderText
                font: AppTheme.bodyLarge
                onActivated: index => {
                    more.editor.chooseReminder(index + 1)
                    reminderBox.currentIndex = Qt.binding(() => more.editor.reminderChoice - 1)
                }
                contentItem: BoxText { box: reminderBox; muted: !more.editor.hasReminder; iconName: "alarm" }
                background: FieldFrame {}
            }
            AppIconButton {
                objectName: "editor-more-reminder-clear"
                visible: more.editor.hasReminder
                iconName: "close"
                iconSize: Metrics.iconMd
                iconColor: AppTheme.mutedInk
                toolTipText: L10n.t("editorClear")
                onClicked: more.editor.clearReminder()
            }
        }
        DateTimeWheel {
            objectName: "editor-more-time-wheel"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            visible: more.editor.reminderChoice === 4
            value: more.editor.wheelValue
            minimum: more.editor.wheelMinimum
            onMoved: time => more.editor.setWheelTime(time)
        }

        Text {
            text: L10n.t("editorNoteLabel")
            textFormat: Text.PlainText
            font: AppTheme.labelLarge
            color: AppTheme.mutedInk
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(noteField.implicitHeight, 3 * 22 + 20), 5 * 22 + 20)
            TextArea {
                id: noteField
                objectName: "editor-more-note"
                text: more.editor.note
                placeholderText: L10n.t("editorNoteHint")
                placeholderTextColor: AppTheme.mutedInk
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font: AppTheme.bodyLarge
                color: AppTheme.ink
                background: FieldFrame {}
                // Tab leaves the note (it holds no tab) for the next field.
                Keys.onTabPressed: noteField.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: noteField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                // Only what the user types or pastes is held to the limit, never the stored note.
                onTextChanged: {
                    if (text === more.editor.note)
                        return
                    const cut = more.editor.noteOverflow(text, cursorPosition)
                    if (cut > 0)
                        remove(cursorPosition - cut, cursorPosition)
                    else
                        more.editor.note = text
                }
            }
        }
    }

    component BoxText: Item {
        id: boxText
        required property ComboBox box
        property bool muted
        property string iconName
        // A long date or reminder wraps (a narrow window, a large text scale) and the box grows.
        implicitHeight: Math.max(Metrics.controlXl, boxLabel.implicitHeight + 2 * Metrics.space3)
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Metrics.space6
            anchors.rightMargin: Metrics.space2
            spacing: Metrics.space4
            MaterialIcon {
                name: boxText.iconName
                size: Metrics.iconMd
                color: boxText.muted ? AppTheme.mutedInk : AppTheme.accent
            }
            Text {
                id: boxLabel
                Layout.fillWidth: true
                text: boxText.box.displayText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyLarge
                color: boxText.muted ? AppTheme.mutedInk : AppTheme.ink
            }
        }
    }
}
