import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Types

// The help topics and the feedback form, each a page of the web site.
Page {
    id: page
    signal openLinkRequested(string title, string address)

    objectName: "helpFeedbackPage"
    background: Rectangle { color: AppTheme.pageBackground }

    function openLink(title: string, address: string) {
        page.openLinkRequested(title, address)
    }

    AboutPageModel { id: about }

    header: AppTopBar {
        title: L10n.t("aboutHelpFeedback")
        showBack: page.StackView.view !== null
        onBackRequested: page.StackView.view.pop()
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: 16
            width: scroll.availableWidth - 32
            spacing: 0

            Item { implicitHeight: 16 }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("helpFeatureHelp")
                Repeater {
                    model: [
                        { key: "todos", text: "helpTodos", icon: "checklist" },
                        { key: "tobbin", text: "helpTobbin", icon: "auto_awesome" },
                        { key: "accountSync", text: "helpAccountSync", icon: "sync" },
                        { key: "notifications", text: "helpNotifications", icon: "notifications_none" },
                        { key: "appearance", text: "helpAppearance", icon: "palette" },
                        { key: "pinnedWidget", text: "helpPinnedWidget", icon: "widgets" }
                    ]
                    delegate: AboutLinkTile {
                        required property var modelData
                        objectName: "help-" + modelData.key
                        iconName: modelData.icon
                        title: L10n.t(modelData.text)
                        onClicked: page.openLink(title, about.linkUrl(modelData.key))
                    }
                }
            }
            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("helpFeedback")
                AboutLinkTile {
                    objectName: "help-feedback"
                    iconName: "feedback"
                    title: L10n.t("helpSendFeedback")
                    onClicked: page.openLink(title, about.linkUrl("feedback"))
                }
            }
        }
    }
}
