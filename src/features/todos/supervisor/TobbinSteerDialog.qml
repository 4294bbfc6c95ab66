import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Asks for a free-text note to a supervisor task. The answer is the note exactly as typed (maybe
// empty or with spaces around it) for OK, undefined for Cancel, a tap outside or Esc; the caller
// trims it and sends nothing for an empty note.
//
//   TobbinSteerDialog { id: steer }
//   steer.ask(L10n.pick("给正在执行的任务补一句", "Add a note to the running task"), "",
//             note => { if (note !== undefined && note.trim() !== "") ... })
AppDialog {
    id: dialog
    acceptButton: okButton
    firstField: note
    objectName: "tobbin-steer-dialog"

    // Empty: the default explanation.
    property string explanation
    property var _callback: null
    property bool _confirmed: false

    function ask(title: string, explanation: string, callback: var) {
        dialog.title = title
        dialog.explanation = explanation
        note.text = ""
        _callback = callback
        _confirmed = false
        open()
    }

    width: Math.min(parent ? parent.width - 48 : 360, 460)

    background: Rectangle {
        radius: Metrics.radiusSheet
        color: AppTheme.cardBackground
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.4)
    }
    header: Label {
        objectName: "tobbin-steer-title"
        text: dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        leftPadding: Metrics.space12
        rightPadding: Metrics.space12
        topPadding: Metrics.space11
        font: AppTheme.titleMedium
        color: AppTheme.headingInk
    }
    onClosed: {
        const callback = _callback
        _callback = null
        if (callback)
            callback(_confirmed ? note.text : undefined)
    }

    FontMetrics {
        id: metrics
        font: note.font
    }

    contentHeight: content.implicitHeight
    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: Metrics.space6

        Label {
            objectName: "tobbin-steer-explanation"
            Layout.fillWidth: true
            text: dialog.explanation !== "" ? dialog.explanation : L10n.t("tobbinSteerExplanation")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.font(12)
            color: AppTheme.mutedInk
        }
        // Three lines at least, five at most; a longer note scrolls.
        ScrollView {
            id: scroller
            objectName: "tobbin-steer-frame"
            readonly property real fieldPadding: note.topPadding + note.bottomPadding
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(3 * metrics.lineSpacing + scroller.fieldPadding,
                                             Math.min(note.implicitHeight, 5 * metrics.lineSpacing + scroller.fieldPadding))
            background: TobbinFreeTextDecoration {
                focused: note.activeFocus
            }

            TextArea {
                id: note
                objectName: "tobbin-steer-field"
                leftPadding: Metrics.space6
                rightPadding: Metrics.space6
                topPadding: Metrics.space5
                bottomPadding: Metrics.space5
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                font: AppTheme.bodyMedium
                color: AppTheme.ink
                placeholderText: L10n.t("tobbinSteerFieldHint")
                placeholderTextColor: AppTheme.mutedInk
                background: null
            }
        }
    }
    footer: DialogButtonBox {
        background: null
        leftPadding: Metrics.space8
        rightPadding: Metrics.space8
        bottomPadding: Metrics.space8
        AppTextButton {
            objectName: "tobbin-steer-cancel"
            text: L10n.t("tobbinSteerCancel")
            onClicked: dialog.close()
        }
        AppFilledButton {
            id: okButton
            objectName: "tobbin-steer-ok"
            text: L10n.t("tobbinSteerOk")
            onClicked: {
                dialog._confirmed = true
                dialog.close()
            }
        }
    }
}
