import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The home page's lists pane below its banners: the supervisor's card, "My Lists" with its layout
// controls, the expanded lists as tiles or grid cards (a press and hold lifts one to move it), a
// new list, Other, the collapsed lists and the floating "Find Something" button. Only the rows on
// screen are built: the lists scroll in a view of their layout, the rest of the section is the
// view's header and footer.
//
// The page asks for nothing but the view model and the controllers; what the user picks comes
// back as signals.
Item {
    id: pane
    objectName: "home-lists-pane"

    required property HomePageViewModel vm
    property ListsController lists
    property TodoController todos
    // Whether the collapsed lists show.
    property bool collapsedExpanded: false
    // A card's width: the column less the spacing between cards, shared by the columns.
    readonly property real gridCardWidth: (pane.width - (pane.vm.gridColumns - 1) * pane.vm.gridSpacing) / pane.vm.gridColumns
    readonly property bool inGrid: pane.vm.layoutMode === HomePageViewModel.GridLayout
    // The view of the lists in the layout shown.
    readonly property Flickable view: pane.inGrid ? gridView : listView

    signal listOpened(int kind, string listId)  // kind: ListKind.Kind; listId for a user list
    signal listMenuRequested(Item anchor, string listId, bool pinned, bool collapsed, bool isPrivate)
    signal entryRequested(int page)  // AppPage.Kind
    signal statusCheckRequested

    // The grid size menu, built the first time it opens.
    property Menu gridMenu: null
    // Closes the grid size menu when it is open; answers whether it was.
    function closeMenu(): bool {
        if (!gridMenu || !gridMenu.opened)
            return false
        gridMenu.close()
        return true
    }
    // The lifted tile's or card's own properties: its copy under the pointer shows them.
    function liftedEntry(item: Item): var {
        const tile = item as HomeListTile
        if (tile)
            return { listId: tile.listId, name: tile.name, iconName: tile.iconName, listColor: tile.listColor,
                     hasColor: tile.hasColor, isPrivate: tile.isPrivate, pinned: tile.pinned, selected: false,
                     collapsed: tile.collapsed, doneCount: tile.doneCount, totalCount: tile.totalCount }
        const card = item as HomeGridCard
        if (card)
            return { listId: card.listId, name: card.name, iconName: card.iconName, listColor: card.listColor,
                     hasColor: card.hasColor, isPrivate: card.isPrivate, pinned: card.pinned, collapsed: card.collapsed,
                     doneCount: card.doneCount, totalCount: card.totalCount, previewTitles: card.previewTitles,
                     showPreviews: card.showPreviews }
        return {}
    }
    function lift(item: Item, listId: string, x: real, y: real) {
        // The copy is built as the drag starts: its properties first.
        liftedCopy.entry = pane.liftedEntry(item)
        listDrag.lift(item, listId, x, y)
    }

    TodoCategoryListModel {
        id: activeSource
        // The section first: each of these takes a pass over the todos once both controllers are set.
        section: "expanded"
        lists: pane.lists
        todos: pane.todos
    }
    TodoCategoryListModel {
        id: collapsedSource
        section: "collapsed"
        lists: pane.lists
        // Their counts show only while the section is open: no pass over the todos before.
        todos: pane.collapsedExpanded ? pane.todos : null
    }
    HomeListModel {
        id: activeLists
        lists: activeSource
        todos: pane.todos
        previewCount: pane.inGrid ? pane.vm.previewLineCount : 0
        selectedId: pane.vm.splitLayout && pane.vm.selection.startsWith("cat:") ? pane.vm.selection.substring(4) : ""
    }
    // Its rows and previews follow the lists only while they show.
    HomeListModel {
        id: collapsedLists
        lists: pane.collapsedExpanded ? collapsedSource : null
        todos: pane.collapsedExpanded ? pane.todos : null
        previewCount: pane.inGrid && pane.collapsedExpanded ? pane.vm.previewLineCount : 0
        selectedId: activeLists.selectedId
    }

    // Moves an expanded list: the drop lands the list that was lifted, wherever the rows went meanwhile.
    ReorderDrag {
        id: listDrag
        layout: pane.inGrid ? ReorderDrag.GridCells : ReorderDrag.UniformRows
        view: pane.inGrid ? gridView : listView
        viewport: pane
        model: activeLists
        keyRole: "listId"
        count: activeLists.count
        spacing: pane.inGrid ? pane.vm.gridSpacing : listView.spacing
        columns: pane.vm.gridColumns
        cellWidth: pane.gridCardWidth
        cellHeight: pane.vm.gridTileHeight
        onDropped: (key, from, place) => pane.vm.moveList(from, place)
    }

    // Qt 6.4's loaders and views build their items (the lists' header and footer, their rows) in a
    // context of their own, which a bound component refuses: these components are unbound and
    // reach the pane's ids through the context chain.
    // qmllint disable unqualified
    // A list as a tile, in the list layout's view and among the collapsed lists alike; an expanded
    // one can be lifted.
    Component {
        id: tileDelegate
        HomeListTile {
            id: tile
            objectName: "list-" + tile.listId
            width: tile.ListView.view ? tile.ListView.view.width : tile.implicitWidth
            Layout.fillWidth: true
            Layout.bottomMargin: Metrics.space4
            draggable: !tile.collapsed
            opacity: listDrag.key === tile.listId ? 0.3 : 1
            onClicked: pane.listOpened(ListKind.Category, tile.listId)
            onMenuRequested: anchor => pane.listMenuRequested(anchor, tile.listId, tile.pinned, tile.collapsed,
                                                               tile.isPrivate)
            onLiftRequested: (x, y) => pane.lift(tile, tile.listId, x, y)
            onLiftMoved: (x, y) => listDrag.move(tile, x, y)
            onLiftEnded: drop => drop ? listDrag.drop() : listDrag.cancel()
        }
    }
    // A list as a grid card, likewise. In the grid's cells (a card and the spacing after it) the
    // cards are shifted so that the outer ones meet the column's edges.
    Component {
        id: cardDelegate
        HomeGridCard {
            id: card
            required property int index
            objectName: "grid-" + card.listId
            width: pane.gridCardWidth
            height: pane.vm.gridTileHeight
            transform: Translate {
                x: card.GridView.view ? (card.index % pane.vm.gridColumns) * pane.vm.gridSpacing / pane.vm.gridColumns : 0
            }
            showPreviews: pane.vm.previewLineCount > 0
            draggable: !card.collapsed
            opacity: listDrag.key === card.listId ? 0.3 : 1
            onClicked: pane.listOpened(ListKind.Category, card.listId)
            onMenuRequested: anchor => pane.listMenuRequested(anchor, card.listId, card.pinned, card.collapsed,
                                                               card.isPrivate)
            onLiftRequested: (x, y) => pane.lift(card, card.listId, x, y)
            onLiftMoved: (x, y) => listDrag.move(card, x, y)
            onLiftEnded: drop => drop ? listDrag.drop() : listDrag.cancel()
        }
    }
    // qmllint enable unqualified

    ListView {
        id: listView
        objectName: "home-scroll"
        anchors.fill: parent
        visible: !pane.inGrid
        // Clipped only once scrolled: at the top nothing lies above the view, and what lies below
        // it is below the window. Unclipped, the first frame draws without scissored copies of the
        // pipelines the rest of the page uses.
        clip: !atTop
        boundsBehavior: Flickable.StopAtBounds
        spacing: Metrics.space4
        // A lifted tile must outlive scrolling out of sight.
        cacheBuffer: listDrag.active ? 100000 : 0
        model: visible && !pane.vm.emptyState ? activeLists : null
        header: visible ? listsHeader : null
        footer: visible ? listsFooter : null
        ScrollBar.vertical: ScrollBar {}
        // Until the lists are scrolled, the view stays at its top while the header settles (its
        // texts lay out after the view placed its first row).
        property bool atTop: true
        onContentYChanged: atTop = contentY <= originY + 0.5
        onOriginYChanged: {
            if (atTop)
                contentY = originY
        }
        delegate: tileDelegate
        // Where the lifted list would land: a line between tiles.
        Rectangle {
            objectName: "home-drop-indicator"
            parent: listView.contentItem
            visible: listDrag.active && !pane.inGrid && listDrag.place !== listDrag.from
            z: 3
            x: 0
            y: listDrag.placeTop(listDrag.dropTarget(listDrag.place)) - 5.5
            width: listView.width
            height: 3
            radius: 1.5
            color: AppTheme.accent
        }
    }
    GridView {
        id: gridView
        objectName: "home-lists-grid"
        anchors.fill: parent
        visible: pane.inGrid
        // As the list's.
        clip: !atTop
        boundsBehavior: Flickable.StopAtBounds
        // A cell holds its card and the spacing after it.
        cellWidth: width / pane.vm.gridColumns
        cellHeight: pane.vm.gridTileHeight + pane.vm.gridSpacing
        cacheBuffer: listDrag.active ? 100000 : 0
        model: visible && !pane.vm.emptyState ? activeLists : null
        header: visible ? listsHeader : null
        footer: visible ? listsFooter : null
        ScrollBar.vertical: ScrollBar {}
        // Until the lists are scrolled, the view stays at its top while the header settles.
        property bool atTop: true
        onContentYChanged: atTop = contentY <= originY + 0.5
        onOriginYChanged: {
            if (atTop)
                contentY = originY
        }
        delegate: cardDelegate
        // Where the lifted list would land: an outlined cell.
        Rectangle {
            objectName: "home-drop-indicator"
            parent: gridView.contentItem
            visible: listDrag.active && pane.inGrid && listDrag.place !== listDrag.from
            readonly property rect box: listDrag.cell(listDrag.place)
            z: 3
            x: box.x
            y: box.y
            width: box.width
            height: box.height
            radius: Metrics.radiusXl
            color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.08)
            border.width: 2
            border.color: AppTheme.accent
        }
    }

    // qmllint disable unqualified
    // and the first start's empty state.
    Component {
        id: listsHeader
        ColumnLayout {
            width: pane.width
            spacing: 0

            HomeTobbinCard {
                Layout.fillWidth: true
                // The card's own `vm` would shadow the page's here.
                vm: pane.vm
                selected: pane.vm.splitLayout && pane.vm.selectedKind === ListKind.Tobbin
                onTapped: pane.listOpened(ListKind.Tobbin, "")
                onSettingsRequested: pane.entryRequested(AppPage.TobbinSettings)
                onRefreshRequested: pane.statusCheckRequested()
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Metrics.space8
                Layout.bottomMargin: Metrics.space2
                spacing: Metrics.space1
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("homeMyLists")
                    font: AppTheme.font(13, Font.DemiBold)
                    color: AppTheme.readableOn(AppTheme.accentSoft, AppTheme.pageBackground)
                }
                // Built only in the grid layout.
                Loader {
                    active: pane.vm.showLayoutControls && pane.vm.layoutMode === HomePageViewModel.GridLayout
                    visible: active
                    sourceComponent: AbstractButton {
                        id: gridSizeButton
                        objectName: "home-lists-grid-size"
                        hoverEnabled: true
                        implicitHeight: Metrics.controlSm
                        leftPadding: Metrics.space4
                        rightPadding: Metrics.space2
                        onClicked: {
                            if (!pane.gridMenu)
                                pane.gridMenu = gridSizeMenu.createObject(pane) as Menu
                            pane.gridMenu.popup(gridSizeButton, 0, gridSizeButton.height)
                        }
                        HoverToolTip {
                            owner: gridSizeButton
                            text: L10n.t("homeGridSizeTooltip")
                            shown: gridSizeButton.hovered
                            delay: 500
                        }
                        contentItem: RowLayout {
                            spacing: 0
                            Text {
                                text: pane.vm.gridSizeLabel
                                font: AppTheme.bodyMedium
                                color: AppTheme.ink
                            }
                            MaterialIcon {
                                name: "arrow_drop_down"
                                size: Metrics.iconLg
                                color: AppTheme.mutedInk
                            }
                        }
                        background: Rectangle {
                            radius: Metrics.radiusSm
                            color: gridSizeButton.hovered ? AppTheme.highlightSoft : "transparent"
                        }
                        Component {
                            id: gridSizeMenu
                            AppMenu {
                                Repeater {
                                    model: [HomePageViewModel.SmallGrid, HomePageViewModel.MediumGrid, HomePageViewModel.LargeGrid]
                                    delegate: AppMenuItem {
                                        required property int modelData
                                        objectName: "home-grid-size-" + ["small", "medium", "large"][modelData]
                                        text: pane.vm.gridSizeLabelOf(modelData)
                                        checkable: true
                                        checked: pane.vm.gridSize === modelData
                                        onTriggered: pane.vm.setGridSize(modelData)
                                    }
                                }
                            }
                        }
                    }
                }
                HomeMenuButton {
                    objectName: "home-lists-layout-list"
                    visible: pane.vm.showLayoutControls
                    // A tool button's own size, its icon drawn until it is reached.
                    implicitWidth: Metrics.control2xl
                    implicitHeight: Metrics.control2xl
                    hoverBuilds: true
                    iconName: "view_agenda"
                    iconSize: Metrics.iconLg
                    iconColor: pane.vm.layoutMode === HomePageViewModel.ListLayout ? AppTheme.accent : AppTheme.mutedInk
                    checked: pane.vm.layoutMode === HomePageViewModel.ListLayout
                    toolTipText: L10n.t("homeListLayout")
                    onClicked: pane.vm.setLayoutMode(HomePageViewModel.ListLayout)
                }
                HomeMenuButton {
                    objectName: "home-lists-layout-grid"
                    visible: pane.vm.showLayoutControls
                    // A tool button's own size, its icon drawn until it is reached.
                    implicitWidth: Metrics.control2xl
                    implicitHeight: Metrics.control2xl
                    hoverBuilds: true
                    iconName: "grid_view"
                    iconSize: Metrics.iconLg
                    iconColor: pane.vm.layoutMode === HomePageViewModel.GridLayout ? AppTheme.accent : AppTheme.mutedInk
                    checked: pane.vm.layoutMode === HomePageViewModel.GridLayout
                    toolTipText: L10n.t("homeGridLayout")
                    onClicked: pane.vm.setLayoutMode(HomePageViewModel.GridLayout)
                }
            }

            // The first start: no list and no todo. Built only then.
            Loader {
                active: pane.vm.emptyState
                visible: active
                Layout.fillWidth: true
                Layout.leftMargin: Metrics.space4
                Layout.rightMargin: Metrics.space4
                Layout.topMargin: Metrics.space12
                Layout.bottomMargin: Metrics.space12
                sourceComponent: ColumnLayout {
                    objectName: "home-empty-state"
                    spacing: Metrics.space10
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: L10n.t("homeEmptyLine1") + "\n" + L10n.t("homeEmptyLine2")
                        wrapMode: Text.Wrap
                        lineHeight: 1.5
                        font: AppTheme.bodyLarge
                        color: AppTheme.mutedInk
                    }
                    AppFilledButton {
                        objectName: "home-create-first-todo"
                        Layout.alignment: Qt.AlignHCenter
                        text: L10n.t("homeCreateFirstTodo")
                        onClicked: pane.entryRequested(AppPage.Library)
                    }
                }
            }
        }
    }
    // Below the lists: a new list, Other, the collapsed lists and room for the
    // floating button.
    Component {
        id: listsFooter
        ColumnLayout {
            width: pane.width
            spacing: 0

            // The spacing after the last row (a grid row brings its own).
            Item {
                Layout.preferredHeight: pane.vm.emptyState || activeLists.count === 0 ? 0
                                        : pane.vm.layoutMode === HomePageViewModel.GridLayout ? 4 : 8
            }
            ItemDelegate {
                objectName: "home-create-list"
                focusPolicy: Qt.StrongFocus
                visible: !pane.vm.emptyState
                Layout.fillWidth: true
                onClicked: pane.entryRequested(AppPage.ListEditor)
                contentItem: RowLayout {
                    spacing: Metrics.space6
                    opacity: parent.enabled ? 1 : 0.5
                    MaterialIcon {
                        name: "add"
                        size: Metrics.iconXl
                    }
                    Text {
                        Layout.fillWidth: true
                        text: L10n.t("homeNewList")
                        font: AppTheme.titleSmall
                        color: AppTheme.accent
                    }
                }
            }
            // The footer is built with the view's first rows, off screen below them: what it does not
            // show is built when it shows.
            Loader {
                active: !pane.vm.emptyState && pane.vm.otherTotalCount > 0
                visible: active
                Layout.fillWidth: true
                Layout.topMargin: Metrics.space2
                Layout.bottomMargin: Metrics.space4
                sourceComponent: HomeListTile {
                    objectName: "home-other-list"
                    hasMenu: false
                    listId: ""
                    name: L10n.t("homeOtherList")
                    iconName: "folder_off"
                    listColor: "transparent"
                    hasColor: false
                    isPrivate: false
                    pinned: false
                    collapsed: false
                    subtitle: L10n.t("homeOtherSubtitle")
                    doneCount: pane.vm.otherDoneCount
                    totalCount: pane.vm.otherTotalCount
                    selected: pane.vm.splitLayout && pane.vm.selectedKind === ListKind.Orphan
                    onClicked: pane.listOpened(ListKind.Orphan, "")
                }
            }
            Loader {
                active: !pane.vm.emptyState && pane.vm.collapsedListCount > 0
                visible: active
                Layout.fillWidth: true
                sourceComponent: ItemDelegate {
                    objectName: "home-collapsed-lists"
                    focusPolicy: Qt.StrongFocus
                    onClicked: pane.collapsedExpanded = !pane.collapsedExpanded
                    contentItem: RowLayout {
                        spacing: Metrics.space4
                        Text {
                            text: L10n.t("homeCollapsed")
                            font: AppTheme.font(13, Font.DemiBold)
                            color: AppTheme.mutedInk
                        }
                        Text {
                            text: String(pane.vm.collapsedListCount)
                            font: AppTheme.bodySmall
                            color: AppTheme.mutedInk
                        }
                        Item { Layout.fillWidth: true }
                        MaterialIcon {
                            name: pane.collapsedExpanded ? "expand_less" : "expand_more"
                            size: Metrics.iconXl
                            color: AppTheme.mutedInk
                        }
                    }
                }
            }
            Repeater {
                model: !pane.vm.emptyState && pane.collapsedExpanded && pane.vm.layoutMode === HomePageViewModel.ListLayout
                       ? collapsedLists : null
                delegate: tileDelegate
            }
            Grid {
                id: collapsedGrid
                visible: !pane.vm.emptyState && pane.collapsedExpanded && pane.vm.layoutMode === HomePageViewModel.GridLayout
                Layout.fillWidth: true
                Layout.bottomMargin: Metrics.space2
                columns: pane.vm.gridColumns
                spacing: pane.vm.gridSpacing
                Repeater {
                    model: collapsedGrid.visible ? collapsedLists : null
                    delegate: cardDelegate
                }
            }
            Text {
                objectName: "home-no-lists"
                visible: pane.vm.showNoListsText
                Layout.fillWidth: true
                Layout.margins: Metrics.space12
                horizontalAlignment: Text.AlignHCenter
                text: L10n.t("homeNoLists")
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.mutedInk
            }
            Item {
                Layout.preferredHeight: 72
            }
        }
    }
    // qmllint enable unqualified

    // The lifted list, under the pointer.
    Item {
        id: liftedProxy
        objectName: "home-drag-proxy"
        visible: listDrag.active
        x: listDrag.proxy.x
        y: listDrag.proxy.y
        width: listDrag.proxy.width
        height: listDrag.proxy.height
        z: 5
        scale: 1.03
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: Metrics.space3
            anchors.bottomMargin: -6
            radius: Metrics.radius2xl
            color: Qt.rgba(0, 0, 0, AppTheme.isDark ? 0.4 : 0.16)
        }
        HomeLiftedList {
            id: liftedCopy
            anchors.fill: parent
            asCard: pane.inGrid
            active: liftedProxy.visible
        }
    }

    AppFilledButton {
        id: findButton
        objectName: "home-find-something"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Metrics.space6
        text: L10n.t("homeFindSomething")
        onClicked: pane.entryRequested(AppPage.Library)
        leftPadding: Metrics.space8
        contentItem: RowLayout {
            spacing: Metrics.space3
            MaterialIcon {
                name: "local_library"
                size: Metrics.iconMd
                color: AppTheme.onHighlight
            }
            Text {
                text: findButton.text
                font: AppTheme.labelLarge
                color: AppTheme.onHighlight
            }
        }
    }
}
