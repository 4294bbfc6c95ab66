import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Todos.Lists

// The home page: header, hint banners, the lists pane (HomeListsPane: the supervisor's card, "My
// Lists" as a list or grid, the floating "Find Something" button) and the slide-in drawer; on a
// window at least 600 wide the lists sit in a left pane beside the selected list.
//
// The app gives the controllers and `listDetailPage`, the list page with the app's own properties
// set, which the page pushes or shows in its right pane with a target and title; it asks the
// window for every other page with openPageRequested(AppPage.Kind, properties).
Page {
    id: page
    objectName: "homePage"

    required property SettingsController settings
    property AccountController account
    required property ListsController lists
    property TobbinWorkersController workers
    required property TodoController todos
    property MailboxController mailbox
    // The root's supervisor actions, for the status check of every local worker. When none is
    // given the page reads the workers' mailboxes itself.
    property TobbinActions dispatch: null
    // The list page (TodoCategoryDetailPage) with the app's controllers and actions set; each page
    // made of it gets `target` and `title`.
    property Component listDetailPage: null
    // The root's screen services: Ctrl+N's new todo.
    property ScreenServices services: null
    signal openPageRequested(int kind, var properties)  // kind: AppPage.Kind

    // The drawer: 0 closed to 1 open.
    property real drawerValue: 0
    readonly property bool drawerVisible: drawerValue > 0 || drawerAnimation.running
    readonly property bool reduceMotion: settings !== null && settings.reduceMotion

    function openEntry(kind: int, properties: var) {
        openPageRequested(kind, properties === undefined ? {} : properties)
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
    // Esc (the back key) closes the topmost thing open: a menu, then the drawer, then the split
    // pane's search. It opens nothing and never leaves the app.
    function handleBack() {
        if (listMenu && listMenu.opened)
            listMenu.close()
        else if (listsPane.closeMenu())
            return
        else if (drawerVisible)
            closeDrawer()
        else if (splitPaneSearching && splitPaneItem)
            (splitPaneItem as TodoCategoryDetailPage).exitSearch()
    }
    function showMessage(text: string) {
        if (!snackBar)
            snackBar = snackBarComponent.createObject(page) as AppSnackBar
        snackBar.show(text)
    }
    // Runs `action` once the user proved to know a private list's passcode; at once for a list that
    // needs none, without building the dialog (the first list opened built it for nothing).
    function withPasscode(listId: string, action: var) {
        if (!vm.needsPasscode(listId)) {
            action()
            return
        }
        (passcode() as PrivatePasscodeDialog).verify(listId, ok => {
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
    // An app link's list (a list id or a smart list's); one that names no list does nothing.
    function openLinkedList(linked: string) {
        const target = vm.linkedListTarget(linked)
        if (target !== "")
            page.openList(target)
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
            (deleteConfirm() as ListDeleteConfirmDialog).ask(vm.listName(listId), vm.todoCountInList(listId), ok => {
                if (ok)
                    vm.deleteList(listId)
            })
        })
    }

    focus: true
    Keys.onEscapePressed: handleBack()
    background: Rectangle { color: AppTheme.pageBackground }

    // Ctrl+N starts a new todo: in the list the split pane shows, else with a choice of list.
    // Ctrl+F opens the search. Only while the page is in front (the split pane's list page leaves
    // both to it).
    readonly property bool inFront: page.visible && (!page.StackView.view || page.StackView.status === StackView.Active)
    function newTodo() {
        const pane = page.paneItem() as TodoCategoryDetailPage
        if (vm.splitLayout && pane)
            pane.newTodo("")
        else if (page.services)
            page.services.newTodo("", "", false, true)
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: page.inFront
        onActivated: page.newTodo()
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: page.inFront
        onActivated: page.openEntry(AppPage.Search, {})
    }
    ScrollKeys {
        page: page
        view: listsPane.view
    }

    readonly property HomePageViewModel viewModel: vm
    // Crossing the split width: an open list page folds into the right pane, and the selection
    // opens as a page (without a transition) when the window narrows.
    function followSplitLayout() {
        if (width <= 0)
            return
        const step = vm.followSplitLayout()
        if (step === HomePageViewModel.CollapsePage || step === HomePageViewModel.ExpandSelection) {
            splitStep.step = step
            splitStep.restart()
        }
    }
    // After the current frame.
    Timer {
        id: splitStep
        objectName: "home-split-step"
        property int step: HomePageViewModel.NoSplitStep
        interval: 0
        onTriggered: {
            if (step === HomePageViewModel.CollapsePage)
                page.collapseDetailPage()
            else
                page.expandSelection()
        }
    }
    // Only while the list page is on top: a page the user opened over it (or over the home page)
    // stays on top, and the list waits in the pane below it.
    function collapseDetailPage() {
        const stack = page.StackView.view
        if (!stack || !page.detailPage || !vm.splitLayout)
            return
        if (stack.currentItem !== page.detailPage) {
            vm.select(page.detailTarget)
            return
        }
        const target = page.detailTarget
        page.detailPage = null
        stack.pop(page, StackView.Immediate)
        vm.select(target)
    }
    function expandSelection() {
        const stack = page.StackView.view
        if (vm.splitLayout || vm.selection === "" || page.detailPage || !stack || stack.currentItem !== page)
            return
        // The pushed page starts without the pane's search.
        page.splitPaneSearching = false
        page.pushDetail(vm.selection, vm.selectionTitle, false)
    }
    // The split pane's list page, made or finished now if it is still to come.
    function paneItem(): Item {
        page.showPaneNow()
        if (page.paneBuild)
            page.paneBuild.forceCompletion()
        if (page.paneGlyphs)
            page.paneGlyphs.finish()
        if (page.paneRows)
            page.paneRows.finish()
        return page.splitPaneItem
    }
    // Whether the split pane's list page has its in-page search open.
    property bool splitPaneSearching: false
    // Follows the pane's page (of the home page, not of the pane: the page outlives its pane).
    function followPaneSearch() {
        const pane = page.splitPaneItem as TodoCategoryDetailPage
        page.splitPaneSearching = pane !== null && pane.inPageSearch
    }
    // The split pane's list page while it shows one. Typed as an Item, as are the dialogs below: a
    // type named in a declaration loads with the home page, before the window's first frame.
    property Item splitPaneItem: null
    // The list page of a target over the home page.
    property Item detailPage: null
    property string detailTarget
    function pushDetail(target: string, title: string, animate: bool) {
        const stack = page.StackView.view
        if (!stack || !page.listDetailPage)
            return
        page.detailTarget = target
        page.detailPage = stack.push(page.listDetailPage, { target: target, title: title },
                                     animate ? StackView.PushTransition : StackView.Immediate)
    }
    Component.onCompleted: {
        page.paneComponent = page.listDetailPage
        followSplitLayout()
    }
    onWidthChanged: followSplitLayout()
    // The split pane's placeholder while no list is selected, and its texts with their fonts. It
    // shows once its texts have been drawn clear a few characters a frame (`placeholderGlyphs`),
    // the first handful after the window's first frame: the glyphs of its characters, most of them
    // new to the window in Chinese, were a fifth of that frame's render work.
    readonly property var placeholderTexts: [
        { font: AppTheme.bodyMedium, text: L10n.t("homeSplitPlaceholder1") + "\n" + L10n.t("homeSplitPlaceholder2") },
        { font: AppTheme.labelLarge, text: L10n.t("homeFindSomething") }
    ]
    property bool placeholderPrimed: false
    property var placeholderGlyphs: []
    readonly property bool placeholderPriming: !page.placeholderPrimed && vm.splitLayout && vm.selection === ""
    // The first handful comes with the next frame shown; one is asked for in case none is coming.
    onPlaceholderPrimingChanged: if (page.placeholderPriming) page.Window.window?.update()
    property var placeholderLeft: null
    function primePlaceholder() {
        if (page.placeholderLeft === null) {
            const left = []
            for (const part of page.placeholderTexts) {
                const characters = Array.from(part.text.replace(/\s/g, ""))
                for (let i = 0; i < characters.length; i += 6)
                    left.push({ font: part.font, text: characters.slice(i, i + 6).join("") })
            }
            page.placeholderLeft = left
        }
        if (page.placeholderLeft.length === 0) {
            page.placeholderGlyphs = []
            page.placeholderPrimed = true
            return
        }
        page.placeholderGlyphs = page.placeholderLeft.slice(0, 1)
        page.placeholderLeft = page.placeholderLeft.slice(1)
    }
    // Whether the stored todos are in; until then a list page would show the list without them.
    property bool todosLoaded: true
    // The list page the pane builds. A selection restored at start waits for the list page, which
    // comes after the window's first frame, and for the stored todos: its page is then built over
    // several frames, beside the lists the user already sees, while the pane shows it loading. A
    // list the user picks builds at once.
    property Component paneComponent: null
    property bool paneInBackground: false
    // While the pane's page is being built: its incubator.
    property var paneBuild: null
    // Once built, before it shows: its texts, handed to the render thread a few a frame (drawn clear
    // in the pane's loading placeholder), so that it makes their glyphs and loads their fonts then.
    // Made in the frame the page first showed in, they were most of that frame's work, and the UI
    // thread waited for it. `texts` are the ones drawn this frame; finish() shows the page now.
    property var paneGlyphs: null
    // Once it shows: its rows, shown a few a frame (finish() shows the rest now).
    property var paneRows: null
    // The list page the pane showed last, while the pane moves to another selection: the next
    // pane moves it on to the user list picked next (its rows then show that list's todos rather
    // than being built again, most of opening a long list), or drops it. The pages are the home
    // page's children, so that one outlives its pane.
    property Item sparePane: null
    onListDetailPageChanged: {
        page.paneInBackground = page.listDetailPage !== null && page.paneComponent === null && vm.selection !== ""
                                && vm.splitLayout
        if (!page.paneInBackground || page.todosLoaded)
            page.paneComponent = page.listDetailPage
    }
    onTodosLoadedChanged: {
        if (page.todosLoaded && page.paneComponent === null)
            page.paneComponent = page.listDetailPage
    }
    // The restored selection's page at once: the user picked a list or asked for the pane's page.
    function showPaneNow() {
        if (page.paneComponent !== null || page.listDetailPage === null)
            return
        page.paneInBackground = false
        page.paneComponent = page.listDetailPage
    }
    Connections {
        target: vm
        function onSelectionChanged() {
            page.showPaneNow()
        }
    }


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
                onOpenDrawer: page.openDrawer()
                onOpenCalendar: page.openEntry(AppPage.Calendar, {})
            }
            ColumnLayout {
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: Metrics.space8
                anchors.rightMargin: Metrics.space8
                anchors.topMargin: Metrics.space4
                spacing: Metrics.space5

                // Qt 6.4's loaders build their items (a hint) in a context of their own, which a bound
                // component refuses: this page's components are unbound and reach its ids through the
                // context chain.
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
                        onAction: page.openEntry(AppPage.SignIn, {})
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
                        onAction: page.openEntry(AppPage.TobbinSettings, {})
                        onDismiss: vm.dismissWorkerBanner()
                    }
                }

                HomeListsPane {
                    id: listsPane
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    vm: page.viewModel
                    lists: page.lists
                    todos: page.todos
                    onListOpened: (kind, listId) => page.openList(vm.targetOf(kind, listId))
                    onListMenuRequested: (anchor, listId, pinned, collapsed, isPrivate) =>
                                         page.openListMenu(anchor, listId, pinned, collapsed, isPrivate)
                    onEntryRequested: kind => page.openEntry(kind, {})
                    onStatusCheckRequested: page.checkTobbinStatus()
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
        // a fresh page. A selection restored at start waits for the list page, which the window
        // makes after its first frame: meanwhile the pane names the list and shows it loading.
        Item {
            id: detailPane
            objectName: "split-detail-pane"
            visible: vm.splitLayout
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property bool showsList: vm.selection !== "" && page.paneComponent !== null

            // qmllint disable unqualified
            Repeater {
                model: detailPane.visible && detailPane.showsList ? [vm.selection] : []
                delegate: Item {
                    id: paneHost
                    required property string modelData
                    width: detailPane.width
                    height: detailPane.height
                    // While its page is being built: the incubator; the pane shows it loading.
                    property var build: null
                    Component.onCompleted: {
                        page.splitPaneSearching = false
                        const properties = {
                            target: paneHost.modelData,
                            title: vm.targetTitle(paneHost.modelData),
                            embedded: true
                        }
                        const spare = page.sparePane as TodoCategoryDetailPage
                        page.sparePane = null
                        if (!page.paneInBackground) {
                            if (spare && spare.canMoveTo(properties.target)) {
                                spare.moveTo(properties.target, properties.title)
                                paneHost.show(spare, false)
                                return
                            }
                            if (spare)
                                spare.destroy()
                            properties.parent = paneHost
                            paneHost.show(page.paneComponent.createObject(page, properties), true)
                            return
                        }
                        if (spare)
                            spare.destroy()
                        page.paneInBackground = false
                        // Sized from the start, its list builds the rows in view as part of it. Out of
                        // the window until it shows: in it, even undrawn, each frame of the building
                        // handed its new texts to the render thread, which made their glyphs.
                        properties.width = paneHost.width
                        properties.height = paneHost.height
                        properties.parent = null
                        const build = page.paneComponent.incubateObject(page, properties)
                        if (build.status !== Component.Loading) {
                            paneHost.show(build.object, true)
                            return
                        }
                        paneHost.build = build
                        page.paneBuild = build
                        build.onStatusChanged = status => {
                            if (status === Component.Loading)
                                return
                            paneHost.build = null
                            page.paneBuild = null
                            paneHost.primeThenShow(build.object)
                        }
                    }
                    // The built page's texts a few a frame, then the page.
                    property Item primed: null
                    property var textsToPrime: []
                    function primeThenShow(made: Item) {
                        const texts = []
                        paneHost.collectTexts(made, texts)
                        paneHost.primed = made
                        paneHost.textsToPrime = texts
                        page.paneGlyphs = { texts: [], finish: () => paneHost.finishPriming(false) }
                        priming.start()
                    }
                    // The texts an item and the items in it draw, with their fonts.
                    function collectTexts(item: Item, out: var) {
                        if (!item.visible)
                            return
                        const text = item as Text
                        if (text && text.text !== "")
                            out.push({ font: text.font, text: text.text })
                        const children = item.children
                        for (let i = 0; i < children.length; ++i)
                            paneHost.collectTexts(children[i], out)
                    }
                    // Shows the page; with `holdRows` its rows then show a few a frame.
                    function finishPriming(holdRows: bool) {
                        priming.stop()
                        const made = paneHost.primed as TodoCategoryDetailPage
                        paneHost.primed = null
                        paneHost.textsToPrime = []
                        page.paneGlyphs = null
                        paneHost.show(made, true)
                        if (holdRows) {
                            made.holdRows()
                            page.paneRows = { finish: paneHost.finishRevealing }
                            revealing.start()
                        }
                    }
                    function finishRevealing() {
                        revealing.stop()
                        page.paneRows = null
                        const shown = paneHost.shown as TodoCategoryDetailPage
                        shown?.revealRows(shown.heldRows.length)
                    }
                    // The shown page's rows, a few a frame.
                    Timer {
                        id: revealing
                        interval: 16
                        repeat: true
                        onTriggered: {
                            const shown = paneHost.shown as TodoCategoryDetailPage
                            if (!shown || shown.revealRows(2) === 0)
                                paneHost.finishRevealing()
                        }
                    }
                    Timer {
                        id: priming
                        interval: 16
                        repeat: true
                        onTriggered: {
                            const left = paneHost.textsToPrime
                            if (left.length === 0) {
                                paneHost.finishPriming(true)
                                return
                            }
                            page.paneGlyphs = { texts: left.slice(0, 4), finish: () => paneHost.finishPriming(false) }
                            paneHost.textsToPrime = left.slice(4)
                        }
                    }
                    // The pane's page. When the pane goes, the next pane may take it (one comes when a
                    // list is still selected and the pane shows); otherwise it goes too. A page still
                    // being built when the pane changes is finished, then dropped.
                    property Item shown: null
                    Component.onDestruction: {
                        if (page.paneRows)
                            paneHost.finishRevealing()
                        if (paneHost.primed) {
                            priming.stop()
                            page.paneGlyphs = null
                            paneHost.primed.destroy()
                            return
                        }
                        const build = paneHost.build
                        if (!build) {
                            const shown = paneHost.shown as TodoCategoryDetailPage
                            if (!shown)
                                return
                            shown.parent = null
                            if (detailPane.visible && detailPane.showsList && page.splitPaneItem === shown) {
                                if (page.sparePane)
                                    page.sparePane.destroy()
                                page.sparePane = shown
                            } else {
                                shown.destroy()
                            }
                            return
                        }
                        paneHost.build = null
                        page.paneBuild = null
                        build.onStatusChanged = null
                        build.forceCompletion()
                        if (build.object)
                            build.object.destroy()
                    }
                    function show(made: Item, fresh: bool) {
                        const pane = made as TodoCategoryDetailPage
                        if (!pane)
                            return
                        pane.parent = paneHost
                        pane.anchors.fill = paneHost
                        paneHost.shown = pane
                        page.splitPaneItem = pane
                        page.splitPaneSearching = pane.inPageSearch
                        if (fresh)
                            pane.inPageSearchChanged.connect(page.followPaneSearch)
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: detailPane.visible && vm.selection !== ""
                        && (!detailPane.showsList || page.paneBuild !== null || page.paneGlyphs !== null)
                sourceComponent: Item {
                    objectName: "split-detail-loading"
                    Text {
                        x: Metrics.space8
                        width: parent.width - 2 * x
                        height: Metrics.control2xl  // the list page's bar in the pane
                        verticalAlignment: Text.AlignVCenter
                        text: vm.selectionTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppTheme.font(16, Font.DemiBold)
                        color: AppTheme.ink
                    }
                    AppBusyIndicator {
                        anchors.centerIn: parent
                        running: true
                    }
                    Repeater {
                        model: page.paneGlyphs ? page.paneGlyphs.texts : []
                        delegate: Text {
                            required property var modelData
                            opacity: 0
                            text: modelData.text
                            font: modelData.font
                        }
                    }
                }
            }
            // qmllint enable unqualified
            // The placeholder's texts drawn clear, a few characters a frame, before it first shows.
            // qmllint disable unqualified
            Repeater {
                model: page.placeholderGlyphs
                delegate: Text {
                    required property var modelData
                    anchors.centerIn: parent
                    opacity: 0
                    text: modelData.text
                    font: modelData.font
                }
            }
            // One handful a frame: the next is drawn once the window has shown the last.
            Connections {
                target: page.placeholderPriming ? page.Window.window : null
                function onFrameSwapped() {
                    page.primePlaceholder()
                }
            }
            // Built only while it shows.
            Loader {
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 420)
                active: detailPane.visible && vm.selection === "" && page.placeholderPrimed
                sourceComponent: ColumnLayout {
                    objectName: "split-detail-placeholder-pane"
                    spacing: Metrics.space8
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
                        text: page.placeholderTexts[0].text
                        wrapMode: Text.Wrap
                        lineHeight: 1.5
                        font: page.placeholderTexts[0].font
                        color: AppTheme.mutedInk
                    }
                    AppOutlinedButton {
                        Layout.alignment: Qt.AlignHCenter
                        text: page.placeholderTexts[1].text
                        onClicked: page.openEntry(AppPage.Library, {})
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
        // The scrim's colour, lighter than a dialog's: the page stays in view beside the drawer.
        color: Qt.rgba(AppTheme.scrim.r, AppTheme.scrim.g, AppTheme.scrim.b, 0.18 * page.drawerValue)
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
        // The keyboard goes into the open drawer and, when it closes, back where it was.
        property Item focusBefore: null
        onWantedChanged: {
            if (wanted) {
                focusBefore = page.Window.activeFocusItem
                setSource(Qt.resolvedUrl("HomeDrawerPanel.qml"), { vm: vm, objectName: "home-drawer" })
                return
            }
            const hadFocus = (drawer.item as Item)?.activeFocus === true
            source = ""
            if (hadFocus)
                (focusBefore ?? page).forceActiveFocus()
            focusBefore = null
        }
        onLoaded: {
            const panel = drawer.item as HomeDrawerPanel
            panel.avatarId = Qt.binding(() => page.settings ? page.settings.profileAvatarId : "brand")
            panel.mailbox = Qt.binding(() => page.mailbox)
            panel.takeFocus()
        }
        Connections {
            target: drawer.item
            ignoreUnknownSignals: true
            function onSmartListRequested(kind: int) {
                page.openList(vm.targetOf(kind, ""))
            }
            function onEntryRequested(kind: int) {
                page.closeDrawer()
                page.openEntry(kind, {})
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
        AppMenu {
            id: menu
            objectName: "list-menu"
            property string listId
            property bool pinned
            property bool collapsed
            property bool isPrivate

            AppMenuItem {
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
            AppMenuItem {
                objectName: "list-share"
                text: L10n.t("listMenuShare")
                onTriggered: {
                    const id = menu.listId
                    page.withPasscode(id, () => page.openEntry(AppPage.SharePreview, { listId: id }))
                }
            }
            AppMenuItem {
                objectName: "list-print"
                text: L10n.t("listMenuPrint")
                onTriggered: {
                    const id = menu.listId
                    page.withPasscode(id, () => vm.printList(id))
                }
            }
            MenuSeparator {}
            AppMenuItem {
                objectName: "list-edit"
                text: L10n.t("listMenuEdit")
                onTriggered: page.openEntry(AppPage.ListEditor, { listId: menu.listId })
            }
            AppMenuItem {
                objectName: "list-collapse"
                text: menu.collapsed ? L10n.t("listMenuUncollapse") : L10n.t("listMenuCollapse")
                onTriggered: vm.toggleCollapsed(menu.listId)
            }
            MenuSeparator {}
            AppMenuItem {
                objectName: "list-delete"
                text: L10n.t("listMenuDelete")
                onTriggered: page.deleteList(menu.listId)
            }
        }
    }
    // qmllint enable unqualified

    // The dialogs are built the first time they are needed.
    property AppDialog passcodeDialog: null
    property AppDialog deleteDialog: null
    property Popup pinGuide: null
    function passcode(): AppDialog {
        if (!passcodeDialog) {
            passcodeDialog = Qt.createComponent(Qt.resolvedUrl("PrivatePasscodeDialog.qml"))
                                 .createObject(page, { lists: page.lists }) as PrivatePasscodeDialog
            passcodeDialog.closed.connect(() => page.forceActiveFocus())
        }
        return passcodeDialog
    }
    function deleteConfirm(): AppDialog {
        if (!deleteDialog) {
            deleteDialog = Qt.createComponent(Qt.resolvedUrl("ListDeleteConfirmDialog.qml"))
                               .createObject(page) as ListDeleteConfirmDialog
            deleteDialog.closed.connect(() => page.forceActiveFocus())
        }
        return deleteDialog
    }
    function showPinGuide() {
        if (!pinGuide) {
            const guide = Qt.createComponent("qrc:/Quillmere/Todos/Lists/PinnedWidgetGuideSheet.qml")
                              .createObject(page) as PinnedWidgetGuideSheet
            guide.finished.connect(() => {
                vm.markPinGuideSeen()
                page.forceActiveFocus()
            })
            pinGuide = guide
        }
        pinGuide.open()
    }

    // Built with the first message.
    property AppSnackBar snackBar: null
    Component {
        id: snackBarComponent
        AppSnackBar {
            objectName: "home-snack-bar"
            anchors.bottomMargin: Metrics.space12
            duration: 3000
            z: 10
        }
    }

    // Declared last: the page's bindings are set last-declared first, so the view model has its
    // inputs before any binding reads a figure, and counts them once.
    HomePageViewModel {
        id: vm
        settings: page.settings
        account: page.account
        lists: page.lists
        workers: page.workers
        todos: page.todos
        windowWidth: page.width
        onMessage: text => page.showMessage(text)
        onSplitLayoutChanged: page.followSplitLayout()
    }
}
