import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// A hint at the top of the home page: a compact row (the message, wrapping as it needs, beside
// its action and close) or a card with the wrapping message above its dismiss and action buttons.
// Only the form in use is built.
AppCard {
    id: banner
    property string iconName
    property string message
    property string actionLabel
    property string actionKey
    property string dismissLabel
    property string dismissKey
    property bool compact: false
    signal action
    signal dismiss

    implicitHeight: form.implicitHeight + 16
    color: AppTheme.highlightSoft

    Loader {
        id: form
        anchors.fill: parent
        anchors.leftMargin: Metrics.space6
        anchors.rightMargin: banner.compact ? 4 : 12
        anchors.topMargin: banner.compact ? 8 : 12
        anchors.bottomMargin: banner.compact ? 8 : 4
        sourceComponent: banner.compact ? compactForm : fullForm
    }
    // The loader builds the form in a context of its own, so the components cannot be bound; they
    // reach the banner by id through the context chain.
    // qmllint disable unqualified
    Component {
        id: compactForm
        RowLayout {
            spacing: Metrics.space4
            MaterialIcon {
                name: banner.iconName
                size: Metrics.iconLg
            }
            Label {
                objectName: "home-hint-message"
                Layout.fillWidth: true
                text: banner.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.ink
            }
            AppTextButton {
                objectName: banner.actionKey
                text: banner.actionLabel
                onClicked: banner.action()
            }
            AppIconButton {
                objectName: banner.dismissKey
                iconName: "close"
                iconSize: Metrics.iconMd
                toolTipText: banner.dismissLabel
                iconColor: AppTheme.mutedInk
                onClicked: banner.dismiss()
            }
        }
    }
    Component {
        id: fullForm
        ColumnLayout {
            spacing: Metrics.space2
            RowLayout {
                spacing: Metrics.space5
                MaterialIcon {
                    Layout.alignment: Qt.AlignTop
                    name: banner.iconName
                    size: Metrics.iconXl
                }
                Label {
                    objectName: "home-hint-message"
                    Layout.fillWidth: true
                    text: banner.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.bodyMedium
                    color: AppTheme.ink
                }
            }
            RowLayout {
                AppTextButton {
                    objectName: banner.dismissKey
                    text: banner.dismissLabel
                    Material.foreground: AppTheme.mutedInk
                    onClicked: banner.dismiss()
                }
                Item { Layout.fillWidth: true }
                AppFilledButton {
                    objectName: banner.actionKey
                    text: banner.actionLabel
                    onClicked: banner.action()
                }
            }
        }
    }    // qmllint enable unqualified
}
