pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The first hand-off's three steps, shown once per installation. `texts` is the hand-off's
// dispatchGuideTexts(): the title, four pairs of step title and detail, the button.
//
//   guide.show(handOff.dispatchGuideTexts())
AppDialog {
    id: dialog
    acceptButton: doneButton
    objectName: "tobbin-dispatch-guide"
    property list<string> texts

    function show(texts: list<string>) {
        dialog.texts = texts
        open()
    }

    width: Math.min(parent ? parent.width - 48 : 460, 460)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    title: dialog.texts.length > 0 ? dialog.texts[0] : ""

    contentHeight: steps.implicitHeight
    Flickable {
        anchors.fill: parent
        contentHeight: steps.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: steps
            width: parent.width
            spacing: Metrics.space7
            Repeater {
                model: 4
                delegate: ColumnLayout {
                    id: step
                    required property int index
                    Layout.fillWidth: true
                    spacing: Metrics.space1
                    Label {
                        Layout.fillWidth: true
                        text: dialog.texts[1 + 2 * step.index] ?? ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Fonts.fixed(AppTheme.titleSmall.pixelSize, Font.Bold)
                        color: AppTheme.ink
                    }
                    Label {
                        Layout.fillWidth: true
                        text: dialog.texts[2 + 2 * step.index] ?? ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.bodyMedium
                        color: AppTheme.mutedInk
                    }
                }
            }
        }
    }
    footer: DialogButtonBox {
        AppFilledButton {
            id: doneButton
            objectName: "tobbin-dispatch-guide-done"
            text: dialog.texts.length > 9 ? dialog.texts[9] : ""
            onClicked: dialog.close()
        }
    }
}
