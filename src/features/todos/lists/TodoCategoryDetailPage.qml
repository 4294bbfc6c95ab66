pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Supervisor

// The todos of one list target: a user list with its groups, the supervisor's list, Today,
// Important, Recently updated or Other. Pushed as a page, or embedded as the split layout's right
// pane. Cards complete, open the editor, offer their menu, and are dragged to a new place after
// a press and hold; a user list's group headers fold, sort, rename, move and delete their group.
//
// What the host gives besides the controllers:
//   services                   the root's screen services (QuillmereAppState.screenServices): the
//                              window's todo editor, the menu's Refresh (syncNow).
//   dispatch                   the root's supervisor actions (QuillmereAppState.tobbinActions): the
//                              cards' queue, stop, interrupt, steer and report (`cardActions`, shared
//                              with the hosted bodies); interrupt and steer show in the card menu
//                              only with it.
// Hosting points for views built elsewhere (each loaded item declares `property Item page` and
// reads the page's `view` and its `rows`, `todos`, `settings` and `cardActions`):
//   tobbinBodySource, recentlyUpdatedBodySource   the body of those two targets (default: the queue
//                              view and the recently updated view; "" for a plain list);
//   listMenuSource             the app bar's more menu (default: TodoListPageMenu; "" for none).
// It asks the window for another page or sheet (the share preview, the list editor, the
// supervisor's settings) with openPageRequested(AppPage.Kind, properties).
//
// Esc and the back button close what is open before the page pops: a lifted card first, then the
// in-page search (handleBack).
Page {
    id: page
    objectName: "todo-list-detail-" + (embedded ? "pane" : "page") + "-" + target

    required property SettingsController settings
    property AccountController account
    required property ListsController lists
    property TobbinWorkersController workers
    required property TodoController todos
    property ScreenServices services: null
    // The list target's storage id ("cat:" + id, "tobbin", "orphan", "today", "important", "recentlyUpdated").
    property string target
    // `title` (the Page's own) is used when no list name resolves.
    property bool embedded: false
    property TodoUserTemplateController templates
    property TobbinActions dispatch: null
    property string tobbinBodySource: "qrc:/Quillmere/Todos/Supervisor/TobbinQueueBody.qml"
    property string recentlyUpdatedBodySource: "RecentlyUpdatedBody.qml"
    property string listMenuSource: "TodoListPageMenu.qml"
    readonly property TodoDetailPageViewModel view: pageModel
    readonly property TodoDetailListModel rows: pageModel.rows
    readonly property alias listView: list
    // What every card of the page does, in the list and in the hosted bodies.
    readonly property alias cardActions: cardActions

    // The in-page search: open or not, and what is typed (only the titles are searched).
    property bool inPageSearch: false
    property string searchText

    // The level the lifted todo would take where it is over (null: none).
    property var dragLevel: null

    function showMessage(text: string) {
        page.snackBar().show(text)
    }
    function showMessageWithAction(text: string, actionLabel: string, action: var) {
        page.snackBar().showWithAction(text, actionLabel, action)
    }
    function goBack() {
        if (!page.embedded && page.StackView.view)
            page.StackView.view.pop()
    }
    // The back action: a lifted card drops back where it was, an open search closes, and only
    // then does the page leave.
    function handleBack() {
        if (todoDrag.active)
            todoDrag.cancel()
        else if (page.inPageSearch)
            page.exitSearch()
        else
            page.goBack()
    }
    signal openPageRequested(int kind, var properties)  // kind: AppPage.Kind
    function askGroupName(title: string, accept: var) {
        page.nameDialog().ask(title, "", accept)
    }

    // ---- search ---------------------------------------------------------------------------------
    function startSearch() {
        if (page.inPageSearch)
            return
        page.searchText = ""
        page.inPageSearch = true
        const bar = searchLoader.item as TodoSearchBar
        bar.focusField()
    }
    function exitSearch() {
        if (!page.inPageSearch)
            return
        page.inPageSearch = false
        page.searchText = ""
        page.forceActiveFocus()
    }
    // Whether the page can move on to `nextTarget` in place of a new page: from one user list to
    // another, which show alike (no hosted body, the same menus).
    function canMoveTo(nextTarget: string): bool {
        return page.target.startsWith("cat:") && nextTarget.startsWith("cat:")
    }
    // Moves the page on to another user list, as a new page would open it: nothing of the list it
    // showed stays (a lifted card, the search, a message, a menu or dialog, the scroll). Its rows
    // move on to the next list's todos instead of being built again.
    function moveTo(nextTarget: string, nextTitle: string) {
        if (todoDrag.active)
            todoDrag.cancel()
        page.inPageSearch = false
        page.searchText = ""
        scrollRetry.stop()
        scrollAnimation.stop()
        scrollAnimation.todoId = ""
        if (page._snackBar)
            page._snackBar.visible = false
        page._groupMenu?.close()
        page._nameDialog?.close()
        page._groupDeleteDialog?.close()
        page.revealRows(page.heldRows.length)
        page.title = nextTitle
        page.target = nextTarget
        list.positionViewAtBeginning()
    }

    // Rows kept out of the scene while a page built out of view first shows, then shown from the
    // top a few a frame: each row brings its cards' geometry and glyphs to the render thread, and
    // all at once they made that frame several frames long, the window waiting on it. Called once
    // the page is in place: the rows its new size calls for are built first, and any row built
    // until the last is shown is held too. A held row the view pools meanwhile is left to the view.
    property var heldRows: []
    property bool holdingRows: false
    function holdRows() {
        page.holdingRows = true
        list.forceLayout()  // the rows it builds hold themselves
        const held = page.heldRows.slice()
        const rows = list.contentItem.children
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].visible && rows[i].rowKind !== undefined) {
                rows[i].visible = false
                held.push(rows[i])
            }
        }
        held.sort((a, b) => a.y - b.y)
        page.heldRows = held
    }
    function holdRow(row: Item) {
        row.visible = false
        const held = page.heldRows.slice()
        held.push(row)
        held.sort((a, b) => a.y - b.y)
        page.heldRows = held
    }
    // Called for every row pooled as the list scrolls: nothing to do unless rows are held.
    function releaseRow(row: Item) {
        if (!page.holdingRows)
            return
        const at = page.heldRows.indexOf(row)
        if (at < 0)
            return
        const held = page.heldRows.slice()
        held.splice(at, 1)
        page.heldRows = held
    }
    // Shows the next `count` held rows; returns how many are still held. Once none is, rows built
    // later show as they come.
    function revealRows(count: int): int {
        const held = page.heldRows
        const shown = Math.min(count, held.length)
        for (let i = 0; i < shown; ++i)
            held[i].visible = true
        page.heldRows = held.slice(shown)
        if (page.heldRows.length === 0)
            page.holdingRows = false
        return page.heldRows.length
    }

    // ---- editor ---------------------------------------------------------------------------------
    function openTodo(todoId: string) {
        page.todos.clearNewBadge(todoId)
        if (page.services)
            page.services.editTodo(todoId)
    }
    function newTodo(groupId: string) {
        if (page.services)
            page.services.newTodo(pageModel.newTodoListId, groupId, pageModel.kind === ListKind.Tobbin,
                                  pageModel.offerListChoice).then(page.showSavedTodo)
    }
    function showSavedTodo(savedId: string) {
        if (savedId !== "")
            page.scrollToTodo(savedId)
    }
    // A new todo among the open ones: scrolled to the top edge, or to the bottom edge when it is
    // last. The editor may close before the page's rows hold the todo: look again for a few frames.
    function scrollToTodo(todoId: string) {
        scrollRetry.stop()
        if (page.positionTodo(todoId))
            return
        scrollRetry.todoId = todoId
        scrollRetry.framesLeft = 8
        scrollRetry.start()
    }
    function positionTodo(todoId: string): bool {
        if (!page.placeTodo(todoId, true))
            return false
        scrollAnimation.todoId = todoId
        return true
    }
    // Puts the todo's row at its edge, over 280 ms when `animated`; false while the row is missing.
    function placeTodo(todoId: string, animated: bool): bool {
        const index = page.rows.activeIndexOf(todoId)
        const row = page.rows.rowOfTodo(todoId)
        if (index < 0 || row < 0 || !list.visible)
            return false
        list.forceLayout()
        const from = list.contentY
        list.positionViewAtIndex(row, index < page.rows.activeCount - 1 ? ListView.Beginning : ListView.End)
        if (!animated)
            return true
        const to = list.contentY
        list.contentY = from
        scrollAnimation.to = to
        scrollAnimation.restart()
        return true
    }
    Timer {
        id: scrollRetry
        property string todoId
        property int framesLeft: 0
        interval: 16
        repeat: true
        onTriggered: {
            scrollRetry.framesLeft -= 1
            if (page.positionTodo(scrollRetry.todoId) || scrollRetry.framesLeft <= 0)
                scrollRetry.stop()
        }
    }

    // ---- card actions ---------------------------------------------------------------------------
    TodoCardActions {
        id: cardActions
        todos: page.todos
        settings: page.settings
        lists: page.lists
        workers: page.workers
        dispatch: page.dispatch
        templates: page.templates
        onOpenTodo: todoId => page.openTodo(todoId)
        onMessage: (text, actionLabel, action) => page.showMessageWithAction(text, actionLabel, action)
        onOpenPageRequested: (kind, properties) => page.openPageRequested(kind, properties)
        onDialogClosed: page.forceActiveFocus()
    }

    // ---- groups ---------------------------------------------------------------------------------
    function runGroupAction(action: string, groupId: string) {
        switch (action) {
        case "createTodo":
            page.newTodo(groupId)
            break
        case "sortByImportance":
            pageModel.setGroupSortMode(groupId, "importance")
            break
        case "sortByUpdatedAt":
            pageModel.setGroupSortMode(groupId, "updatedAt")
            break
        case "rename":
            page.nameDialog().ask(L10n.t("groupRenameTitle"), pageModel.groupName(groupId), name => {
                // An unchanged name keeps the stored one, which may be a built-in name shown translated.
                if (name === undefined || name === pageModel.groupName(groupId))
                    return
                const error = pageModel.renameGroup(groupId, name)
                if (error !== "")
                    page.showMessage(error)
            })
            break
        case "moveUp":
        case "moveDown":
            pageModel.moveGroup(groupId, action === "moveUp")
            break
        case "delete":
            page.groupDeleteDialog().ask(pageModel.groupDeleteMessage(groupId), ok => {
                if (!ok)
                    return
                const error = pageModel.deleteGroup(groupId)
                if (error !== "")
                    page.showMessage(error)
            })
            break
        }
    }
    // ---- drag -----------------------------------------------------------------------------------
    // The lifted card shows the importance it would take where it is over.
    function previewDrop() {
        if (!todoDrag.active) {
            page.dragLevel = null
            return
        }
        const level = page.rows.previewLevel(todoDrag.from, todoDrag.place)
        if (level !== page.dragLevel) {
            page.dragLevel = level
            page.liftedCard().cardColor = page.rows.previewColor(todoDrag.from, level)
        }
    }
    // Moves a todo: the drop lands the todo that was lifted, wherever a sync or a worker's result
    // moved its row meanwhile.
    ReorderDrag {
        id: todoDrag
        layout: ReorderDrag.MeasuredRows
        view: list
        viewport: body
        model: page.rows
        keyRole: "todoId"
        count: page.rows.reorderableCount
        onActiveChanged: page.dragLevel = null
        onFromChanged: page.previewDrop()
        onPlaceChanged: page.previewDrop()
        onDropped: (key, from, place) => page.rows.drop(from, place)
    }

    focus: true
    Keys.onEscapePressed: page.handleBack()
    // Ctrl+N starts a new todo here and Ctrl+F searches the list, while the page is in front; in
    // the split pane the home page holds both.
    readonly property bool inFront: !page.embedded && page.StackView.status === StackView.Active
    Shortcut {
        sequence: "Ctrl+N"
        enabled: page.inFront && newButton.visible
        onActivated: page.newTodo("")
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: page.inFront
        onActivated: page.startSearch()
    }
    ScrollKeys {
        page: page
        view: list
    }
    // At rest in the window's page stack only the window's own colour, the same, lies behind the
    // page: painting it again filled the whole window in every frame, the largest fill of a
    // scrolling list under software rendering. It paints while the page moves over or under
    // another page, and in the split pane.
    background: Rectangle {
        visible: page.embedded || (page.StackView.view !== null && page.StackView.status !== StackView.Active)
        color: AppTheme.pageBackground
    }

    TobbinTaskActionsViewModel {
        id: workerEntryModel
        settings: pageModel.kind === ListKind.Tobbin ? page.settings : null
        workers: pageModel.kind === ListKind.Tobbin ? page.workers : null
    }
    TodoDetailPageViewModel {
        id: pageModel
        todos: page.todos
        settings: page.settings
        lists: page.lists
        workers: page.workers
        target: page.target
        fallbackTitle: page.title
        rows.embedded: page.embedded
        rows.canInterrupt: cardActions.canInterrupt
        rows.canSteer: cardActions.canSteer
        // A hosted body shows the todos itself: the rows serve the search alone.
        rows.needed: page.inPageSearch || body.hostedSource === ""
        searching: page.inPageSearch
        searchQuery: page.searchText
    }

    header: ToolBar {
        objectName: "list-detail-app-bar"
        implicitHeight: page.embedded ? 48 : 56
        background: Rectangle { color: AppTheme.pageBackground }
        Item {
            anchors.fill: parent
            AppIconButton {
                id: backButton
                objectName: "list-detail-back"
                visible: !page.embedded && !page.inPageSearch
                width: visible ? implicitWidth : 0
                anchors.left: parent.left
                anchors.leftMargin: Metrics.space2
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow_back"
                toolTipText: L10n.t("commonBack")
                onClicked: page.goBack()
            }
            Row {
                visible: !page.inPageSearch
                anchors.left: backButton.right
                anchors.leftMargin: page.embedded ? 16 : 8
                anchors.right: actions.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: Metrics.space4
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: pageModel.titleIcon
                    size: Metrics.iconXl
                    color: AppTheme.accent
                }
                Text {
                    id: titleLabel
                    objectName: "list-detail-title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 30 - (lock.visible ? 22 : 0) - (pin.visible ? 22 : 0))
                    text: pageModel.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: page.embedded ? AppTheme.font(16, Font.DemiBold) : AppTheme.appBarTitle
                    color: AppTheme.ink
                }
                MaterialIcon {
                    id: lock
                    visible: pageModel.locked
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock_outline"
                    size: Metrics.iconSm
                    color: AppTheme.mutedInk
                }
                PinnedMark {
                    id: pin
                    objectName: "list-detail-pin"
                    visible: pageModel.pinned
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                id: actions
                visible: !page.inPageSearch
                anchors.right: parent.right
                anchors.rightMargin: Metrics.space2
                anchors.verticalCenter: parent.verticalCenter
                // The supervisor's list: the way to the worker settings, with a dot while a worker
                // is online.
                // Built only on the page of its kind. By its URL: a component of this (bound) file
                // cannot be built by a loader.
                Loader {
                    id: workerEntryLoader
                    anchors.verticalCenter: parent.verticalCenter
                    active: pageModel.kind === ListKind.Tobbin
                    source: active ? "qrc:/Quillmere/Todos/Supervisor/TobbinWorkerEntry.qml" : ""
                    onLoaded: {
                        const entry = workerEntryLoader.item as TobbinWorkerEntry
                        entry.actionsModel = workerEntryModel
                        entry.clicked.connect(() => page.openPageRequested(AppPage.TobbinSettings, {}))
                    }
                }
                Loader {
                    id: windowButtonLoader
                    anchors.verticalCenter: parent.verticalCenter
                    active: pageModel.kind === ListKind.RecentlyUpdated
                    source: active ? "qrc:/Quillmere/Todos/Lists/RecentlyUpdatedWindowButton.qml" : ""
                    onLoaded: (windowButtonLoader.item as RecentlyUpdatedWindowButton).model =
                              Qt.binding(() => (hostedBody.item as RecentlyUpdatedBody)?.model ?? null)
                }
                // The more menu is the button itself, so its icon follows the list's pin.
                Loader {
                    id: listMenuLoader
                    objectName: "list-menu-host"
                    anchors.verticalCenter: parent.verticalCenter
                    active: page.listMenuSource !== "" && pageModel.kind !== ListKind.RecentlyUpdated && pageModel.kind !== ListKind.None
                    onActiveChanged: if (active) setSource(page.listMenuSource, { page: page })
                    Component.onCompleted: if (active) setSource(page.listMenuSource, { page: page })
                }
            }
            // Built while the page searches.
            Loader {
                id: searchLoader
                active: page.inPageSearch
                anchors.fill: parent
                anchors.leftMargin: Metrics.space2
                anchors.rightMargin: Metrics.space2
                source: active ? "qrc:/Quillmere/Todos/Lists/TodoSearchBar.qml" : ""
                onLoaded: {
                    const bar = searchLoader.item as TodoSearchBar
                    bar.textChanged.connect(() => page.searchText = bar.text)
                    bar.exitRequested.connect(page.exitSearch)
                }
            }
        }
    }

    // ---- body -----------------------------------------------------------------------------------
    Item {
        id: body
        anchors.fill: parent
        anchors.leftMargin: Metrics.space8
        anchors.rightMargin: Metrics.space8
        anchors.topMargin: page.embedded ? 0 : 8

        // By the target itself: known before the page model's rows are first worked out, so that
        // a hosted body's page never works them out only to drop them.
        readonly property int hostedKind: pageModel.kindOf(page.target)
        readonly property string hostedSource: hostedKind === ListKind.Tobbin ? page.tobbinBodySource
                                              : hostedKind === ListKind.RecentlyUpdated ? page.recentlyUpdatedBodySource : ""
        Loader {
            id: hostedBody
            objectName: "list-detail-hosted-body"
            anchors.fill: parent
            visible: !page.inPageSearch
            active: body.hostedSource !== ""
            onActiveChanged: if (active) setSource(body.hostedSource, { page: page })
            Component.onCompleted: if (active) setSource(body.hostedSource, { page: page })
        }

        // Built only for a list without todos: most pages open on some. By its URL: a component of
        // this (bound) file cannot be built by a loader.
        Loader {
            id: emptyText
            objectName: "list-detail-empty"
            active: !hostedBody.active && page.rows.showEmptyState && !page.inPageSearch
            visible: active
            anchors.centerIn: parent
            width: parent.width - 48
            source: active ? "qrc:/Quillmere/Todos/Lists/TodoDetailEmptyText.qml" : ""
        }

        ListView {
            id: list
            objectName: "list-detail-list"
            anchors.fill: parent
            // While searching it shows the matches, on every kind of page.
            visible: page.inPageSearch || (!hostedBody.active && !page.rows.showEmptyState)
            model: visible ? page.rows : null
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: !todoDrag.active
            cacheBuffer: 300
            // A row scrolled away waits to show another row instead of being built again.
            reuseItems: true
            bottomMargin: 72  // the last row scrolls clear of the floating button
            ScrollBar.vertical: ScrollBar {}
            NumberAnimation on contentY {
                id: scrollAnimation
                // Rows of other heights built on the way move the target: the end puts it exactly.
                property string todoId
                running: false
                duration: 280
                easing.type: Easing.OutCubic
                onFinished: {
                    if (scrollAnimation.todoId !== "")
                        page.placeTodo(scrollAnimation.todoId, false)
                    scrollAnimation.todoId = ""
                }
            }

            delegate: Item {
                id: rowItem
                required property var model
                required property int rowKind
                required property string todoId
                required property bool dimmed
                required property bool draggable
                required property int rowHeight
                required property string groupId
                required property string groupName
                required property int groupCount
                required property bool groupCollapsed
                readonly property bool isHeader: rowKind === TodoRowKind.Header || rowKind === TodoRowKind.CompletedHeader
                objectName: isHeader ? "group-header-" + groupId
                                     : rowKind === TodoRowKind.Divider ? "list-divider" : (dimmed ? "done-" : "todo-row-") + todoId
                width: ListView.view.width
                height: rowHeight
                opacity: todoDrag.active && todoDrag.key === rowItem.todoId && !rowItem.isHeader ? 0.25 : 1
                // The row's own parts, by its kind: a todo's card, a group header or the divider
                // line; a header row builds no card. By their URLs: a component of this (bound) file
                // cannot be built inside a list's delegate. A card has its row before it completes,
                // so that it lays its texts out once.
                readonly property string partUrl: isHeader ? "qrc:/Quillmere/Todos/Lists/TodoGroupHeaderRow.qml"
                                                  : rowKind === TodoRowKind.Divider ? "qrc:/Quillmere/Todos/Lists/TodoListDivider.qml"
                                                  : "qrc:/Quillmere/Todos/Lists/TodoRowCard.qml"
                readonly property TodoRowCard card: partLoader.item as TodoRowCard
                property string loadedPart
                function loadPart() {
                    if (rowItem.loadedPart === rowItem.partUrl)
                        return
                    rowItem.loadedPart = rowItem.partUrl
                    if (rowItem.rowKind === TodoRowKind.Todo || rowItem.rowKind === TodoRowKind.Done)
                        partLoader.setSource(rowItem.partUrl, { rowData: rowItem.model, actions: cardActions })
                    else
                        partLoader.setSource(rowItem.partUrl)
                }
                onPartUrlChanged: rowItem.loadPart()
                Component.onCompleted: {
                    rowItem.loadPart()
                    if (page.holdingRows)
                        page.holdRow(rowItem)
                }

                // A row waiting to be reused is hidden (the view only stops drawing it); a lifted
                // todo's drag goes on without its row until the drop.
                ListView.onPooled: {
                    rowItem.card?.leaveTodo()
                    rowItem.visible = false
                    page.releaseRow(rowItem)
                }
                ListView.onReused: {
                    rowItem.visible = true
                    rowItem.card?.showTodo()
                }

                Loader {
                    id: partLoader
                    anchors.fill: parent
                    onLoaded: {
                        const card = partLoader.item as TodoRowCard
                        if (card) {
                            card.liftRequested.connect(pointerY => {
                                if (!rowItem.draggable)
                                    return
                                page.fillLiftedCard(card)
                                todoDrag.lift(card, rowItem.todoId, 0, pointerY)
                            })
                            card.liftMoved.connect(pointerY => todoDrag.move(card, 0, pointerY))
                            card.liftEnded.connect(() => todoDrag.drop())
                            return
                        }
                        const header = partLoader.item as TodoGroupHeaderRow
                        if (!header)
                            return
                        header.groupId = Qt.binding(() => rowItem.groupId)
                        header.groupName = Qt.binding(() => rowItem.groupName)
                        header.groupCount = Qt.binding(() => rowItem.groupCount)
                        header.groupCollapsed = Qt.binding(() => rowItem.groupCollapsed)
                        header.menuRequested.connect(anchor => page.showGroupMenu(anchor, rowItem.groupId))
                        header.collapseToggled.connect(() => pageModel.toggleGroupCollapsed(rowItem.groupId))
                    }
                }
            }
        }

        // Where the dragged todo would land.
        Rectangle {
            objectName: "list-drop-indicator"
            parent: list.contentItem
            visible: todoDrag.active
            z: 3
            x: 4
            width: list.width - 8
            height: 2
            radius: 1
            color: AppTheme.accent
            // Worked out only during a drag: it measures the rows above the place, of every todo.
            y: todoDrag.active ? todoDrag.placeTop(Math.max(0, todoDrag.place)) - 1 : 0
        }

        AppFilledButton {
            id: newButton
            objectName: "list-new-todo"
            visible: !page.inPageSearch
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Metrics.space6
            text: L10n.t("detailNewTodo")
            leftPadding: Metrics.space8
            onClicked: page.newTodo("")
            contentItem: Row {
                spacing: Metrics.space3
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "add"
                    size: Metrics.iconMd
                    color: AppTheme.onHighlight
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: newButton.text
                    font: AppTheme.labelLarge
                    color: AppTheme.onHighlight
                }
            }
        }

        Text {
            objectName: "list-search-empty"
            visible: page.inPageSearch && page.rows.noMatches
            anchors.centerIn: parent
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            // Laid out only while it shows: most pages are not searched.
            text: visible ? L10n.t("searchNoMatch") : ""
            font: AppTheme.bodyMedium
            color: AppTheme.mutedInk
        }
    }

    // ---- rows -----------------------------------------------------------------------------------
    // ---- menus, dialogs and sheets ---------------------------------------------------------------
    // The lifted card, the group menu, the dialogs and the snack bar are built the first time they
    // show: most openings of a page use none of them.
    property TodoCard _liftedCard: null
    property AppSnackBar _snackBar: null
    property AppMenu _groupMenu: null
    property TodoGroupNameDialog _nameDialog: null
    property TodoGroupDeleteDialog _groupDeleteDialog: null
    // The group the group menu is open for, its entries and its sort mode.
    property string groupMenuId
    property var groupMenuEntries: []
    property string groupMenuSortMode
    function liftedCard(): TodoCard {
        if (!page._liftedCard)
            page._liftedCard = liftedCardComponent.createObject(body) as TodoCard
        return page._liftedCard
    }
    // The lifted card: a copy of the dragged row that follows the pointer and shows the
    // importance it would take.
    function fillLiftedCard(from: Item) {
        const card = from as TodoCard
        if (!card)
            return
        const lifted = page.liftedCard()
        lifted.todoId = card.todoId
        lifted.title = card.title
        lifted.completed = card.completed
        lifted.mainRowHeight = card.mainRowHeight
        lifted.metaListName = card.metaListName
        lifted.metaStage = card.metaStage
        lifted.metaTail = card.metaTail
        lifted.isTobbinTask = card.isTobbinTask
        lifted.hasReminder = card.hasReminder
        lifted.subtasks = card.subtasks
        lifted.expandSubtasks = card.expandSubtasks
        lifted.cardColor = card.cardColor
        lifted.tobbinName = card.tobbinName
        lifted.height = card.height
    }
    function showGroupMenu(anchor: Item, groupId: string) {
        page.groupMenuId = groupId
        page.groupMenuEntries = pageModel.groupMenuEntries(groupId)
        page.groupMenuSortMode = pageModel.groupSortMode(groupId)
        if (!page._groupMenu)
            page._groupMenu = groupMenuComponent.createObject(page) as AppMenu
        page._groupMenu.popup(anchor, 0, anchor.height)
    }
    function groupMenuHas(name: string): bool {
        return page.groupMenuEntries.indexOf(name) >= 0
    }
    function snackBar(): AppSnackBar {
        if (!page._snackBar)
            page._snackBar = snackBarComponent.createObject(body) as AppSnackBar
        return page._snackBar
    }
    function nameDialog(): TodoGroupNameDialog {
        if (!page._nameDialog)
            page._nameDialog = nameDialogComponent.createObject(page) as TodoGroupNameDialog
        return page._nameDialog
    }
    function groupDeleteDialog(): TodoGroupDeleteDialog {
        if (!page._groupDeleteDialog)
            page._groupDeleteDialog = groupDeleteDialogComponent.createObject(page) as TodoGroupDeleteDialog
        return page._groupDeleteDialog
    }

    Component {
        id: liftedCardComponent
        TodoCard {
            objectName: "todo-drag-proxy"
            visible: todoDrag.active
            lifted: true
            y: todoDrag.proxy.y
            width: body.width
            z: 5
            scale: 1.02
        }
    }
    Component {
        id: groupMenuComponent
        AppMenu {
            objectName: "group-menu"
            AppMenuItem {
                objectName: "group-create-todo"
                visible: page.groupMenuHas("createTodo")
                height: visible ? implicitHeight : 0
                text: L10n.t("groupMenuCreateTodo")
                onTriggered: page.runGroupAction("createTodo", page.groupMenuId)
            }
            MenuSeparator {
                visible: page.groupMenuHas("createTodo")
                height: visible ? 16 : 0
            }
            AppMenuItem {
                objectName: "group-sort-importance"
                checkable: true
                checked: page.groupMenuSortMode === "importance"
                text: L10n.t("groupMenuSortImportance")
                onTriggered: page.runGroupAction("sortByImportance", page.groupMenuId)
            }
            AppMenuItem {
                objectName: "group-sort-updated"
                checkable: true
                checked: page.groupMenuSortMode === "updatedAt"
                text: L10n.t("groupMenuSortUpdated")
                onTriggered: page.runGroupAction("sortByUpdatedAt", page.groupMenuId)
            }
            MenuSeparator { height: 16 }
            AppMenuItem {
                objectName: "group-rename"
                text: L10n.t("groupMenuRename")
                onTriggered: page.runGroupAction("rename", page.groupMenuId)
            }
            AppMenuItem {
                objectName: "group-move-up"
                visible: page.groupMenuHas("moveUp")
                height: visible ? implicitHeight : 0
                text: L10n.t("groupMenuMoveUp")
                onTriggered: page.runGroupAction("moveUp", page.groupMenuId)
            }
            AppMenuItem {
                objectName: "group-move-down"
                visible: page.groupMenuHas("moveDown")
                height: visible ? implicitHeight : 0
                text: L10n.t("groupMenuMoveDown")
                onTriggered: page.runGroupAction("moveDown", page.groupMenuId)
            }
            MenuSeparator {
                visible: page.groupMenuHas("delete")
                height: visible ? 16 : 0
            }
            AppMenuItem {
                objectName: "group-delete-" + page.groupMenuId
                visible: page.groupMenuHas("delete")
                height: visible ? implicitHeight : 0
                text: L10n.t("groupMenuDelete")
                onTriggered: page.runGroupAction("delete", page.groupMenuId)
            }
        }
    }
    Component {
        id: snackBarComponent
        AppSnackBar {
            objectName: "list-detail-snackbar"
            anchors.bottomMargin: 72
        }
    }
    Component {
        id: nameDialogComponent
        TodoGroupNameDialog {
            rules: pageModel
            onClosed: page.forceActiveFocus()
        }
    }
    Component {
        id: groupDeleteDialogComponent
        TodoGroupDeleteDialog {
            onClosed: page.forceActiveFocus()
        }
    }
}
