pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillmere.Ui
import Quillmere.Todos.Calendar
import Quillmere.Todos.Editor
import Quillmere.Todos.Home
import Quillmere.Todos.Library
import Quillmere.Todos.Lists
import Quillmere.Todos.Supervisor
import Quillmere.Mail
import Quillmere.Onboarding
import Quillmere.Settings
import Quillmere.Share

// The application window: title, theme and language follow the settings; while the first sync
// after a sign-in runs, a layer over everything takes all input. The pages stack over the home page.
QuillmereWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: QuillmereAppState.windowTitle

    readonly property TodoController todos: QuillmereAppState.todoController
    readonly property SettingsController settings: QuillmereAppState.settingsController
    readonly property AccountController account: QuillmereAppState.accountController
    readonly property ListsController lists: QuillmereAppState.listsController
    readonly property TobbinWorkersController workers: QuillmereAppState.tobbinWorkersController
    readonly property ScreenServices services: QuillmereAppState.screenServices

    // The window's pages, each with what it needs from the app. Screens ask for one by its
    // AppPage value; the extra properties of a request (a list id, a title) are given at push.
    function pageComponent(kind: int): Component {
        switch (kind) {
        case AppPage.Account: return accountPage
        case AppPage.Mailbox: return mailboxPage
        case AppPage.TobbinSettings: return tobbinSettingsPage
        case AppPage.Appearance: return appearancePage
        case AppPage.Tutorial: return tutorialPage
        case AppPage.About: return aboutPage
        case AppPage.Settings: return settingsPage
        case AppPage.ListDetail: return listDetailPage
        case AppPage.Search: return searchPage
        case AppPage.Library: return libraryPage
        case AppPage.Calendar: return calendarSheet
        case AppPage.SharePreview: return sharePreviewSheet
        case AppPage.SignIn: return signInPage
        }
        return null
    }
    Component {
        id: accountPage
        AccountPage {
            settings: window.settings
            account: window.account
        }
    }
    Component {
        id: mailboxPage
        MailboxPage {
            mailbox: QuillmereAppState.mailboxController
            settings: window.settings
        }
    }
    Component {
        id: tobbinSettingsPage
        // Deleting always goes through the root, which takes the worker's queued tasks off it first.
        TobbinSettingsPage {
            settings: window.settings
            account: window.account
            workers: window.workers
            dispatch: QuillmereAppState.tobbinActions
            services: window.services
        }
    }
    Component {
        id: appearancePage
        AppearanceSettingsPage { settings: window.settings }
    }
    Component {
        id: tutorialPage
        // Shown again from the drawer: no usage question, and the completion flag stays as it is.
        OnboardingPage {
            reduceMotion: window.settings.reduceMotion
            asksUsage: false
            onFinished: pageStack.pop()
        }
    }
    Component {
        id: aboutPage
        AboutPage {
            reviewController: QuillmereAppState.appReviewController
            settings: window.settings
        }
    }
    Component {
        id: settingsPage
        SettingsPage {
            settings: window.settings
            account: window.account
            lists: window.lists
            todos: window.todos
            coldArchive: QuillmereAppState.coldArchiveController
            services: window.services
            reviewController: QuillmereAppState.appReviewController
            onWorkerSettingsRequested: window.openPage(AppPage.TobbinSettings, {})
        }
    }
    Component {
        id: listDetailPage
        TodoCategoryDetailPage {
            settings: window.settings
            account: window.account
            lists: window.lists
            workers: window.workers
            todos: window.todos
            templates: QuillmereAppState.templateController
            services: window.services
            dispatch: QuillmereAppState.tobbinActions
            onOpenPageRequested: (kind, properties) => window.openPage(kind, properties)
        }
    }
    Component {
        id: searchPage
        GlobalSearchPage {
            settings: window.settings
            lists: window.lists
            workers: window.workers
            todos: window.todos
            dispatch: QuillmereAppState.tobbinActions
            templates: QuillmereAppState.templateController
            onOpenPageRequested: (kind, properties) => window.openPage(kind, properties)
        }
    }
    Component {
        id: libraryPage
        TodoLibraryPage {
            templates: QuillmereAppState.templateController
            services: window.services
        }
    }
    Component {
        id: calendarSheet
        TodoCalendarSheet {
            todoController: window.todos
            listsController: window.lists
            services: window.services
        }
    }
    Component {
        id: sharePreviewSheet
        TodoSharePreviewSheet {
            todoController: window.todos
            listsController: window.lists
        }
    }
    Component {
        id: signInPage
        SyncLoginPage { account: window.account }
    }

    // What the screens ask through the screen services. The editor is the root's sheet: a card on
    // a wide window for the list pages and the calendar, full height for a template or library
    // item; its end answers the request (editorClosed).
    Connections {
        target: window.services
        function onEditRequested(todoId: string) {
            if (!window.openRootEditor(true).openEdit(todoId))
                window.services.editorClosed("")
        }
        function onNewTodoRequested(listId: string, groupId: string, tobbinTask: bool, showListSelector: bool) {
            window.openRootEditor(true).openNew(listId, groupId, tobbinTask, showListSelector)
        }
        function onNewTodoForDayRequested(year: int, month: int, day: int) {
            window.openRootEditor(true).openForDay(year, month, day)
        }
        function onTemplateEditorRequested(title: string, subtaskTitles: list<string>) {
            if (!window.openRootEditor(false).openFromTemplate(title, subtaskTitles))
                window.services.editorClosed("")
        }
        function onLibraryEditorRequested(title: string, subtaskTitles: list<string>, tags: list<string>, iconId: string) {
            if (!window.openRootEditor(false).openFromLibrary(title, subtaskTitles, tags, iconId))
                window.services.editorClosed("")
        }
        function onPageRequested(kind: int, properties: var) {
            window.openPage(kind, properties)
        }
        function onMessageRequested(text: string) {
            window.showMessage(text)
        }
        function onWorkerLogsRequested(workerId: string) {
            window.openWorkerLogs(workerId)
        }
    }
    function openRootEditor(card: bool): TodoEditorSheet {
        const editor = window.rootEditor()
        editor.cardOnWideScreen = card
        return editor
    }
    function showMessage(text: string) {
        windowSnackBar.duration = 4000
        windowSnackBar.show(text)
    }

    function openPage(kind: int, properties: var) {
        // With a server and nobody signed in, the account page waits for a sign-in.
        if (kind === AppPage.Account && window.account.syncConfigured && !window.account.isSignedIn) {
            const signIn = pageStack.push(signInPage) as SyncLoginPage
            signIn.closed.connect(() => {
                if (window.account.isSignedIn)
                    window.openPage(AppPage.Account, properties)
            })
            return
        }
        // The list editor is a dialog of the window: a new list without a list id.
        if (kind === AppPage.ListEditor) {
            window.listEditorDialog().openFor(properties && properties.listId ? properties.listId : "")
            return
        }
        const component = window.pageComponent(kind)
        if (!component)
            return
        // The calendar and the share preview are sheets over the current page, living while shown.
        if (kind === AppPage.Calendar || kind === AppPage.SharePreview) {
            const sheet = component.createObject(window, properties || {}) as FullscreenBottomSheet
            if (!sheet)
                return
            sheet.closed.connect(() => sheet.destroy())
            sheet.open()
            return
        }
        pageStack.push(component, properties || {})
    }

    // The window's dialogs and sheets are made on first use: the start-up's first frame waits for
    // none of them, and one never opened costs no memory.
    property TodoCategoryEditorDialog listEditor: null
    function listEditorDialog(): TodoCategoryEditorDialog {
        if (!window.listEditor)
            window.listEditor = listEditorComponent.createObject(window) as TodoCategoryEditorDialog
        return window.listEditor
    }
    Component {
        id: listEditorComponent
        TodoCategoryEditorDialog {
            lists: window.lists
            todos: window.todos
        }
    }

    // Start-up: the tutorial the first time, then the pages.
    StartupGateView {
        anchors.fill: parent
        settings: window.settings
        onOnboardingCompleted: {
            if (QuillmereAppState.shouldPromptSignInAfterOnboarding())
                window.openPage(AppPage.SignIn, {})
        }

    StackView {
        id: pageStack
        objectName: "pageStack"
        anchors.fill: parent
        focus: true
        initialItem: HomePage {
            id: homePage
            settings: window.settings
            account: window.account
            lists: window.lists
            workers: window.workers
            todos: window.todos
            mailbox: QuillmereAppState.mailboxController
            dispatch: QuillmereAppState.tobbinActions
            listDetailPage: listDetailPage
            onOpenPageRequested: (kind, properties) => window.openPage(kind, properties)
        }
    }
    }

    GuestMergeDialog {}

    // App links (a list, or home) and tapped reminders (a todo), each taken once: those that came
    // with the start once the window shows, later ones as they come, the list before the todo. A
    // link from a second start also brings this window to the front.
    function followOpenRequests() {
        if (QuillmereAppState.hasOpenListId) {
            const linked = QuillmereAppState.takeOpenListId()
            window.bringToFront()
            if (window.rootEditorSheet)
                window.rootEditorSheet.close()
            pageStack.pop(null)
            if (linked !== "")
                homePage.openLinkedList(linked)
        }
        if (QuillmereAppState.hasOpenTodoId) {
            const todoId = QuillmereAppState.takeOpenTodoId()
            window.bringToFront()
            // A reminder's todo is no screen's request: one still waiting ends unsaved.
            window.services.editorClosed("")
            window.openRootEditor(false).openEdit(todoId)
        }
    }
    function bringToFront() {
        if (window.visibility === Window.Minimized)
            window.showNormal()
        window.raise()
        window.requestActivate()
    }
    Timer {
        interval: 0
        running: true
        onTriggered: window.followOpenRequests()
    }
    Connections {
        target: QuillmereAppState
        // Taking a value notifies as well: only a value that is there is followed.
        function onOpenListIdChanged() {
            if (QuillmereAppState.hasOpenListId)
                window.followOpenRequests()
        }
        function onOpenTodoIdChanged() {
            if (QuillmereAppState.hasOpenTodoId)
                window.followOpenRequests()
        }
    }

    // A worker finished a todo: the tip shows for 5 s over whichever page is open, replacing one
    // still shown.
    Connections {
        target: QuillmereAppState
        function onTobbinCompletionTip(text: string) {
            windowSnackBar.duration = 5000
            windowSnackBar.show(text)
        }
    }
    // A card's report, from any page.
    Connections {
        target: QuillmereAppState.tobbinActions
        function onReportRequested(todoId: string, followUp: bool) {
            window.openExecutionReport(todoId, followUp)
        }
    }

    // The editor the root opens for a todo made from a template or a library item.
    property TodoEditorSheet rootEditorSheet: null
    function rootEditor(): TodoEditorSheet {
        if (!window.rootEditorSheet)
            window.rootEditorSheet = rootEditorComponent.createObject(window) as TodoEditorSheet
        return window.rootEditorSheet
    }
    Component {
        id: rootEditorComponent
        TodoEditorSheet {
            id: rootEditor
            objectName: "rootEditor"
            todoController: window.todos
            settingsController: window.settings
            listsController: window.lists
            workersController: window.workers
            dispatch: QuillmereAppState.tobbinActions
            // "See progress" after a hand-over: the supervisor's list, from the home page.
            openTobbinList: () => {
                pageStack.pop(null)
                homePage.openList("tobbin")
            }
            // Its worker settings offer neither the status check nor the release.
            workerSettingsProperties: ({
                settings: window.settings,
                account: window.account,
                workers: window.workers,
                dispatch: QuillmereAppState.tobbinActions,
                services: window.services,
                offerStatusCheck: false,
                offerRelease: false
            })
            onPageMessage: (text, actionLabel, action) => {
                windowSnackBar.duration = 4000
                windowSnackBar.showWithAction(text, actionLabel, action)
            }
            onFinished: todoId => {
                rootEditor.cardOnWideScreen = false
                window.services.editorClosed(todoId === undefined || todoId === null ? "" : String(todoId))
            }
        }
    }

    // The window's messages, over whichever page is shown: what the root editor says after it
    // closed, and a worker's completion tip.
    AppSnackBar {
        id: windowSnackBar
        objectName: "windowSnackBar"
        // Above the pages' floating buttons ("New Todo", "Find Something"), as the list page's own bar.
        anchors.bottomMargin: 72
    }

    // The supervisor's run views, for any page: a todo's execution report (what it says, such as
    // "Saved N subtasks", goes to the window's message bar), and a worker's logs.
    property TobbinExecutionReportSheet rootReport: null
    property TobbinWorkerLogViewer rootLogViewer: null
    function openExecutionReport(todoId: string, followUp: bool): bool {
        if (!window.rootReport)
            window.rootReport = rootReportComponent.createObject(window) as TobbinExecutionReportSheet
        return window.rootReport.openForTodo(todoId, followUp)
    }
    function openWorkerLogs(workerId: string): bool {
        if (!window.rootLogViewer)
            window.rootLogViewer = rootLogViewerComponent.createObject(window) as TobbinWorkerLogViewer
        return window.rootLogViewer.openWorker(workerId)
    }
    Component {
        id: rootReportComponent
        TobbinExecutionReportSheet {
            objectName: "rootReport"
            todoController: window.todos
            settingsController: window.settings
            workersController: window.workers
            onPageMessage: text => window.showMessage(text)
        }
    }
    Component {
        id: rootLogViewerComponent
        TobbinWorkerLogViewer {
            objectName: "rootLogViewer"
            workersController: window.workers
        }
    }

    // The first sync after a sign-in on a device without todos. It holds the keyboard while shown:
    // keys, Tab and the pages' shortcuts reach nothing under it; the focus goes back after.
    Rectangle {
        id: initialSyncLayer
        objectName: "initialSyncLayer"
        anchors.fill: parent
        z: 1000
        visible: QuillmereAppState.initialSyncing
        color: Qt.rgba(0, 0, 0, visible ? 0.35 : 0)
        Behavior on color { ColorAnimation { duration: 200 } }

        property Item focusBefore: null
        onVisibleChanged: {
            if (visible) {
                initialSyncLayer.focusBefore = window.activeFocusItem
                initialSyncLayer.forceActiveFocus()
            } else if (initialSyncLayer.activeFocus) {
                if (initialSyncLayer.focusBefore)
                    initialSyncLayer.focusBefore.forceActiveFocus()
                else
                    pageStack.forceActiveFocus()
                initialSyncLayer.focusBefore = null
            }
        }
        Keys.onShortcutOverride: event => event.accepted = true
        Keys.onPressed: event => event.accepted = true
        Keys.onReleased: event => event.accepted = true

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
        Column {
            anchors.centerIn: parent
            spacing: Metrics.space8
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: initialSyncLayer.visible
                Material.accent: AppTheme.accent
            }
            Label {
                text: QuillmereAppState.initialSyncText
                font: AppTheme.titleMedium
                color: "white"
            }
        }
    }
}
