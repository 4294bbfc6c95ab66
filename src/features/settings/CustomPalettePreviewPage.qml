pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The custom palette editor: the four seed colours of a draft, the page drawn in the palette
// derived from it. Confirming stores the draft and switches the app to it; going back discards it.
Page {
    id: page
    focus: true
    Keys.onEscapePressed: {
        page.backRequested()
        page.close()
    }
    property SettingsController settings
    readonly property PaletteColors draft: vm.draftPalette
    readonly property var slotNames: ["pageBackground", "ink", "accent", "highlight"]

    signal backRequested

    function close() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }

    Material.theme: draft.isDark ? Material.Dark : Material.Light
    Material.accent: draft.accent
    Material.primary: draft.highlight
    Material.foreground: draft.ink
    background: Rectangle { color: page.draft.pageBackground }

    CustomPaletteEditorViewModel {
        id: vm
        settings: page.settings
        onConfirmed: page.close()
        onHexTextChanged: {
            if (hexField.text !== vm.hexText) {
                hexField.text = vm.hexText
                hexField.cursorPosition = hexField.length
            }
        }
    }

    header: ToolBar {
        implicitHeight: Math.max(Metrics.control3xl, paletteTitle.implicitHeight + 2 * Metrics.space3)
        background: Item {}
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Metrics.space2
            anchors.rightMargin: Metrics.space2
            spacing: Metrics.space2
            AppIconButton {
                objectName: "custom-palette-back"
                visible: page.StackView.view !== null
                iconName: "arrow_back"
                iconColor: page.draft.accent
                toolTipText: L10n.t("commonBack")
                onClicked: {
                    page.backRequested()
                    page.close()
                }
            }
            Label {
                id: paletteTitle
                Layout.fillWidth: true
                Layout.leftMargin: page.StackView.view !== null ? 0 : 12
                text: L10n.t("customPaletteTitle")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.appBarTitle
                color: page.draft.ink
            }
            AppIconButton {
                objectName: "custom-palette-reset"
                iconName: "restart_alt"
                iconColor: page.draft.accent
                toolTipText: L10n.t("customPaletteReset")
                onClicked: vm.resetToCurrentAppearance()
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: flick.width - 32
            spacing: Metrics.space6

            Text {
                Layout.fillWidth: true
                text: L10n.t("customPaletteHint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.settingsHintFont
                color: page.draft.mutedInk
            }

            PreviewMock {
                Layout.fillWidth: true
                colors: page.draft
                done: vm.sampleDone
                counter: vm.previewCounter
                onToggled: vm.toggleSample()
            }

            Text {
                Layout.fillWidth: true
                Layout.topMargin: Metrics.space2
                text: L10n.t("customPaletteSlotsHeading")
                textFormat: Text.PlainText
                font: AppTheme.titleSmall
                color: page.draft.headingInk
            }

            GridLayout {
                id: slotGrid
                Layout.fillWidth: true
                columnSpacing: Metrics.space4
                rowSpacing: Metrics.space4
                // Four in a row while each label fits its chip (a chip's label has 12 of its width
                // as margin), else two rows of two.
                columns: (width - 3 * columnSpacing) / 4 - 12 >= widestLabel + 2 ? 4 : 2
                readonly property var labels: page.slotNames.map(
                    name => L10n.t("customPaletteSlot" + name.charAt(0).toUpperCase() + name.slice(1)))
                readonly property real widestLabel: Math.max(...labels.map(label => slotMetrics.advanceWidth(label)))
                FontMetrics {
                    id: slotMetrics
                    font: Fonts.font(11, Font.DemiBold)
                }
                Repeater {
                    model: 4
                    delegate: SlotChip {
                        required property int index
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        objectName: "custom-palette-slot-" + page.slotNames[index]
                        colors: page.draft
                        label: slotGrid.labels[index]
                        fill: vm.slotColors[index]
                        selected: vm.selectedSlot === index
                        onTapped: vm.selectSlot(index)
                    }
                }
            }

            // Saturation (left to right) and value (top to bottom) of the selected colour's hue.
            Rectangle {
                id: square
                objectName: "custom-palette-sv-square"
                Layout.fillWidth: true
                Layout.topMargin: Metrics.space2
                implicitHeight: 148
                radius: Metrics.radiusXl
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "white" }
                    GradientStop { position: 1; color: vm.pureHue }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: Metrics.radiusXl
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: "black" }
                    }
                }
                Knob {
                    x: vm.saturation * square.width - width / 2
                    y: (1 - vm.value) * square.height - height / 2
                    fill: vm.selectedColor
                }
                MouseArea {
                    anchors.fill: parent
                    preventStealing: true
                    onPressed: mouse => vm.pickSaturationValue(mouse.x, mouse.y, square.width, square.height)
                    onPositionChanged: mouse => vm.pickSaturationValue(mouse.x, mouse.y, square.width, square.height)
                }
            }

            Rectangle {
                id: hueBar
                objectName: "custom-palette-hue"
                Layout.fillWidth: true
                implicitHeight: 22
                radius: 11
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0 / 6; color: "#FF0000" }
                    GradientStop { position: 1 / 6; color: "#FFFF00" }
                    GradientStop { position: 2 / 6; color: "#00FF00" }
                    GradientStop { position: 3 / 6; color: "#00FFFF" }
                    GradientStop { position: 4 / 6; color: "#0000FF" }
                    GradientStop { position: 5 / 6; color: "#FF00FF" }
                    GradientStop { position: 6 / 6; color: "#FF0000" }
                }
                Knob {
                    x: Math.max(0, Math.min(1, vm.hue / 360)) * hueBar.width - width / 2
                    y: (hueBar.height - height) / 2
                    fill: vm.pureHue
                }
                MouseArea {
                    anchors.fill: parent
                    preventStealing: true
                    onPressed: mouse => vm.pickHue(mouse.x, hueBar.width)
                    onPositionChanged: mouse => vm.pickHue(mouse.x, hueBar.width)
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Metrics.space3
                Text {
                    text: "#"
                    textFormat: Text.PlainText
                    font: AppTheme.bodyLarge
                    color: page.draft.ink
                }
                TextField {
                    id: hexField
                    objectName: "custom-palette-hex"
                    Layout.preferredWidth: 140
                    color: page.draft.ink
                    font: AppTheme.bodyLarge
                    inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
                    leftPadding: Metrics.space5
                    rightPadding: Metrics.space5
                    topPadding: Metrics.space4
                    bottomPadding: Metrics.space4
                    verticalAlignment: TextInput.AlignVCenter
                    background: Rectangle {
                        implicitHeight: Metrics.controlLg
                        radius: Metrics.radiusMd
                        color: page.draft.cardBackground
                        border.width: 1
                        border.color: page.draft.outline
                    }
                    Component.onCompleted: text = vm.hexText
                    onTextEdited: vm.hexText = text
                    onEditingFinished: vm.applyHex()
                }
                Item { Layout.fillWidth: true }
            }
        }
    }

    footer: Item {
        implicitHeight: confirmButton.implicitHeight + 24
        DraftButton {
            id: confirmButton
            objectName: "custom-palette-confirm"
            x: 16
            y: 8
            width: parent.width - 32
            colors: page.draft
            filled: true
            text: L10n.t("customPaletteConfirm")
            onClicked: vm.confirm()
        }
    }

    // A 16-across knob with a white edge and a soft shadow; it takes no pointer input.
    component Knob: Item {
        id: knob
        property color fill
        width: 16
        height: 16
        Rectangle {
            x: -1
            y: 0
            width: 18
            height: 18
            radius: 9
            color: Qt.rgba(0, 0, 0, 0.4)
            opacity: 0.6
        }
        Rectangle {
            anchors.fill: parent
            radius: Metrics.radiusSm
            color: knob.fill
            border.width: 2
            border.color: "white"
        }
    }

    // A button in the draft's colours: filled in the highlight, or outlined in the accent.
    component DraftButton: Button {
        id: button
        property PaletteColors colors
        property bool filled: false
        property string iconName
        font: AppTheme.labelLarge
        leftPadding: Metrics.space9
        rightPadding: Metrics.space9
        contentItem: RowLayout {
            spacing: Metrics.space3
            Item { Layout.fillWidth: true }
            MaterialIcon {
                visible: button.iconName !== ""
                name: button.iconName
                size: Metrics.iconMd
                color: button.filled ? button.colors.onHighlight : button.colors.ink
            }
            Text {
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: button.filled ? button.colors.onHighlight : button.colors.ink
            }
            Item { Layout.fillWidth: true }
        }
        background: Rectangle {
            implicitHeight: Metrics.controlXl
            implicitWidth: 64
            radius: height / 2
            color: button.filled ? button.colors.highlight : "transparent"
            border.width: button.filled ? 0 : 1
            border.color: Qt.rgba(button.colors.accent.r, button.colors.accent.g, button.colors.accent.b, 0.7)
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: button.filled ? button.colors.onHighlight : button.colors.accent
                opacity: button.down ? 0.16 : button.hovered ? 0.08 : 0
            }
        }
    }

    // One seed slot: a circle of its colour and its label; the selected one edged in the accent.
    component SlotChip: Rectangle {
        id: chip
        property PaletteColors colors
        property string label
        property color fill
        property bool selected
        signal tapped

        implicitHeight: chipColumn.implicitHeight + 20
        radius: Metrics.radiusLg
        color: colors.cardBackground
        border.width: selected ? 2 : 1
        border.color: selected ? colors.accent : Qt.rgba(colors.outline.r, colors.outline.g, colors.outline.b, 0.7)
        Behavior on border.color { ColorAnimation { duration: 200 } }
        Accessible.role: Accessible.Button
        Accessible.name: label

        Column {
            id: chipColumn
            anchors.centerIn: parent
            width: chip.width - 12
            spacing: Metrics.space3
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Metrics.controlXs
                height: Metrics.controlXs
                radius: Metrics.radiusXl
                color: chip.fill
                border.width: 1
                border.color: Qt.rgba(chip.colors.outline.r, chip.colors.outline.g, chip.colors.outline.b, 0.8)
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: chip.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Fonts.font(11, chip.selected ? Font.DemiBold : Font.Medium)
                color: chip.colors.ink
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.tapped()
        }
    }

    // What screens look like in the draft: a list card, a sample item that checks off, two buttons.
    component PreviewMock: Rectangle {
        id: mock
        property PaletteColors colors
        property bool done
        property string counter
        signal toggled

        objectName: "custom-palette-preview"
        implicitHeight: mockColumn.implicitHeight + 28
        radius: Metrics.radius3xl
        color: colors.pageBackground
        border.width: 1
        border.color: Qt.rgba(colors.outline.r, colors.outline.g, colors.outline.b, 0.7)

        ColumnLayout {
            id: mockColumn
            x: 14
            y: 14
            width: mock.width - 28
            spacing: Metrics.space5

            Text {
                text: L10n.t("customPalettePreviewLabel")
                textFormat: Text.PlainText
                font: Fonts.font(13, Font.DemiBold)
                color: mock.colors.headingInk
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: listRow.implicitHeight + 24
                radius: Metrics.radiusLg
                color: mock.colors.cardBackground
                RowLayout {
                    id: listRow
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Metrics.space5
                    MaterialIcon { name: "wb_sunny"; size: 22; color: mock.colors.accent }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Metrics.space1
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("customPalettePreviewListTitle")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Fonts.font(15, Font.DemiBold)
                            color: mock.colors.ink
                        }
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("customPalettePreviewListSubtitle")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.settingsHintFont
                            color: mock.colors.mutedInk
                        }
                    }
                    Text {
                        objectName: "custom-palette-preview-counter"
                        text: mock.counter
                        textFormat: Text.PlainText
                        font: AppTheme.bodyMedium
                        color: mock.colors.mutedInk
                    }
                }
            }
            Rectangle {
                objectName: "custom-palette-preview-sample"
                Layout.fillWidth: true
                implicitHeight: Math.max(Metrics.control2xl, sampleText.implicitHeight + 2 * Metrics.space4)
                radius: Metrics.radiusLg
                color: mock.colors.cardBackground
                RowLayout {
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Metrics.space5
                    MaterialIcon {
                        name: mock.done ? "check_circle" : "radio_button_unchecked"
                        size: Metrics.iconXl
                        color: mock.colors.accent
                    }
                    Text {
                        id: sampleText
                        Layout.fillWidth: true
                        text: L10n.t("customPalettePreviewSample")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: { const f = Fonts.fixed(AppTheme.bodyLarge.pixelSize, Font.DemiBold); f.strikeout = mock.done; return f }
                        color: mock.colors.ink
                    }
                    MaterialIcon { name: "flag"; size: 20; color: AppTheme.readableOn(mock.colors.highlight, mock.colors.cardBackground, 3) }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: mock.toggled()
                }
            }
            Row {
                spacing: Metrics.space4
                DraftButton {
                    colors: mock.colors
                    filled: true
                    iconName: "add"
                    text: L10n.t("customPalettePreviewNew")
                }
                DraftButton {
                    colors: mock.colors
                    text: L10n.t("customPalettePreviewSave")
                }
            }
        }
    }
}
