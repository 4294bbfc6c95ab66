import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// "Two things to know": who the supervisor is and what a worker is. Hidden for this visit by
// "Got it", for good when "Don't show this again" is ticked.
Rectangle {
    id: card
    objectName: "tobbin-intro-tips"
    required property TobbinSetupGuideViewModel guide

    visible: guide.introTipsShown
    implicitHeight: visible ? column.implicitHeight + 32 : 0
    radius: Metrics.radius2xl
    color: Qt.rgba(AppTheme.highlightSoft.r, AppTheme.highlightSoft.g, AppTheme.highlightSoft.b, 0.55)

    component Block: ColumnLayout {
        property alias title: titleText.text
        property alias body: bodyText.text
        Layout.fillWidth: true
        spacing: Metrics.space1
        Text {
            id: titleText
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.settingsRowTitleFont
            color: AppTheme.ink
        }
        Text {
            id: bodyText
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.settingsHintFont
            color: AppTheme.mutedInk
        }
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: Metrics.space5

        RowLayout {
            spacing: Metrics.space4
            MaterialIcon {
                name: "auto_awesome"
                size: Metrics.iconMd
                color: AppTheme.ink
            }
            Text {
                text: L10n.t("tobbinIntroHeader")
                textFormat: Text.PlainText
                font: AppTheme.settingsCardTitleFont
                color: AppTheme.ink
            }
        }
        Block {
            title: card.guide.introWhoTitle
            body: L10n.t("tobbinIntroWhoText")
        }
        Block {
            title: L10n.t("tobbinIntroWorkerTitle")
            body: L10n.t("tobbinIntroWorkerText")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            ItemDelegate {
                objectName: "tobbin-intro-never-show"
                Layout.fillWidth: true
                leftPadding: 0
                onClicked: card.guide.dontShowIntroAgain = !card.guide.dontShowIntroAgain
                contentItem: RowLayout {
                    spacing: Metrics.space2
                    CheckBox {
                        padding: 0
                        checked: card.guide.dontShowIntroAgain
                        onToggled: card.guide.dontShowIntroAgain = checked
                    }
                    Text {
                        Layout.fillWidth: true
                        text: L10n.t("tobbinIntroNeverShow")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.settingsHintFont
                        color: AppTheme.ink
                    }
                }
            }
            AppTextButton {
                objectName: "tobbin-intro-got-it"
                text: L10n.t("tobbinIntroGotIt")
                onClicked: card.guide.dismissIntroTips()
            }
        }
    }
}
