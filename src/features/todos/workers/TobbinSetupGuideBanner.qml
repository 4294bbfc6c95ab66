import QtQuick
import QtQuick.Layouts
import Quillmere.Ui

// The walkthrough's banner above the worker list: the next step, following the controller, until
// "Exit guide".
Rectangle {
    id: banner
    objectName: "worker-setup-guide"
    required property TobbinSetupGuideViewModel guide

    visible: guide.guiding
    implicitHeight: visible ? row.implicitHeight + 24 : 0
    color: Qt.rgba(AppTheme.highlightSoft.r, AppTheme.highlightSoft.g, AppTheme.highlightSoft.b, 0.6)

    RowLayout {
        id: row
        x: 16
        y: 12
        width: banner.width - 24
        spacing: Metrics.space6
        MaterialIcon {
            name: "play_circle_outline"
            color: AppTheme.accent
        }
        // A positioner, not a layout: each text takes the height of its wrapped lines, which a
        // column layout inside a row layout keeps recomputing on a narrow window.
        Column {
            Layout.fillWidth: true
            Layout.preferredWidth: 60
            spacing: Metrics.space1
            Text {
                objectName: "worker-setup-guide-title"
                width: parent.width
                text: banner.guide.stepTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsRowTitleFont
                color: AppTheme.ink
            }
            Text {
                width: parent.width
                text: banner.guide.stepText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.mutedInk
            }
        }
        AppTextButton {
            objectName: "worker-setup-guide-exit"
            text: L10n.t("tobbinGuideExit")
            onClicked: banner.guide.exitGuide()
        }
    }
}
