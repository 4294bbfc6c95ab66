import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// A form field of the sign-in forms and account dialogs: the label inside the field, an optional
// hint line under it. `value` is what the view model holds; typing reports `edited(text)`.
ColumnLayout {
    id: root
    property string fieldName: ""
    property string label
    property string hint: ""
    property string value
    property bool secret: false
    property int maximumLength: 32767
    property int inputHints: Qt.ImhNone
    readonly property alias input: input
    signal edited(string text)
    signal accepted()

    Layout.fillWidth: true
    spacing: Metrics.space1

    // The label stays above the field once it holds text (the field's own label is its placeholder).
    Text {
        Layout.fillWidth: true
        Layout.leftMargin: Metrics.space2
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: AppTheme.settingsHintFont
        color: input.activeFocus ? AppTheme.accent : AppTheme.mutedInk
        opacity: input.text !== "" ? 1 : 0
    }
    TextField {
        id: input
        objectName: root.fieldName
        Layout.fillWidth: true
        placeholderText: root.label
        text: root.value
        echoMode: root.secret ? TextInput.Password : TextInput.Normal
        maximumLength: root.maximumLength
        inputMethodHints: root.inputHints
        selectByMouse: true
        onTextEdited: root.edited(text)
        onAccepted: root.accepted()
    }
    Text {
        Layout.fillWidth: true
        Layout.leftMargin: Metrics.space2
        visible: root.hint !== ""
        text: root.hint
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.settingsHintFont
        color: AppTheme.mutedInk
    }
}
