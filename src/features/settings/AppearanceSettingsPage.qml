pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui
import QtQuick.Controls
import QtQuick.Layouts

// The appearance page: colour scheme, font family, text size and reduced motion. Every change is
// one controller call that takes effect across the app at once; custom colours go through the
// custom palette editor, pushed on the page's StackView.
Page {
    id: page
    required property SettingsController settings

    signal backRequested

    function openCustomPaletteEditor() {
        if (page.StackView.view)
            page.StackView.view.push(editorComponent, { settings: page.settings })
    }

    title: L10n.t("appearanceTitle")
    background: Rectangle { color: AppTheme.pageBackground }

    AppearanceSettingsViewModel {
        id: vm
        settings: page.settings
        onCustomPaletteEditorRequested: page.openCustomPaletteEditor()
        onCustomFontDialogRequested: fontDialog.open()
    }

    Component {
        id: editorComponent
        CustomPalettePreviewPage {}
    }

    header: AppTopBar {
        title: page.title
        barColor: AppTheme.pageBackground
        showBack: page.StackView.view !== null
        onBackRequested: {
            page.backRequested()
            if (page.StackView.view)
                page.StackView.view.pop()
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: flick.width - 32
            spacing: 0

            SettingsSectionCard {
                Layout.fillWidth: true

                Text {
                    Layout.fillWidth: true
                    Layout.bottomMargin: Metrics.space6
                    text: L10n.t("appearanceSchemeHint")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.settingsHintFont
                    color: AppTheme.mutedInk
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Metrics.space5

                    Repeater {
                        model: vm.schemes
                        delegate: SchemeOption {
                            onChosen: chosenId => vm.chooseScheme(chosenId)
                        }
                    }
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("appearanceFontTitle")
                infoTip: L10n.t("appearanceFontTip")
                infoTipObjectName: "appearance-font-family-tip"

                ComboBox {
                    id: box
                    objectName: "appearance-font-dropdown"
                    Layout.fillWidth: true
                    model: vm.fontFamilies
                    textRole: "label"
                    currentIndex: vm.fontFamilyIndex
                    font: AppTheme.bodyLarge
                    onActivated: index => {
                        vm.chooseFontFamily(index)
                        // The box shows the family in force: choosing "Custom" waits for the dialog.
                        box.currentIndex = Qt.binding(() => vm.fontFamilyIndex)
                    }

                    background: Rectangle {
                        implicitHeight: Metrics.control2xl
                        radius: Metrics.radiusLg
                        color: AppTheme.cardBackground
                        border.width: 1
                        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
                    }
                    contentItem: Text {
                        leftPadding: Metrics.space7
                        rightPadding: box.indicator.width + 8
                        text: vm.fontFamilyLabel
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        font: AppTheme.bodyLarge
                        color: AppTheme.ink
                    }
                    indicator: MaterialIcon {
                        x: box.width - width - 12
                        y: (box.height - height) / 2
                        name: "expand_more"
                        color: AppTheme.accent
                    }
                    delegate: ItemDelegate {
                        id: familyItem
                        required property int index
                        required property string familyId
                        required property string label
                        required property font labelFont

                        objectName: "appearance-font-option-" + familyId
                        width: box.width
                        highlighted: box.highlightedIndex === index
                        contentItem: Text {
                            text: familyItem.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            width: Math.min(240, familyItem.availableWidth)
                            font: familyItem.labelFont
                            color: AppTheme.ink
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    popup.background: Rectangle {
                        radius: Metrics.radiusLg
                        color: AppTheme.sheetBackground
                        border.width: 1
                        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)
                    }
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true
                title: L10n.t("appearanceTextSizeTitle")
                infoTip: L10n.t("appearanceTextSizeTip")
                infoTipObjectName: "appearance-font-size-tip"

                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "appearance-font-scale-value"
                        Layout.fillWidth: true
                        text: vm.fontScaleText
                        textFormat: Text.PlainText
                        font: AppTheme.titleMedium
                        color: AppTheme.ink
                    }
                    AppTextButton {
                        objectName: "appearance-font-scale-reset"
                        text: L10n.t("appearanceScaleReset")
                        enabled: vm.canResetFontScale
                        onClicked: vm.resetFontScale()
                    }
                }
                Slider {
                    id: scaleSlider
                    objectName: "appearance-font-scale-slider"
                    Layout.fillWidth: true
                    from: 0.8
                    to: 1.6
                    stepSize: 0.05
                    snapMode: Slider.SnapAlways
                    value: vm.fontScale
                    onMoved: vm.setFontScale(value)

                    AppToolTip {
                        parent: scaleSlider.handle
                        visible: scaleSlider.pressed
                        text: vm.percentText(scaleSlider.value)
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: Metrics.space4
                    implicitHeight: previewText.implicitHeight + 24
                    radius: Metrics.radiusLg
                    color: AppTheme.cardBackground
                    border.width: 1
                    border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.55)

                    Text {
                        id: previewText
                        objectName: "appearance-font-scale-preview"
                        x: 12
                        y: 12
                        width: parent.width - 24
                        text: vm.fontScalePreviewText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.bodyLarge
                        color: AppTheme.ink
                    }
                }
            }

            SettingsSectionCard {
                Layout.fillWidth: true

                SettingsListTile {
                    objectName: "appearance-reduce-motion"
                    title: L10n.t("appearanceReduceMotion")
                    subtitle: L10n.t("appearanceReduceMotionSubtitle")
                    onClicked: vm.setReduceMotion(!vm.reduceMotion)

                    Switch {
                        objectName: "appearance-reduce-motion-switch"
                        checked: vm.reduceMotion
                        onToggled: vm.setReduceMotion(checked)
                    }
                }
            }
        }
    }

    AppDialog {
        id: fontDialog
        objectName: "appearance-font-dialog"
        acceptButton: confirmButton
        firstField: fontField
        width: Math.min(420, page.width - 32)
        title: L10n.t("appearanceFontDialogTitle")
        onAboutToShow: {
            vm.clearCustomFontError()
            fontField.text = vm.customFontFamily
        }

        function apply() {
            if (vm.applyCustomFontFamily(fontField.text))
                fontDialog.close()
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: Metrics.space3
            TextField {
                id: fontField
                objectName: "appearance-font-custom-field"
                Layout.fillWidth: true
                placeholderText: L10n.t("appearanceFontDialogHint")
                onAccepted: fontDialog.apply()
            }
            Text {
                Layout.fillWidth: true
                text: L10n.t("appearanceFontDialogHint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.mutedInk
            }
            Text {
                objectName: "appearance-font-custom-error"
                Layout.fillWidth: true
                visible: vm.customFontError !== ""
                text: vm.customFontError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: AppTheme.errorColor
            }
        }
        footer: DialogButtonBox {
            AppTextButton {
                objectName: "appearance-font-custom-cancel"
                text: L10n.t("appearanceFontDialogCancel")
                onClicked: fontDialog.close()
            }
            AppTextButton {
                id: confirmButton
                objectName: "appearance-font-custom-confirm"
                text: L10n.t("appearanceFontDialogApply")
                onClicked: fontDialog.apply()
            }
        }
    }

    // One scheme, drawn in its own palette.
    component SchemeOption: Rectangle {
        id: option
        required property string schemeId
        required property string name
        required property string subtitle
        required property bool isCurrent
        required property bool isCustom
        required property color pageBackground
        required property color ink
        required property color mutedInk
        required property color accent
        required property color highlight
        required property color outline
        signal chosen(string chosenId)

        objectName: isCustom ? "appearance-custom-palette" : "appearance-scheme-" + schemeId
        width: 156
        implicitHeight: optionColumn.implicitHeight + 24
        radius: Metrics.radiusXl
        color: pageBackground
        border.width: isCurrent ? 2 : 1
        border.color: isCurrent ? accent : Qt.rgba(outline.r, outline.g, outline.b, 0.7)
        Behavior on border.color { ColorAnimation { duration: 200 } }
        Accessible.role: Accessible.Button
        Accessible.name: name
        // On the Tab path; Space or Enter chooses it.
        activeFocusOnTab: true
        Keys.onSpacePressed: option.chosen(option.schemeId)
        Keys.onReturnPressed: option.chosen(option.schemeId)
        Keys.onEnterPressed: option.chosen(option.schemeId)

        Column {
            id: optionColumn
            x: 12
            y: 12
            width: option.width - 24
            spacing: Metrics.space4

            Item {
                width: parent.width
                height: 20
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Metrics.space3
                    Swatch { fill: option.pageBackground; edge: option.outline }
                    Swatch { fill: option.accent; edge: Qt.rgba(option.accent.r, option.accent.g, option.accent.b, 0.35) }
                    Swatch { fill: option.highlight; edge: Qt.rgba(option.highlight.r, option.highlight.g, option.highlight.b, 0.35) }
                    Swatch { fill: option.ink; edge: Qt.rgba(option.ink.r, option.ink.g, option.ink.b, 0.35) }
                }
                MaterialIcon {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: option.isCurrent || option.isCustom
                    name: option.isCurrent ? "check_circle" : "tune"
                    size: Metrics.iconLg
                    color: option.accent
                }
            }
            // Both wrap: at a large text size the card grows rather than cut a name.
            Text {
                width: parent.width
                text: option.name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Fonts.font(13, Font.DemiBold)
                color: option.ink
            }
            Text {
                width: parent.width
                text: option.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: option.mutedInk
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: option.chosen(option.schemeId)
        }
    }

    component Swatch: Rectangle {
        property color fill
        property color edge
        width: 16
        height: 16
        radius: Metrics.radiusSm
        color: fill
        border.width: 1
        border.color: edge
    }
}
