import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Types

// The about page: name and version, the maker's links, help and feedback, the legal pages, the
// update and review cards (both empty on the desktop) and the closing lines.
Page {
    id: page
    property AppReviewController reviewController: null
    property SettingsController settings: null

    // Asks the host to open a web page; inside a StackView the page pushes it itself.
    signal openLinkRequested(string title, string address)
    signal helpRequested

    objectName: "aboutPage"
    background: Rectangle { color: AppTheme.pageBackground }

    function openLink(title: string, address: string) {
        page.openLinkRequested(title, address)
        if (page.StackView.view)
            page.StackView.view.push(webPage, { title: title, address: address })
    }
    function openHelp() {
        page.helpRequested()
        if (page.StackView.view)
            page.StackView.view.push(helpPage)
    }

    AboutPageModel { id: about }

    Component {
        id: webPage
        AboutWebPage {}
    }
    Component {
        id: helpPage
        HelpFeedbackPage {
            onOpenLinkRequested: (title, address) => page.openLink(title, address)
        }
    }

    header: AppTopBar {
        title: L10n.t("aboutTitle")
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
                objectName: "about-header"
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    Rectangle {
                        width: 56
                        height: 56
                        radius: 12
                        color: AppTheme.accent
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "edit_note"
                            size: 34
                            color: AppTheme.onHighlight
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("aboutAppName")
                            textFormat: Text.PlainText
                            font.pixelSize: AppTheme.titleMedium.pixelSize
                            font.weight: Font.DemiBold
                            color: AppTheme.ink
                        }
                        Text {
                            objectName: "about-version"
                            Layout.fillWidth: true
                            visible: about.versionText !== ""
                            text: about.versionText
                            textFormat: Text.PlainText
                            font: AppTheme.settingsHintFont
                            color: AppTheme.mutedInk
                        }
                    }
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("aboutLinks")
                AboutLinkTile {
                    objectName: "about-website"
                    iconName: "public"
                    title: L10n.t("aboutWebsite")
                    onClicked: page.openLink(title, about.linkUrl("website"))
                }
                AboutLinkTile {
                    objectName: "about-contact"
                    iconName: "mail_outline"
                    title: L10n.t("aboutContact")
                    onClicked: page.openLink(title, about.linkUrl("contact"))
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("aboutSupport")
                AboutLinkTile {
                    objectName: "about-help-feedback-entry"
                    iconName: "help_outline"
                    title: L10n.t("aboutHelpFeedback")
                    onClicked: page.openHelp()
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("aboutLegal")
                AboutLinkTile {
                    objectName: "about-terms"
                    iconName: "description"
                    title: L10n.t("aboutTerms")
                    onClicked: page.openLink(title, about.linkUrl("terms"))
                }
                AboutLinkTile {
                    objectName: "about-privacy"
                    iconName: "privacy_tip"
                    title: L10n.t("aboutPrivacy")
                    onClicked: page.openLink(title, about.linkUrl("privacy"))
                }
                AboutLinkTile {
                    objectName: "about-personal-info"
                    iconName: "list_alt"
                    title: L10n.t("aboutPersonalInfo")
                    onClicked: page.openLink(title, about.linkUrl("personalInfo"))
                }
                AboutLinkTile {
                    objectName: "about-icp-filing"
                    iconName: "verified"
                    title: about.icpFilingNumber
                    subtitle: about.icpOperator
                    onClicked: page.openLink(title, about.linkUrl("icp"))
                }
            }

            AppReviewSettingsCard {
                Layout.fillWidth: true
                reviewController: page.reviewController
                settings: page.settings
            }

            ColumnLayout {
                objectName: "about-copyright"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 24
                spacing: 0
                Repeater {
                    model: [about.copyrightLine, about.rightsLine]
                    delegate: Text {
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        lineHeight: 1.5
                        font.pixelSize: 12
                        color: AppTheme.mutedInk
                    }
                }
            }
        }
    }
}
