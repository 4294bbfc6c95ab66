import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The store review card. Takes no space until the platform says store reviews are supported, which
// the desktop never does. Five quick taps on the star open the review debug dialog.
Item {
    id: card
    property alias reviewController: review.reviewController
    property alias settings: review.settings

    objectName: "about-review-card"
    visible: review.shown
    implicitHeight: visible ? body.implicitHeight : 0

    AppReviewCardModel {
        id: review
        onDebugRequested: debugDialog.open()
        onCloseDebugRequested: debugDialog.close()
    }

    // The whole card opens the store listing; a long press opens the debug dialog.
    MouseArea {
        anchors.fill: body
        onClicked: review.openStore()
        onPressAndHold: debugDialog.open()
    }

    SettingsSectionCard {
        id: body
        width: parent.width
        RowLayout {
            Layout.fillWidth: true
            spacing: Metrics.space6
            Rectangle {
                Layout.preferredWidth: Metrics.controlLg
                Layout.preferredHeight: Metrics.controlLg
                radius: Metrics.radiusMd
                color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "star"
                    size: Metrics.icon2xl
                    color: AppTheme.accent
                }
                // Taps on the star stay with the star: they count towards the debug dialog only.
                MouseArea {
                    objectName: "about-review-star"
                    anchors.fill: parent
                    onClicked: review.tapIcon()
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Metrics.space1
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("reviewCardTitle")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: AppTheme.titleSmall.pixelSize
                    font.weight: Font.DemiBold
                    color: AppTheme.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("reviewCardSubtitle")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: AppTheme.mutedInk
                }
            }
            MaterialIcon {
                name: "chevron_right"
                size: Metrics.iconXl
                color: AppTheme.mutedInk
            }
        }
    }
    AppDialog {
        id: debugDialog
        objectName: "about-review-debug"
        width: implicitWidth
        title: L10n.t("reviewDebugTitle")
        footer: DialogButtonBox {
            AppTextButton {
                text: L10n.t("reviewDebugCancel")
                onClicked: debugDialog.close()
            }
        }

        ColumnLayout {
            spacing: Metrics.space3
            Repeater {
                model: review.debugLines
                delegate: Text {
                    required property string modelData
                    text: modelData
                    textFormat: Text.PlainText
                    color: AppTheme.ink
                }
            }
            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: AppTheme.outline
            }
            AppOutlinedButton {
                Layout.fillWidth: true
                text: L10n.t("reviewDebugReset")
                onClicked: review.resetReviewData()
            }
            AppOutlinedButton {
                Layout.fillWidth: true
                text: L10n.t("reviewDebugForce")
                onClicked: review.forcePrompt()
            }
            AppOutlinedButton {
                Layout.fillWidth: true
                text: L10n.tWith("reviewDebugSimulate", { name: review.tobbinName })
                onClicked: review.simulateTobbinTask()
            }
        }
    }
}
