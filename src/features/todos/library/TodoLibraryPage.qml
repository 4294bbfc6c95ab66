pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillmere.Ui

// The page that makes a todo from a saved template or from the public todo library. Every rule
// lives in TodoLibraryPageModel; this lays it out.
//
// Needs `templates` (TodoUserTemplateController) and `services`, the root's screen services:
// an add opens the window's todo editor (addFromTemplate, addFromLibrary); the page itself creates
// no todo. The profession of a successful library add is listed first the next time the page
// opens (the root sets the store for it with TodoLibraryPageModel::setDefaultPreferences). Its back
// button pops it off its StackView.
Page {
    id: page
    required property TodoUserTemplateController templates
    required property ScreenServices services

    signal backRequested

    objectName: "todoLibraryPage"
    title: L10n.t("todoLibraryTitle")
    background: Rectangle { color: AppTheme.pageBackground }

    TodoLibraryPageModel {
        id: vm
        objectName: "todoLibraryModel"
        templates: page.templates
        onTemplateAddRequested: userTemplate => page.services.addFromTemplate(userTemplate)
        onInitialTabChanged: tabs.currentIndex = vm.initialTab
        onLibraryItemAddRequested: (ticket, profession, item) => {
            page.services.addFromLibrary(profession, item).then(vm.finishLibraryAdd.bind(vm, ticket))
        }
    }

    header: Rectangle {
        implicitHeight: headerColumn.implicitHeight
        color: AppTheme.pageBackground

        ColumnLayout {
            id: headerColumn
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            AppTopBar {
                Layout.fillWidth: true
                title: page.title
                showBack: page.StackView.view !== null
                onBackRequested: {
                    page.backRequested()
                    if (page.StackView.view)
                        page.StackView.view.pop()
                }
            }
            TabBar {
                id: tabs
                objectName: "todo-library-tabs"
                Layout.fillWidth: true
                currentIndex: vm.initialTab
                Material.accent: AppTheme.accent
                background: Rectangle {
                    color: AppTheme.pageBackground
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.5)
                    }
                }

                LibraryTab {
                    objectName: "todo-library-tab-templates"
                    text: L10n.t("todoLibraryMyTemplates")
                }
                LibraryTab {
                    objectName: "todo-library-tab-library"
                    text: L10n.t("todoLibraryPublic")
                }
            }
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex

        // My templates.
        Item {
            objectName: "todo-library-templates-pane"

            AppBusyIndicator {
                anchors.centerIn: parent
                visible: !vm.templatesLoaded
                running: visible
                Material.accent: AppTheme.accent
            }
            CenteredText {
                objectName: "todo-library-templates-empty"
                visible: vm.templatesLoaded && vm.templateRows.count === 0
                text: L10n.t("todoLibraryNoTemplates")
            }
            ListView {
                id: templateList
                objectName: "todo-library-templates-list"
                readonly property real side: Math.max((width - 720) / 2, 16)
                anchors.fill: parent
                visible: vm.templatesLoaded && vm.templateRows.count > 0
                clip: true
                topMargin: 12
                bottomMargin: 16
                spacing: Metrics.space4
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                model: vm.templateRows
                delegate: TemplateRowCard {
                    required property string rowKey
                    x: templateList.side
                    width: templateList.width - 2 * templateList.side
                    objectName: "todo-library-template-" + rowKey
                    buttonObjectName: "todo-library-template-delete-" + rowKey
                    buttonIcon: "delete_outline"
                    buttonToolTip: L10n.t("todoLibraryDeleteTemplate")
                    onTapped: vm.addTemplate(rowKey)
                    onButtonClicked: vm.deleteTemplate(rowKey)
                }
            }
        }

        // The public library.
        Item {
            objectName: "todo-library-public-pane"

            Column {
                objectName: "todo-library-error"
                visible: vm.libraryState === "failed"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: Metrics.space8
                Text {
                    width: parent.width
                    text: vm.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font: AppTheme.bodyMedium
                    color: AppTheme.ink
                }
                AppFilledButton {
                    objectName: "todo-library-retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.t("todoLibraryRetry")
                    onClicked: vm.retry()
                }
            }
            AppBusyIndicator {
                objectName: "todo-library-loading"
                anchors.centerIn: parent
                visible: vm.libraryState === "loading"
                running: visible
                Material.accent: AppTheme.accent
            }
            CenteredText {
                objectName: "todo-library-none"
                visible: vm.libraryState === "loaded" && vm.professions.count === 0
                text: L10n.t("todoLibraryNoneAvailable")
            }
            RowLayout {
                anchors.fill: parent
                visible: vm.libraryState === "loaded" && vm.professions.count > 0
                spacing: 0

                // The rail stands on the card colour; the selected entry takes the page's colour.
                // It widens with the text, so that a profession's words keep whole.
                Rectangle {
                    Layout.preferredWidth: Math.round(88 * Math.max(1, AppTheme.fontScale))
                    Layout.fillHeight: true
                    color: AppTheme.cardColor

                ListView {
                    id: rail
                    objectName: "todo-library-rail"
                    anchors.fill: parent
                    clip: true
                    topMargin: 8
                    bottomMargin: 8
                    boundsBehavior: Flickable.StopAtBounds
                    model: vm.professions
                    delegate: ItemDelegate {
                        id: railEntry
                        required property int index
                        required property string title
                        readonly property bool selected: index === vm.selectedProfession
                        objectName: "todo-library-profession-" + index
                        width: rail.width
                        topPadding: Metrics.space7
                        bottomPadding: Metrics.space7
                        leftPadding: Metrics.space2
                        rightPadding: Metrics.space2
                        onClicked: vm.selectedProfession = index
                        background: Rectangle {
                            color: railEntry.selected ? AppTheme.pageBackground
                                                      : railEntry.hovered ? Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.04)
                                                                          : "transparent"
                            Rectangle {
                                visible: railEntry.selected
                                width: 3
                                height: parent.height - 20
                                anchors.verticalCenter: parent.verticalCenter
                                radius: 1.5
                                color: AppTheme.accent
                            }
                        }
                        contentItem: Text {
                            text: railEntry.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            font: Fonts.fixed(AppTheme.bodyMedium.pixelSize, railEntry.selected ? Font.DemiBold : Font.Normal)
                            color: railEntry.selected ? AppTheme.ink : AppTheme.mutedInk
                        }
                    }
                }
                }
                ListView {
                    id: itemList
                    objectName: "todo-library-items"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    topMargin: 12
                    bottomMargin: 16
                    spacing: Metrics.space4
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    model: vm.items
                    delegate: TemplateRowCard {
                        required property int index
                        x: 12
                        width: Math.min(itemList.width - 24, 720)
                        objectName: "todo-library-item-" + index
                        buttonObjectName: "todo-library-item-add-" + index
                        buttonIcon: "add"
                        buttonToolTip: L10n.t("todoLibraryAddToTodos")
                        onTapped: vm.addLibraryItem(index)
                        onButtonClicked: vm.addLibraryItem(index)
                    }
                }
            }
        }
    }

    // The current tab is drawn in the bar's accent colour.
    component LibraryTab: TabButton {
        font: AppTheme.titleSmall
        Material.foreground: AppTheme.mutedInk
    }

    component CenteredText: Text {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: AppTheme.bodyMedium
        color: AppTheme.mutedInk
    }

    // A template or a library item: an empty ring, the title over its subtitle parts, and one
    // button. A tap anywhere but the button runs `tapped`.
    component TemplateRowCard: Rectangle {
        id: card
        required property string title
        required property string subtitle
        property string buttonObjectName
        property string buttonIcon
        property string buttonToolTip
        signal tapped
        signal buttonClicked

        implicitHeight: Math.max(row.implicitHeight + 24, 56)
        radius: Metrics.radiusLg
        color: area.containsMouse ? Qt.tint(AppTheme.cardColor, Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.03))
                                  : AppTheme.cardColor
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
        Accessible.role: Accessible.Button
        Accessible.name: title

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.tapped()
        }
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: Metrics.space7
            anchors.rightMargin: Metrics.space2
            spacing: Metrics.space6

            Rectangle {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                radius: Metrics.radiusMd
                color: "transparent"
                border.width: 2
                border.color: AppTheme.accentSoft
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Metrics.space1
                Text {
                    Layout.fillWidth: true
                    text: card.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Fonts.fixed(AppTheme.bodyLarge.pixelSize, Font.DemiBold)
                    color: AppTheme.ink
                }
                Text {
                    Layout.fillWidth: true
                    visible: card.subtitle !== ""
                    text: card.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppTheme.bodySmall
                    color: AppTheme.mutedInk
                }
            }
            AppIconButton {
                objectName: card.buttonObjectName
                iconName: card.buttonIcon
                iconSize: Metrics.iconXl
                iconColor: AppTheme.accent
                toolTipText: card.buttonToolTip
                onClicked: card.buttonClicked()
            }
        }
    }
}
