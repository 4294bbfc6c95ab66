import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Settings

// A test page with every shared building block, for the load test and screenshots.
QuillmereWindow {
    id: window
    width: 1280
    height: 900
    visible: true
    title: "Building blocks"

    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 20

        ColumnLayout {
            Layout.preferredWidth: 440
            Layout.maximumWidth: 440
            Layout.fillHeight: true
            spacing: 0

            SettingsSectionCard {
                objectName: "titledCard"
                Layout.fillWidth: true
                title: L10n.pick("外观", "Appearance")
                infoTip: L10n.pick("颜色与字体", "Colours and fonts")

                SettingsListTile {
                    iconName: "palette"
                    title: L10n.pick("深色模式", "Dark mode")
                    subtitle: L10n.pick("跟随配色方案", "Follows the colour scheme")
                    Switch { checked: AppTheme.isDark }
                }
                Text {
                    text: L10n.pick("字体大小", "Text size")
                    font: AppTheme.settingsRowTitleFont
                    color: AppTheme.ink
                }
                RowLayout {
                    spacing: 8
                    AppFilledButton { text: L10n.pick("保存", "Save") }
                    AppOutlinedButton { text: L10n.pick("取消", "Cancel") }
                    AppTextButton { text: L10n.pick("重置", "Reset") }
                    AppFilledButton { text: L10n.pick("停用", "Off"); enabled: false }
                }
                TextField {
                    Layout.fillWidth: true
                    placeholderText: L10n.pick("清单名称", "List name")
                }
            }

            SettingsSectionCard {
                objectName: "untitledCard"
                Layout.fillWidth: true
                infoTip: "not shown without a title"

                Text {
                    objectName: "untitledCardContent"
                    Layout.fillWidth: true
                    text: L10n.tWith("errorTobbinQueueNeedHandOff", { name: L10n.t("tobbinDefaultName") })
                    wrapMode: Text.Wrap
                    font: AppTheme.bodyMedium
                    color: AppTheme.ink
                }
                Text {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: L10n.errorText("todoTitleTooLong", "")
                    wrapMode: Text.Wrap
                    font: AppTheme.settingsHintFont
                    color: AppTheme.warning
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.pick("头像", "Avatar")

                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    ProfileAvatar { objectName: "brandAvatar"; avatarId: "brand"; diameter: 40 }
                    Repeater {
                        model: ProfileAvatars.ids
                        delegate: ProfileAvatar {
                            required property string modelData
                            avatarId: modelData
                            diameter: 38
                            iconSize: 20
                        }
                    }
                }
                RowLayout {
                    Layout.topMargin: 10
                    spacing: 4
                    TobbinTaskFoxBadge {
                        objectName: "foxBadge"
                        tooltip: L10n.tWith("tobbinReportBadgeLabel", { name: L10n.t("tobbinDefaultName") })
                        semanticLabel: tooltip
                    }
                    Text {
                        text: L10n.tWith("homeTobbinList", { name: L10n.t("tobbinDefaultName") })
                        font: AppTheme.bodySmall
                        color: AppTheme.mutedInk
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                radius: 8
                color: AppTheme.snackBarBackground
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 14
                    text: L10n.tWith("todoCompletedTip", { title: "<b>not bold</b>" })
                    textFormat: Text.PlainText
                    font: AppTheme.bodyMedium
                    color: AppTheme.snackBarText
                }
            }
            Item { Layout.fillHeight: true }
        }

        ScrollView {
            Layout.preferredWidth: 400
            Layout.maximumWidth: 400
            Layout.fillHeight: true
            contentWidth: availableWidth

            ReadableMarkdownText {
                objectName: "markdown"
                width: parent.width
                text: "# Report\nThe agent **finished** the task and ran `make test`.\n"
                      + "See [the docs](https://example.com/docs) for <i>details</i>.\n\n"
                      + "- first bullet with __bold__\n- second bullet\n"
                      + "1. step one\n2. step two\n1.2.3. nested step\n\n"
                      + "```python\nfor i in range(3):\n    print(i)\n```\n"
                      + "## Next\nKeep going."
            }
        }

        AboutWebPage {
            objectName: "aboutPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            title: L10n.pick("隐私政策", "Privacy policy")
            address: "https://quillmere.app/privacy-policy/"
        }
    }
}
