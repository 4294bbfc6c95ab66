import QtQuick
import QtQuick.Layouts
import Quillmere.Ui

// The supervisor's brief on an edited todo: its last result in two lines, the full report, and
// once a run has finished the review: accept it, or have the supervisor keep working.
Rectangle {
    id: card

    required property TodoHandOffViewModel handOff
    signal viewReportClicked
    signal keepWorkingClicked

    objectName: "tobbin-brief-card"
    visible: card.handOff.showsBrief
    implicitHeight: column.implicitHeight + 24
    radius: Metrics.radius2xl
    color: Qt.rgba(AppTheme.highlightSoft.r, AppTheme.highlightSoft.g, AppTheme.highlightSoft.b, 0.7)
    border.width: 1
    border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.3)

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: Metrics.space4

        RowLayout {
            Layout.fillWidth: true
            spacing: Metrics.space4
            Rectangle {
                implicitWidth: Metrics.controlXs
                implicitHeight: Metrics.controlXs
                radius: Metrics.radiusXl
                color: AppTheme.highlight
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "nightlight_round"
                    size: Metrics.iconSm
                    color: AppTheme.onHighlight
                }
            }
            Text {
                Layout.fillWidth: true
                text: card.handOff.briefTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.titleSmall
                color: AppTheme.headingInk
            }
            AppTextButton {
                objectName: "tobbin-view-full-report"
                visible: card.handOff.canViewFullReport
                text: L10n.t("handOffViewFullReport")
                onClicked: card.viewReportClicked()
            }
        }
        Text {
            objectName: "tobbin-brief-text"
            Layout.fillWidth: true
            text: card.handOff.briefText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: AppTheme.bodyMedium
            color: AppTheme.ink
        }
        RowLayout {
            Layout.fillWidth: true
            visible: card.handOff.showsReviewActions
            spacing: Metrics.space6
            AppFilledButton {
                objectName: "tobbin-review-accept"
                Layout.fillWidth: true
                enabled: card.handOff.actionsEnabled
                text: L10n.t("handOffAccept")
                onClicked: card.handOff.runAction(TobbinQueueAction.Accept)
            }
            AppOutlinedButton {
                objectName: "tobbin-review-keep-working"
                Layout.fillWidth: true
                enabled: card.handOff.actionsEnabled
                text: L10n.t("handOffKeepWorking")
                onClicked: card.keepWorkingClicked()
            }
        }
    }
}
