import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// Asks once how the user means to use the supervisor. finished(value) carries "delegate",
// "record", or undefined when skipped or dismissed.
FullscreenBottomSheet {
    id: sheet
    objectName: "onboarding-usage-sheet"
    cardOnWideScreen: true

    // One answer: an outlined row with its icon, title, detail line and a chevron.
    component UsageOption: AbstractButton {
        id: option
        property string value
        property string titleKey
        property string detailKey
        objectName: "onboarding-usage-" + value
        implicitHeight: implicitContentHeight + 28
        hoverEnabled: true
        Accessible.name: L10n.t(titleKey)
        background: Rectangle {
            radius: Metrics.radius2xl
            color: option.down ? AppTheme.highlightSoft
                               : option.hovered ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g,
                                                          AppTheme.accent.b, 0.06) : "transparent"
            border.width: 1
            border.color: AppTheme.outlineVariant
        }
        contentItem: RowLayout {
            spacing: Metrics.space7
            MaterialIcon {
                Layout.leftMargin: Metrics.space8
                name: option.icon.name
                size: 26
                color: AppTheme.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: Metrics.space7
                Layout.bottomMargin: Metrics.space7
                spacing: Metrics.space2
                Label {
                    Layout.fillWidth: true
                    text: L10n.t(option.titleKey)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.titleMedium
                    color: AppTheme.strongInk
                }
                Label {
                    Layout.fillWidth: true
                    text: L10n.tWith(option.detailKey, { name: L10n.t("tobbinDefaultName") })
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.bodyMedium
                    color: AppTheme.mutedInk
                }
            }
            MaterialIcon {
                Layout.rightMargin: Metrics.space6
                name: "chevron_right"
                size: Metrics.iconXl
                color: AppTheme.mutedInk
            }
        }
    }

    onContentChanged: if (content) content.padding = contentPadding(16)

    Connections {
        target: sheet.content
        ignoreUnknownSignals: true
        function onChosen(value) { sheet.finish(value) }
        function onSkipped() { sheet.dismiss() }
    }

    sheetContent: Component {
        Item {
            id: body
            implicitHeight: column.implicitHeight + body.padding.top + body.padding.bottom
            // The sheet's content padding; the sheet sets it once the content exists.
            property var padding: ({ left: 20, top: 12, right: 20, bottom: 16 })
            signal chosen(string value)
            signal skipped()

            ColumnLayout {
                id: column
                x: body.padding.left
                y: body.padding.top
                width: body.width - body.padding.left - body.padding.right
                spacing: Metrics.space6

                Label {
                    Layout.fillWidth: true
                    Layout.topMargin: Metrics.space4
                    text: L10n.t("onboardingUsageTitle")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.titleLarge
                    color: AppTheme.headingInk
                }
                Label {
                    Layout.fillWidth: true
                    text: L10n.t("onboardingUsageExplanation")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.bodyMedium
                    color: AppTheme.mutedInk
                }
                UsageOption {
                    Layout.fillWidth: true
                    value: "delegate"
                    icon.name: "auto_awesome"
                    titleKey: "onboardingUsageDelegateTitle"
                    detailKey: "onboardingUsageDelegateDetail"
                    onClicked: body.chosen(value)
                }
                UsageOption {
                    Layout.fillWidth: true
                    value: "record"
                    icon.name: "edit_note"
                    titleKey: "onboardingUsageRecordTitle"
                    detailKey: "onboardingUsageRecordDetail"
                    onClicked: body.chosen(value)
                }
                AppTextButton {
                    objectName: "onboarding-usage-skip"
                    Layout.alignment: Qt.AlignRight
                    text: L10n.t("onboardingUsageSkip")
                    onClicked: body.skipped()
                }
            }
        }
    }
}
