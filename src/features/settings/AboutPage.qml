import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The about page: name and version, the maker's links, help and feedback, the legal pages, the
// update and review cards (both empty on the desktop) and the closing lines.
//
// Needs: `reviewController` (AppReviewController) and `settings` (SettingsController, for the
// supervisor's name in the review debug dialog). Pushed on a StackView, it pushes the help page
// and the web pages on the same stack and pops itself on back:
//   stack.push("qrc:/Quillmere/Settings/AboutPage.qml", { reviewController: ..., settings: ... })
Page {
    id: page
    property AppReviewController reviewController: null
    required property SettingsController settings

    // Outside a StackView the host opens the web page or the help page.
    signal openLinkRequested(string title, string address)
    signal helpRequested

    objectName: "aboutPage"
    background: Rectangle { color: AppTheme.pageBackground }

    function openLink(title: string, address: string) {
        if (page.StackView.view)
            page.StackView.view.push(webPage, { title: title, address: address })
        else
            page.openLinkRequested(title, address)
    }
    function openHelp() {
        if (page.StackView.view)
            page.StackView.view.push(helpPage)
        else
            page.helpRequested()
    }

    AboutPageModel { id: about }
    Component.onCompleted: about.readVersion()

    Component {
        id: webPage
        AboutWebPage {}
    }
    Component {
        id: helpPage
        HelpFeedbackPage {}
    }

    header: AppTopBar {
        title: L10n.t("aboutTitle")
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
                objectName: "about-header"
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Metrics.space7
                    Image {
                        objectName: "about-app-icon"
                        Layout.preferredWidth: 56
                        Layout.preferredHeight: 56
                        // The picture has its rounded corners.
                        source: "qrc:/Quillmere/assets/images/app_icon.png"
                        sourceSize.width: 112
                        sourceSize.height: 112
                        smooth: true
                        mipmap: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Metrics.space2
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
                    visible: about.icpFilingNumber !== ""
                    iconName: "verified"
                    title: about.icpFilingNumber
                    subtitle: about.icpOperator
                    onClicked: page.openLink(title, about.linkUrl("icp"))
                }
            }

            AppUpdateSettingsCard {
                Layout.fillWidth: true
            }

            AppReviewSettingsCard {
                Layout.fillWidth: true
                reviewController: page.reviewController
                settings: page.settings
            }

            ColumnLayout {
                objectName: "about-copyright"
                Layout.fillWidth: true
                Layout.topMargin: Metrics.space4
                Layout.bottomMargin: Metrics.space12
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
