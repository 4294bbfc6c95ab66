import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Shown the first time a list is pinned: how to add the pinned-list widget. Finishes when the
// user taps "Got it" (or dismisses it).
FullscreenBottomSheet {
    id: pinGuide
    objectName: "pin-guide-sheet"
    cardOnWideScreen: true
    Connections {
        target: pinGuide.content
        ignoreUnknownSignals: true
        function onDone() {
            pinGuide.finish(true)
        }
    }
    sheetContent: Component {
        ColumnLayout {
            id: body
            signal done
            spacing: 0
            implicitHeight: guideColumn.implicitHeight + 32
            ColumnLayout {
                id: guideColumn
                Layout.fillWidth: true
                Layout.leftMargin: Metrics.space12
                Layout.rightMargin: Metrics.space12
                Layout.topMargin: Metrics.space4
                Layout.bottomMargin: Metrics.space12
                spacing: 0
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: Metrics.space8
                    width: Metrics.controlMd
                    height: 4
                    radius: 2
                    color: AppTheme.outlineVariant
                }
                Label {
                    Layout.fillWidth: true
                    text: L10n.t("pinGuideTitle")
                    font: AppTheme.font(18, Font.DemiBold)
                    color: AppTheme.ink
                }
                Label {
                    Layout.fillWidth: true
                    Layout.topMargin: Metrics.space6
                    text: L10n.t("pinGuideBody")
                    wrapMode: Text.Wrap
                    lineHeight: 1.5
                    font: AppTheme.bodyMedium
                    color: AppTheme.mutedInk
                }
                AppFilledButton {
                    objectName: "pin-guide-ok"
                    Layout.fillWidth: true
                    Layout.topMargin: Metrics.space10
                    text: L10n.t("pinGuideOk")
                    onClicked: body.done()
                }
            }
        }
    }
}
