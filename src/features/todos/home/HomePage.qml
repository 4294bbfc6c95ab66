import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Todos.Lists

// The home page: header, hint banners, the supervisor's card, "My Lists" (list or grid), the
// floating "Find Something" button and the slide-in drawer; on a window at least 600 wide the
// lists sit in a left pane beside the selected list.
//
// The app gives the controllers and `pageTargets` (entry key -> page URL, "" when the page does
// not exist yet); the page asks for an entry with openPageRequested(key, properties) and shows an
// entry without a page as unavailable.
Page {
    id: page
    objectName: "homePage"

    property SettingsController settings
    property TodoController todos
    property MailboxController mailbox
    property var pageTargets: ({})
    // The root's supervisor actions, for the status check of every local worker. When none is
    // given the page reads the workers' mailboxes itself.
    property TobbinActions dispatch: null
    // What a list page gets from the app besides its target and title (the page's own
    // properties: controllers, the editor opener, the supervisor's actions); called per page.
    property var listDetailProperties: null
    signal openPageRequested(string key, var properties)

    // The drawer: 0 closed to 1 open.
    property real drawerValue: 0
    readonly property bool drawerVisible: drawerValue > 0 || drawerAnimation.running
    readonly property bool reduceMotion: settings !== null && settings.reduceMotion

    function available(key: string): bool {
        return typeof pageTargets[key] === "string" && pageTargets[key] !== ""
    }
    function availability(): var {
        const out = {}
        for (const key in pageTargets)
            out[key] = available(key)
        return out
    }
    function openEntry(key: string, properties: var) {
        if (available(key))
            openPageRequested(key, properties === undefined ? {} : properties)
    }
    function openDrawer() {
        drawerAnimation.stop()
        drawerAnimation.to = 1
        drawerAnimation.duration = 250 * (1 - drawerValue)
        drawerAnimation.start()
    }
    function closeDrawer() {
        drawerAnimation.stop()
        drawerAnimation.to = 0
        drawerAnimation.duration = 250 * drawerValue
        drawerAnimation.start()
    }
    // Esc (the back key): closes an open drawer, else opens it. It never leaves the app.
    function handleBack() {
        if (drawerVisible)
            closeDrawer()
        else
            openDrawer()
    }
    function showMessage(text: string) {
        if (!snackBar)
            snackBar = snackBarComponent.createObject(page) as AppSnackBar
        snackBar.show(text)
    }
    // Runs `action` once the user proved to know a private list's passcode.
    function withPasscode(listId: string, action: var) {
        passcode().verify(listId, ok => {
            if (ok)
                action()
        })
    }
    // Opens a list or smart list by storage id: the right pane in the split layout, else the list
    // page (when it exists). A private list asks for its passcode first.
    function openList(target: string) {
        const open = () => {
            if (vm.splitLayout) {
                if (page.drawerVisible)
                    page.closeDrawer()
                vm.select(target)
            } else {
                page.pushDetail(target, vm.targetTitle(target), true)
            }
        }
        if (target.startsWith("cat:"))
            withPasscode(target.substring(4), open)
        else
            open()
    }
    function openListMenu(anchor: Item, listId: string, pinned: bool, collapsed: bool, isPrivate: bool) {
        if (!listMenu)
            listMenu = listMenuComponent.createObject(page) as Menu
        listMenu.listId = listId
        listMenu.pinned = pinned
        listMenu.collapsed = collapsed
        listMenu.isPrivate = isPrivate
        listMenu.popup(anchor, 0, anchor.height)
    }
    function checkTobbinStatus() {
        if (!dispatch) {
            vm.checkTobbinStatus()
            return
        }
        if (vm.beginStatusCheck())
            dispatch.checkStatus("").then(page.finishStatusCheck)
    }
    function finishStatusCheck(answer: var) {
        vm.finishStatusCheck(answer.ran === true, answer.failure ? String(answer.failure) : "")
    }
    function deleteList(listId: string) {
        withPasscode(listId, () => {
            deleteConfirm().ask(vm.listName(listId), vm.todoCountInList(listId), ok => {
                if (ok)
                    vm.deleteList(listId)
            })
        })
    }

    // ---- dragging an expanded list to a new place ----------------------------------------------
    // The lifted list's id ("" while no drag runs), the place it was lifted from and the place it
    // would drop at, among the expanded lists.
    property string dragListId: ""
    property int dragFrom: -1
    property int dragPlace: -1
    property bool dragInGrid: false
    property var dragData: ({})
    // The lifted tile or card; a drag whose item goes away (the lists changed under it) ends.
    property Item dragItem: null
    onDragItemChanged: {
        if (dragItem === null && dragListId !== "")
            dragListId = ""
    }
    // The pointer in the viewport, and the point of the item it holds.
    property point dragPointer
    property point dragGrab

    // The view of the lifted list, the top of its first row in the view's content, and the
    // distance between rows (a tile and the spacing under it; a card's cell in the grid).
    readonly property Flickable dragView: dragInGrid ? gridView : listView
    property real dragTop: 0
    property real dragExtent: 1
    // A card's width: the column less the spacing between cards, shared by the columns.
    readonly property real gridCardWidth: (listsViewport.width - (vm.gridColumns - 1) * vm.gridSpacing) / vm.gridColumns

    function beginListDrag(item: Item, index: int, x: real, y: real, inGrid: bool) {
        const tile = item as HomeListTile
        const card = item as HomeGridCard
        if (tile)
            dragData = { listId: tile.listId, title: tile.title, iconName: tile.iconName, stripColor: tile.stripColor,
                         isPrivate: tile.isPrivate, pinned: tile.pinned, doneCount: tile.doneCount,
                         totalCount: tile.totalCount, previewTitles: [] }
        else if (card)
            dragData = { listId: card.listId, title: card.title, iconName: card.iconName, stripColor: card.stripColor,
                         isPrivate: card.isPrivate, pinned: card.pinned, doneCount: card.doneCount,
                         totalCount: card.totalCount, previewTitles: card.previewTitles }
        else
            return
        dragItem = item
        dragInGrid = inGrid
        dragFrom = index
        dragPlace = index
        dragGrab = Qt.point(x, y)
        // Rows and cells are all alike: the lifted one tells where the first sits.
        dragExtent = inGrid ? vm.gridTileHeight + vm.gridSpacing : item.height + listView.spacing
        const row = inGrid ? Math.floor(index / vm.gridColumns) : index
        dragTop = item.mapToItem(dragView.contentItem, 0, 0).y - row * dragExtent
        dragPointer = item.mapToItem(listsViewport, x, y)
        liftedProxy.width = item.width
        liftedProxy.height = item.height
        dragListId = dragData.listId
        updateListDrag()
    }
    function moveListDrag(item: Item, x: real, y: real) {
        if (item !== dragItem || dragListId === "")
            return
        dragPointer = item.mapToItem(listsViewport, x, y)
        updateListDrag()
    }
    function updateListDrag() {
        if (dragListId === "" || !dragItem)
            return
        liftedProxy.x = dragPointer.x - dragGrab.x
        liftedProxy.y = dragPointer.y - dragGrab.y
        const centre = listsViewport.mapToItem(dragView.contentItem, liftedProxy.x + liftedProxy.width / 2,
                                               liftedProxy.y + liftedProxy.height / 2)
        if (dragInGrid)
            dragPlace = vm.gridDropPlace(centre.x, centre.y - dragTop, gridCardWidth, activeLists.count)
        else
            dragPlace = vm.listDropPlace(centre.y - dragTop, dragExtent, activeLists.count)
    }
    function endListDrag(drop: bool) {
        if (dragListId === "")
            return
        const from = dragFrom
        const place = dragPlace
        dragListId = ""
        dragItem = null
        if (drop)
            vm.moveList(from, place)
    }
    // The drop indicator's box in the view's content for a place.
    function dropCell(place) {
        if (place < 0)
            return Qt.rect(0, 0, 0, 0)
        if (dragInGrid) {
            const column = place % vm.gridColumns
            const row = Math.floor(place / vm.gridColumns)
            return Qt.rect(column * (gridCardWidth + vm.gridSpacing), dragTop + row * dragExtent, gridCardWidth,
                           vm.gridTileHeight)
        }
        return Qt.rect(0, dragTop + vm.dropTarget(dragFrom, place) * dragExtent - 5.5, listView.width, 3)
    }

    focus: true
    Keys.onEscapePressed: handleBack()
    background: Rectangle { color: AppTheme.pageBackground }

    readonly property HomePageViewModel viewModel: vm
    HomePageViewModel {
        id: vm
        settings: page.settings
        todos: page.todos
        windowWidth: page.width
        onMessage: text => page.showMessage(text)
        onSplitLayoutChanged: page.followSplitLayout()
    }
    // Crossing the split width: an open list page folds into the right pane, and the selection
    // opens as a page (without a transition) when the window narrows.
    function followSplitLayout() {
        if (width <= 0)
            return
        const step = vm.followSplitLayout()
        if (step === "collapse" || step === "expand") {
            splitStep.step = step
            splitStep.restart()
        }
    }
    // After the current frame.
    Timer {
        id: splitStep
        property string step
        interval: 0
        onTriggered: {
            if (step === "collapse")
                page.collapseDetailPage()
            else
                page.expandSelection()
        }
    }
    function collapseDetailPage() {
        const stack = page.StackView.view
        if (!stack || !page.detailPage || !vm.splitLayout)
            return
        const target = page.detailTarget
        page.detailPage = null
        stack.pop(page, StackView.Immediate)
        vm.select(target)
    }
    function expandSelection() {
        if (vm.splitLayout || vm.selection === "" || page.detailPage)
            return
        // The pushed page starts without the pane's search.
        page.splitPaneSearching = false
        page.pushDetail(vm.selection, vm.selectionTitle, false)
    }
    // Whether the split pane's list page has its in-page search open.
    property bool splitPaneSearching: false
    // The list page of a target over the home page.
    property Item detailPage: null
    property string detailTarget
    function detailProperties(target: string, title: string): var {
        const host = page.listDetailProperties
        const given = typeof host === "function" ? host() : {}
        given.target = target
        given.title = title
        return given
    }
    function pushDetail(target: string, title: string, animate: bool) {
        const stack = page.StackView.view
        if (!stack || !page.available("listDetail"))
            return
        page.detailTarget = target
        page.detailPage = stack.push(page.pageTargets.listDetail, page.detailProperties(target, title),
                                     animate ? StackView.PushTransition : StackView.Immediate)
    }
    Component.onCompleted: followSplitLayout()
    onWidthChanged: followSplitLayout()

    TodoCategoryListModel {
        id: activeSource
        // The section first: each of these takes a pass over the todos once both controllers are set.
        section: "expanded"
        settings: page.settings
        todos: page.todos
    }
    TodoCategoryListModel {
        id: collapsedSource
        section: "collapsed"
        settings: page.settings
        // Their counts show only while the section is open: no pass over the todos before.
        todos: page.collapsedExpanded ? page.todos : null
    }
    HomeListModel {
        id: activeLists
        lists: activeSource
        todos: page.todos
        previewCount: vm.layoutMode === "grid" ? vm.previewLineCount : 0
        selectedId: vm.splitLayout && vm.selection.startsWith("cat:") ? vm.selection.substring(4) : ""
    }
    HomeListModel {
        id: collapsedLists
        lists: collapsedSource
        todos: page.todos
        previewCount: vm.layoutMode === "grid" && page.collapsedExpanded ? vm.previewLineCount : 0
        selectedId: activeLists.selectedId
    }
    property bool collapsedExpanded: false

    NumberAnimation {
        id: drawerAnimation
        target: page
        property: "drawerValue"
        easing.type: Easing.OutCubic
    }

    // ---- content --------------------------------------------------------------------------------
    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: leftPane
            Layout.fillHeight: true
            Layout.preferredWidth: vm.splitLayout ? vm.leftPaneWidth : page.width
            Layout.fillWidth: !vm.splitLayout

            HomeHeader {
                id: header
                vm: vm
                width: parent.width
                avatarId: page.settings ? page.settings.profileAvatarId : "brand"
                calendarAvailable: page.available("calendar")
                onOpenDrawer: page.openDrawer()
                onOpenCalendar: page.openEntry("calendar", {})
            }
            ColumnLayout {
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 8
                spacing: 10

                // Qt 6.4's loaders and views build their items (a hint, the lists' header and footer)
                // in a context of their own, which a bound component refuses: this page's components
                // are unbound and reach its ids through the context chain.
                // qmllint disable unqualified
                // The hints are built only while they show.
                Loader {
                    objectName: "home-local-only-hint"
                    Layout.fillWidth: true
                    active: vm.showLocalOnlyBanner
                    visible: active
                    sourceComponent: HomeTipBanner {
                        iconName: "cloud_off"
                        message: L10n.t("homeLocalOnlyMessage")
                        actionLabel: L10n.t("homeLocalOnlyAction")
                        actionKey: "home-local-only-hint-login"
                        dismissLabel: L10n.t("homeDontShowAgain")
                        dismissKey: "home-local-only-hint-dismiss"
                        compact: vm.splitLayout
                        onAction: page.openEntry("signIn", {})
                        onDismiss: vm.dismissLocalOnlyBanner()
                    }
                }
                Loader {
                    objectName: "home-tobbin-worker-hint"
                    Layout.fillWidth: true
                    active: vm.showWorkerBanner
                    visible: active
                    sourceComponent: HomeTipBanner {
                        iconName: "auto_awesome"
                        message: vm.workerBannerMessage
                        actionLabel: vm.workerBannerAction
                        actionKey: "home-tobbin-worker-hint-try"
                        dismissLabel: L10n.t("homeDontShowAgain")
                        dismissKey: "home-tobbin-worker-hint-dismiss"
                        compact: vm.workerBannerCompact
                        onAction: page.openEntry("tobbinSettings", {})
                        onDismiss: vm.dismissWorkerBanner()
                    }
                }

                Item {
                    id: listsViewport
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    // The lists scroll in a view of their layout, so that only the rows on screen
                    // are built; the rest of the section is the view's header and footer.
                    ListView {
                        id: listView
                        objectName: "home-scroll"
                        anchors.fill: parent
                        visible: vm.layoutMode !== "grid"
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        spacing: 8
                        // A lifted tile must outlive scrolling out of sight.
                        cacheBuffer: page.dragListId !== "" ? 100000 : 0
                        model: visible && !vm.emptyState ? activeLists : null
                        header: visible ? listsHeader : null
                        footer: visible ? listsFooter : null
                        ScrollBar.vertical: ScrollBar {}
                        // Until the lists are scrolled, the view stays at its top while the header
                        // settles (its texts lay out after the view placed its first row).
                        property bool atTop: true
                        onContentYChanged: atTop = contentY <= originY + 0.5
                        onOriginYChanged: {
                            if (atTop)
                                contentY = originY
                        }
                        delegate: HomeListTile {
                            id: activeTile
                            required property var model
                            required property int index
                            objectName: "list-" + model.id
                            width: listView.width
                            draggable: true
                            selected: model.selected
                            listId: model.id
                            title: model.name
                            iconName: model.iconName
                            stripColor: model.hasColor ? model.listColor : AppTheme.accent
                            isPrivate: model.isPrivate
                            pinned: model.pinned
                            doneCount: model.doneCount
                            totalCount: model.totalCount
                            opacity: page.dragListId === listId ? 0.3 : 1
                            onClicked: page.openList("cat:" + activeTile.listId)
                            onMenuRequested: anchor => page.openListMenu(anchor, activeTile.listId, activeTile.pinned,
                                                                           activeTile.model.collapsed, activeTile.isPrivate)
                            onLiftRequested: (x, y) => page.beginListDrag(activeTile, activeTile.index, x, y, false)
                            onLiftMoved: (x, y) => page.moveListDrag(activeTile, x, y)
                            onLiftEnded: drop => page.endListDrag(drop)
                        }
                        // Where the lifted list would land: a line between tiles.
                        Rectangle {
                            objectName: "home-drop-indicator"
                            parent: listView.contentItem
                            visible: page.dragListId !== "" && !page.dragInGrid && page.dragPlace !== page.dragFrom
                            readonly property rect cell: page.dropCell(page.dragPlace)
                            z: 3
                            x: cell.x
                            y: cell.y
                            width: cell.width
                            height: cell.height
                            radius: 1.5
                            color: AppTheme.accent
                        }
                    }
                    GridView {
                        id: gridView
                        objectName: "home-lists-grid"
                        anchors.fill: parent
                        visible: vm.layoutMode === "grid"
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        // A cell holds its card and the spacing after it; the cards are placed so
                        // that the outer ones meet the column's edges.
                        cellWidth: width / vm.gridColumns
                        cellHeight: vm.gridTileHeight + vm.gridSpacing
                        cacheBuffer: page.dragListId !== "" ? 100000 : 0
                        model: visible && !vm.emptyState ? activeLists : null
                        header: visible ? listsHeader : null
                        footer: visible ? listsFooter : null
                        ScrollBar.vertical: ScrollBar {}
                        // Until the lists are scrolled, the view stays at its top while the header
                        // settles (its texts lay out after the view placed its first row).
                        property bool atTop: true
                        onContentYChanged: atTop = contentY <= originY + 0.5
                        onOriginYChanged: {
                            if (atTop)
                                contentY = originY
                        }
                        delegate: Item {
                            id: activeCell
                            required property var model
                            required property int index
                            width: gridView.cellWidth
                            height: gridView.cellHeight
                            HomeGridCard {
                                id: activeCard
                                objectName: "grid-" + activeCell.model.id
                                x: (activeCell.index % vm.gridColumns) * vm.gridSpacing / vm.gridColumns
                                width: page.gridCardWidth
                                height: vm.gridTileHeight
                                draggable: true
                                previewTitles: activeCell.model.previewTitles
                                showPreviews: vm.previewLineCount > 0
                                listId: activeCell.model.id
                                title: activeCell.model.name
                                iconName: activeCell.model.iconName
                                stripColor: activeCell.model.hasColor ? activeCell.model.listColor : AppTheme.accent
                                isPrivate: activeCell.model.isPrivate
                                pinned: activeCell.model.pinned
                                doneCount: activeCell.model.doneCount
                                totalCount: activeCell.model.totalCount
                                opacity: page.dragListId === listId ? 0.3 : 1
                                onClicked: page.openList("cat:" + activeCard.listId)
                                onMenuRequested: anchor => page.openListMenu(anchor, activeCard.listId, activeCard.pinned,
                                                                               activeCell.model.collapsed, activeCard.isPrivate)
                                onLiftRequested: (x, y) => page.beginListDrag(activeCard, activeCell.index, x, y, true)
                                onLiftMoved: (x, y) => page.moveListDrag(activeCard, x, y)
                                onLiftEnded: drop => page.endListDrag(drop)
                            }
                        }
                        // Where the lifted list would land: an outlined cell.
                        Rectangle {
                            objectName: "home-drop-indicator"
                            parent: gridView.contentItem
                            visible: page.dragListId !== "" && page.dragInGrid && page.dragPlace !== page.dragFrom
                            readonly property rect cell: page.dropCell(page.dragPlace)
                            z: 3
                            x: cell.x
                            y: cell.y
                            width: cell.width
                            height: cell.height
                            radius: 14
                            color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.08)
                            border.width: 2
                            border.color: AppTheme.accent
                        }
                    }

                    // Above the lists: the supervisor's card, "My Lists" with its layout controls
                    // and the first start's empty state.
                    Component {
                        id: listsHeader
                        ColumnLayout {
                            width: listsViewport.width
                            spacing: 0

                            HomeTobbinCard {
                                Layout.fillWidth: true
                                // The card's own `vm` would shadow the page's here.
                                vm: page.viewModel
                                selected: vm.splitLayout && vm.selection === "tobbin"
                                settingsAvailable: page.available("tobbinSettings")
                                onTapped: page.openList("tobbin")
                                onSettingsRequested: page.openEntry("tobbinSettings", {})
                                onRefreshRequested: page.checkTobbinStatus()
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 16
                                Layout.bottomMargin: 4
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: L10n.t("homeMyLists")
                                    font: AppTheme.font(13, Font.DemiBold)
                                    color: AppTheme.accentSoft
                                }
                                AbstractButton {
                                    id: gridSizeButton
                                    objectName: "home-lists-grid-size"
                                    visible: vm.showLayoutControls && vm.layoutMode === "grid"
                                    hoverEnabled: true
                                    implicitHeight: 32
                                    leftPadding: 8
                                    rightPadding: 4
                                    // The menu is built the first time it opens.
                                    property Menu menu: null
                                    onClicked: {
                                        if (!menu)
                                            menu = gridSizeMenu.createObject(gridSizeButton) as Menu
                                        menu.popup(gridSizeButton, 0, gridSizeButton.height)
                                    }
                                    AppToolTip {
                                        text: L10n.t("homeGridSizeTooltip")
                                        visible: gridSizeButton.hovered
                                        delay: 500
                                    }
                                    contentItem: RowLayout {
                                        spacing: 0
                                        Label {
                                            text: vm.gridSizeLabel
                                            font: AppTheme.bodyMedium
                                            color: AppTheme.ink
                                        }
                                        MaterialIcon {
                                            name: "arrow_drop_down"
                                            size: 20
                                            color: AppTheme.mutedInk
                                        }
                                    }
                                    background: Rectangle {
                                        radius: 8
                                        color: gridSizeButton.hovered ? AppTheme.highlightSoft : "transparent"
                                    }
                                    Component {
                                        id: gridSizeMenu
                                        Menu {
                                            Repeater {
                                                model: ["small", "medium", "large"]
                                                delegate: MenuItem {
                                                    required property string modelData
                                                    objectName: "home-grid-size-" + modelData
                                                    text: vm.gridSizeLabelOf(modelData)
                                                    checkable: true
                                                    checked: vm.gridSize === modelData
                                                    onTriggered: vm.setGridSize(modelData)
                                                }
                                            }
                                        }
                                    }
                                }
                                AppIconButton {
                                    objectName: "home-lists-layout-list"
                                    visible: vm.showLayoutControls
                                    iconName: "view_agenda"
                                    iconSize: 20
                                    iconColor: vm.layoutMode === "list" ? AppTheme.accent : AppTheme.mutedInk
                                    checked: vm.layoutMode === "list"
                                    toolTipText: L10n.t("homeListLayout")
                                    onClicked: vm.setLayoutMode("list")
                                }
                                AppIconButton {
                                    objectName: "home-lists-layout-grid"
                                    visible: vm.showLayoutControls
                                    iconName: "grid_view"
                                    iconSize: 20
                                    iconColor: vm.layoutMode === "grid" ? AppTheme.accent : AppTheme.mutedInk
                                    checked: vm.layoutMode === "grid"
                                    toolTipText: L10n.t("homeGridLayout")
                                    onClicked: vm.setLayoutMode("grid")
                                }
                            }

                            // The first start: no list and no todo.
                            ColumnLayout {
                                objectName: "home-empty-state"
                                visible: vm.emptyState
                                Layout.fillWidth: true
                                Layout.leftMargin: 8
                                Layout.rightMargin: 8
                                Layout.topMargin: 24
                                Layout.bottomMargin: 24
                                spacing: 20
                                Label {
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
                                    enabled: page.available("library")
                                    text: L10n.t("homeCreateFirstTodo")
                                    onClicked: page.openEntry("library", {})
                                }
                            }
                        }
                    }
                    // Below the lists: a new list, Other, the collapsed lists and room for the
                    // floating button.
                    Component {
                        id: listsFooter
                        ColumnLayout {
                            width: listsViewport.width
                            spacing: 0

                            // The spacing after the last row (a grid row brings its own).
                            Item {
                                Layout.preferredHeight: vm.emptyState || activeLists.count === 0 ? 0
                                                        : vm.layoutMode === "grid" ? 4 : 8
                            }
                            ItemDelegate {
                                objectName: "home-create-list"
                                visible: !vm.emptyState
                                Layout.fillWidth: true
                                enabled: page.available("listEditor")
                                onClicked: page.openEntry("listEditor", {})
                                contentItem: RowLayout {
                                    spacing: 12
                                    opacity: parent.enabled ? 1 : 0.5
                                    MaterialIcon {
                                        name: "add"
                                        size: 22
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: L10n.t("homeNewList")
                                        font: AppTheme.titleSmall
                                        color: AppTheme.accent
                                    }
                                }
                            }
                            HomeListTile {
                                objectName: "home-other-list"
                                visible: !vm.emptyState && vm.otherTotalCount > 0
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                Layout.bottomMargin: 8
                                hasMenu: false
                                iconName: "folder_off"
                                title: L10n.t("homeOtherList")
                                subtitle: L10n.t("homeOtherSubtitle")
                                doneCount: vm.otherDoneCount
                                totalCount: vm.otherTotalCount
                                selected: vm.splitLayout && vm.selection === "orphan"
                                onClicked: page.openList("orphan")
                            }
                            ItemDelegate {
                                objectName: "home-collapsed-lists"
                                visible: !vm.emptyState && vm.collapsedListCount > 0
                                Layout.fillWidth: true
                                onClicked: page.collapsedExpanded = !page.collapsedExpanded
                                contentItem: RowLayout {
                                    spacing: 8
                                    Label {
                                        text: L10n.t("homeCollapsed")
                                        font: AppTheme.font(13, Font.DemiBold)
                                        color: AppTheme.mutedInk
                                    }
                                    Label {
                                        text: String(vm.collapsedListCount)
                                        font: AppTheme.bodySmall
                                        color: AppTheme.mutedInk
                                    }
                                    Item { Layout.fillWidth: true }
                                    MaterialIcon {
                                        name: page.collapsedExpanded ? "expand_less" : "expand_more"
                                        size: 22
                                        color: AppTheme.mutedInk
                                    }
                                }
                            }
                            Repeater {
                                model: !vm.emptyState && page.collapsedExpanded && vm.layoutMode === "list"
                                       ? collapsedLists : null
                                delegate: HomeListTile {
                                    id: collapsedTile
                                    required property var model
                                    objectName: "list-" + model.id
                                    Layout.fillWidth: true
                                    Layout.bottomMargin: 8
                                    selected: model.selected
                                    listId: model.id
                                    title: model.name
                                    iconName: model.iconName
                                    stripColor: model.hasColor ? model.listColor : AppTheme.accent
                                    isPrivate: model.isPrivate
                                    pinned: model.pinned
                                    doneCount: model.doneCount
                                    totalCount: model.totalCount
                                    onClicked: page.openList("cat:" + collapsedTile.listId)
                                    onMenuRequested: anchor => page.openListMenu(anchor, collapsedTile.listId, collapsedTile.pinned,
                                                                                   collapsedTile.model.collapsed, collapsedTile.isPrivate)
                                }
                            }
                            Grid {
                                id: collapsedGrid
                                visible: !vm.emptyState && page.collapsedExpanded && vm.layoutMode === "grid"
                                Layout.fillWidth: true
                                Layout.bottomMargin: 4
                                columns: vm.gridColumns
                                spacing: vm.gridSpacing
                                Repeater {
                                    model: collapsedGrid.visible ? collapsedLists : null
                                    delegate: HomeGridCard {
                                        id: collapsedCard
                                        required property var model
                                        objectName: "grid-" + model.id
                                        width: page.gridCardWidth
                                        height: vm.gridTileHeight
                                        previewTitles: model.previewTitles
                                        showPreviews: vm.previewLineCount > 0
                                        listId: model.id
                                        title: model.name
                                        iconName: model.iconName
                                        stripColor: model.hasColor ? model.listColor : AppTheme.accent
                                        isPrivate: model.isPrivate
                                        pinned: model.pinned
                                        doneCount: model.doneCount
                                        totalCount: model.totalCount
                                        onClicked: page.openList("cat:" + collapsedCard.listId)
                                        onMenuRequested: anchor => page.openListMenu(anchor, collapsedCard.listId, collapsedCard.pinned,
                                                                                       collapsedCard.model.collapsed, collapsedCard.isPrivate)
                                    }
                                }
                            }
                            Label {
                                objectName: "home-no-lists"
                                visible: vm.showNoListsText
                                Layout.fillWidth: true
                                Layout.margins: 24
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
                        visible: page.dragListId !== ""
                        z: 5
                        scale: 1.03
                        Rectangle {
                            anchors.fill: parent
                            anchors.topMargin: 6
                            anchors.bottomMargin: -6
                            radius: 16
                            color: Qt.rgba(0, 0, 0, AppTheme.isDark ? 0.4 : 0.16)
                        }
                        HomeLazyListItem {
                            anchors.fill: parent
                            active: liftedProxy.visible
                            keyed: false
                            enabled: false
                            asCard: page.dragInGrid
                            listId: page.dragData.listId ?? ""
                            title: page.dragData.title ?? ""
                            iconName: page.dragData.iconName ?? "list_alt"
                            stripColor: page.dragData.stripColor ?? AppTheme.accent
                            isPrivate: page.dragData.isPrivate ?? false
                            pinned: page.dragData.pinned ?? false
                            doneCount: page.dragData.doneCount ?? 0
                            totalCount: page.dragData.totalCount ?? 0
                            previewTitles: page.dragData.previewTitles ?? []
                            showPreviews: vm.previewLineCount > 0
                        }
                    }
                    // Near the top or bottom edge the lifted list scrolls the lists.
                    Timer {
                        interval: 20
                        repeat: true
                        running: page.dragListId !== ""
                        onTriggered: {
                            const step = vm.dragScrollStep(liftedProxy.y, liftedProxy.y + liftedProxy.height,
                                                           listsViewport.height)
                            const view = page.dragView
                            const limit = Math.max(view.originY, view.originY + view.contentHeight - view.height)
                            const next = Math.max(view.originY, Math.min(limit, view.contentY + step))
                            if (next === view.contentY)
                                return
                            view.contentY = next
                            page.updateListDrag()
                        }
                    }

                    AppFilledButton {
                        id: findButton
                        objectName: "home-find-something"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 12
                        enabled: page.available("library")
                        text: L10n.t("homeFindSomething")
                        onClicked: page.openEntry("library", {})
                        leftPadding: 16
                        contentItem: RowLayout {
                            spacing: 6
                            MaterialIcon {
                                name: "local_library"
                                size: 18
                                color: AppTheme.onHighlight
                            }
                            Label {
                                text: findButton.text
                                font: AppTheme.labelLarge
                                color: AppTheme.onHighlight
                            }
                        }
                        AppToolTip {
                            text: L10n.t("homeUnavailable")
                            visible: !findButton.enabled && findHover.hovered
                            delay: 300
                        }
                        HoverHandler { id: findHover }
                        opacity: enabled ? 1 : 0.6
                    }
                }
            }
        }
        Rectangle {
            visible: vm.splitLayout
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: AppTheme.outlineVariant
        }
        // The selected list's pane; a placeholder while nothing is selected. A new selection builds
        // a fresh page.
        Item {
            id: detailPane
            objectName: "split-detail-pane"
            visible: vm.splitLayout
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property bool showsList: vm.selection !== "" && page.available("listDetail")

            // qmllint disable unqualified
            Repeater {
                model: detailPane.visible && detailPane.showsList ? [vm.selection] : []
                delegate: Loader {
                    id: paneLoader
                    required property string modelData
                    width: detailPane.width
                    height: detailPane.height
                    Component.onCompleted: {
                        page.splitPaneSearching = false
                        const given = page.detailProperties(paneLoader.modelData, vm.targetTitle(paneLoader.modelData))
                        given.embedded = true
                        paneLoader.setSource(page.pageTargets.listDetail, given)
                    }
                    onLoaded: {
                        const pane = paneLoader.item
                        pane.inPageSearchChanged.connect(() => page.splitPaneSearching = pane.inPageSearch)
                    }
                }
            }
            // qmllint enable unqualified
            // Built only while it shows.
            // qmllint disable unqualified
            Loader {
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 420)
                active: detailPane.visible && !detailPane.showsList
                sourceComponent: ColumnLayout {
                    objectName: "split-detail-placeholder-pane"
                    spacing: 16
                    MaterialIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "view_agenda"
                        size: 40
                        color: AppTheme.accentSoft
                    }
                    Label {
                        objectName: "split-detail-placeholder"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: L10n.t("homeSplitPlaceholder1") + "\n" + L10n.t("homeSplitPlaceholder2")
                        wrapMode: Text.Wrap
                        lineHeight: 1.5
                        font: AppTheme.bodyMedium
                        color: AppTheme.mutedInk
                    }
                    AppOutlinedButton {
                        Layout.alignment: Qt.AlignHCenter
                        enabled: page.available("library")
                        text: L10n.t("homeFindSomething")
                        onClicked: page.openEntry("library", {})
                    }
                }
            }
            // qmllint enable unqualified
        }
    }

    // ---- drawer ---------------------------------------------------------------------------------
    property real _dragStart: 0
    function _dragBegin() {
        drawerAnimation.stop()
        _dragStart = drawerValue
    }
    function _dragMove(dx: real) {
        drawerValue = vm.drawerDragValue(_dragStart, dx, vm.drawerWidth)
    }
    function _dragEnd(velocity: real) {
        if (vm.drawerSettlesOpen(drawerValue, _dragStart, velocity))
            openDrawer()
        else
            closeDrawer()
    }
    // A horizontal drag on the edge strip, the scrim or the drawer moves the drawer.
    component DrawerDrag: DragHandler {
        id: drag
        signal began
        signal moved(real dx)
        signal ended(real velocity)
        target: null
        yAxis.enabled: false
        onActiveChanged: {
            if (active)
                drag.began()
            else
                drag.ended(drag.centroid.velocity.x)
        }
        onTranslationChanged: {
            if (active)
                drag.moved(drag.translation.x)
        }
    }

    Item {
        objectName: "home-drawer-edge"
        visible: !page.drawerVisible
        width: vm.edgeStripWidth
        height: parent.height
        DrawerDrag {
            onBegan: page._dragBegin()
            onMoved: dx => page._dragMove(dx)
            onEnded: velocity => page._dragEnd(velocity)
        }
    }
    Rectangle {
        objectName: "home-drawer-scrim"
        anchors.fill: parent
        visible: page.drawerVisible
        color: Qt.rgba(0, 0, 0, 0.18 * page.drawerValue)
        MouseArea {
            anchors.fill: parent
            onClicked: page.closeDrawer()
        }
        DrawerDrag {
            onBegan: page._dragBegin()
            onMoved: dx => page._dragMove(dx)
            onEnded: velocity => page._dragEnd(velocity)
        }
    }
    // Built while it shows: the first frame does without it.
    Loader {
        id: drawer
        visible: page.drawerVisible
        width: vm.drawerWidth
        height: parent.height
        x: vm.drawerX(page.drawerValue, width, page.reduceMotion)
        readonly property bool wanted: page.drawerVisible
        onWantedChanged: {
            if (wanted)
                setSource(Qt.resolvedUrl("HomeDrawerPanel.qml"), { vm: vm, objectName: "home-drawer" })
            else
                source = ""
        }
        onLoaded: {
            const panel = drawer.item as HomeDrawerPanel
            panel.avatarId = Qt.binding(() => page.settings ? page.settings.profileAvatarId : "brand")
            panel.unreadMail = Qt.binding(() => page.mailbox ? page.mailbox.unreadCount : 0)
            panel.available = Qt.binding(() => page.availability())
        }
        Connections {
            target: drawer.item
            ignoreUnknownSignals: true
            function onSmartListRequested(target: string) {
                page.openList(target)
            }
            function onEntryRequested(key: string) {
                page.closeDrawer()
                page.openEntry(key, {})
            }
        }
        DrawerDrag {
            onBegan: page._dragBegin()
            onMoved: dx => page._dragMove(dx)
            onEnded: velocity => page._dragEnd(velocity)
        }
    }

    // ---- list menu, dialogs and sheets ---------------------------------------------------------
    // The list menu, built the first time it opens.
    property var listMenu: null
    // qmllint disable unqualified
    Component {
        id: listMenuComponent
        Menu {
            id: menu
            objectName: "list-menu"
            property string listId
            property bool pinned
            property bool collapsed
            property bool isPrivate

            MenuItem {
                objectName: "list-pin"
                visible: !menu.isPrivate
                height: visible ? implicitHeight : 0
                text: menu.pinned ? L10n.t("listMenuUnpin") : L10n.t("listMenuPin")
                onTriggered: {
                    if (vm.togglePinned(menu.listId))
                        page.showPinGuide()
                }
            }
            MenuSeparator {
                visible: !menu.isPrivate
                height: visible ? implicitHeight : 0
            }
            MenuItem {
                objectName: "list-share"
                enabled: page.available("sharePreview")
                text: L10n.t("listMenuShare")
                onTriggered: {
                    const id = menu.listId
                    page.withPasscode(id, () => page.openEntry("sharePreview", { listId: id }))
                }
            }
            MenuItem {
                objectName: "list-print"
                text: L10n.t("listMenuPrint")
                onTriggered: {
                    const id = menu.listId
                    page.withPasscode(id, () => vm.printList(id))
                }
            }
            MenuSeparator {}
            MenuItem {
                objectName: "list-edit"
                enabled: page.available("listEditor")
                text: L10n.t("listMenuEdit")
                onTriggered: page.openEntry("listEditor", { listId: menu.listId })
            }
            MenuItem {
                objectName: "list-collapse"
                text: menu.collapsed ? L10n.t("listMenuUncollapse") : L10n.t("listMenuCollapse")
                onTriggered: vm.toggleCollapsed(menu.listId)
            }
            MenuSeparator {}
            MenuItem {
                objectName: "list-delete"
                text: L10n.t("listMenuDelete")
                onTriggered: page.deleteList(menu.listId)
            }
        }
    }
    // qmllint enable unqualified

    // The dialogs are built the first time they are needed.
    property PrivatePasscodeDialog passcodeDialog: null
    property ListDeleteConfirmDialog deleteDialog: null
    property PinnedWidgetGuideSheet pinGuide: null
    function passcode(): PrivatePasscodeDialog {
        if (!passcodeDialog) {
            passcodeDialog = Qt.createComponent(Qt.resolvedUrl("PrivatePasscodeDialog.qml"))
                                 .createObject(page, { settings: page.settings }) as PrivatePasscodeDialog
            passcodeDialog.closed.connect(() => page.forceActiveFocus())
        }
        return passcodeDialog
    }
    function deleteConfirm(): ListDeleteConfirmDialog {
        if (!deleteDialog) {
            deleteDialog = Qt.createComponent(Qt.resolvedUrl("ListDeleteConfirmDialog.qml"))
                               .createObject(page) as ListDeleteConfirmDialog
            deleteDialog.closed.connect(() => page.forceActiveFocus())
        }
        return deleteDialog
    }
    function showPinGuide() {
        if (!pinGuide) {
            pinGuide = Qt.createComponent("qrc:/Quillmere/Todos/Lists/PinnedWidgetGuideSheet.qml")
                           .createObject(page) as PinnedWidgetGuideSheet
            pinGuide.finished.connect(() => {
                vm.markPinGuideSeen()
                page.forceActiveFocus()
            })
        }
        pinGuide.open()
    }

    // Built with the first message.
    property AppSnackBar snackBar: null
    Component {
        id: snackBarComponent
        AppSnackBar {
            objectName: "home-snack-bar"
            anchors.bottomMargin: 24
            duration: 3000
            z: 10
        }
    }
}
