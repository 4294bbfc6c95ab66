pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The help topics and the feedback form, each a page of the web site.
//
// Needs nothing. Pushed on a StackView, it pushes the web pages on the same stack.
Page {
    id: page
    // Outside a StackView the host opens the web page.
    signal openLinkRequested(string title, string address)

    objectName: "helpFeedbackPage"
    background: Rectangle { color: AppTheme.pageBackground }

    function openLink(title: string, address: string) {
        if (page.StackView.view)
            page.StackView.view.push(webPage, { title: title, address: address })
        else
            page.openLinkRequested(title, address)
    }

    Component {
        id: webPage
        AboutWebPage {}
    }

    AboutPageModel { id: about }

    header: AppTopBar {
        title: L10n.t("aboutHelpFeedback")
        showBack: page.StackView.view !== null
        onBackRequested: page.StackView.view.pop()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentHeight: column.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 0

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
