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
import Quillmere.Settings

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

    // Where each drawer and menu entry of the home page leads: a page URL, or "" while the page is
    // not built (the entry then shows as unavailable). Pushed pages get the controllers as
    // properties; a page ignores those it does not declare.
    readonly property var pageTargets: ({
        account: "qrc:/Quillmere/Settings/AccountPage.qml",
        mailbox: "qrc:/Quillmere/Mail/MailboxPage.qml",
        tobbinSettings: "qrc:/Quillmere/Settings/TobbinSettingsPage.qml",
        appearance: "qrc:/Quillmere/Settings/AppearanceSettingsPage.qml",
        tutorial: "qrc:/Quillmere/Onboarding/OnboardingPage.qml",
        about: "qrc:/Quillmere/Settings/AboutPage.qml",
        settings: "qrc:/Quillmere/Settings/SettingsPage.qml",
        listDetail: "qrc:/Quillmere/Todos/Lists/TodoCategoryDetailPage.qml",
        search: "qrc:/Quillmere/Todos/Lists/GlobalSearchPage.qml",
        library: "qrc:/Quillmere/Todos/Library/TodoLibraryPage.qml",
        calendar: "qrc:/Quillmere/Todos/Calendar/TodoCalendarSheet.qml",
        listEditor: "qrc:/Quillmere/Settings/TodoCategoryEditorDialog.qml",
        sharePreview: "qrc:/Quillmere/Share/TodoSharePreviewSheet.qml",
        signIn: "qrc:/Quillmere/Settings/SyncLoginPage.qml"
    })

    // The controllers each page declares; a page gets only its own, so no push sets an unknown
    // property.
    function pageProperties(key: string): var {
        switch (key) {
        case "mailbox":
            return { mailbox: QuillmereAppState.mailboxController, settings: window.settings }
        case "about":
            return { reviewController: QuillmereAppState.appReviewController, settings: window.settings }
        case "account":
            return { settings: window.settings, account: window.account }
        case "signIn":
            return { account: window.account }
        case "settings":
            return {
                settings: window.settings,
                account: window.account,
                lists: window.lists,
                todos: window.todos,
                coldArchive: QuillmereAppState.coldArchiveController,
                actions: QuillmereAppState.settingsActions,
                reviewController: QuillmereAppState.appReviewController,
                openWorkerSettings: () => window.openPage("tobbinSettings", {})
            }
        case "search":
            return {
                settings: window.settings,
                lists: window.lists,
                workers: window.workers,
                todos: window.todos,
                dispatch: QuillmereAppState
            }
        case "calendar":
            return {
                todoController: window.todos,
                listsController: window.lists,
                openTodo: todoId => window.rootEditor().openEdit(todoId),
                createForDay: (year, month, day) => window.rootEditor().openForDay(year, month, day)
            }
        case "sharePreview":
            return { todoController: window.todos, listsController: window.lists }
        case "tutorial":
            // Shown again from the drawer: no usage question, and the completion flag stays as it is.
            return { reduceMotion: window.settings.reduceMotion, asksUsage: false }
        case "tobbinSettings":
            // The todo editor opens it with statusCheck and releaseTasks set to null; deleting
            // always goes through the root, which takes the worker's queued tasks off it first.
            return {
                settings: window.settings,
                account: window.account,
                workers: window.workers,
                statusCheck: (workerId, done) => QuillmereAppState.checkTobbinStatus(workerId, done),
                deleteWorker: (workerId, done) => QuillmereAppState.deleteTobbinWorker(workerId, done),
                releaseTasks: (workerId, done) => QuillmereAppState.releaseTobbinWorkerTasks(workerId, done),
                openWorkerLogs: workerId => window.openWorkerLogs(workerId)
            }
        case "library":
            return {
                templates: QuillmereAppState.templateController,
                addTemplate: item => window.rootEditor().openFromTemplate(item.title, item.subtaskTitles),
                addLibraryItem: (profession, item) => window.addFromLibrary(profession, item)
            }
        case "listDetail":
            return {
                settings: window.settings,
                account: window.account,
                lists: window.lists,
                workers: window.workers,
                todos: window.todos,
                templates: QuillmereAppState.templateController,
                openEditor: (request, done) => window.openTodoEditor(request, done),
                openPage: (key, properties) => window.openPage(key, properties),
                tobbinActions: window.tobbinActions,
                dispatch: QuillmereAppState
            }
        default:
            return { settings: window.settings }
        }
    }

    // The list pages' editor: the root's sheet, as a card on a wide window; done(savedTodoId).
    property var editorDone: null
    function openTodoEditor(request: var, done: var) {
        window.editorDone = done
        const editor = window.rootEditor()
        editor.cardOnWideScreen = true
        if (request.todoId !== undefined) {
            if (!editor.openEdit(request.todoId))
                window.editorDone = null
            return
        }
        editor.openNew(request.listId, request.groupId, request.tobbinTask, request.showListSelector)
    }
    // What the list pages' cards may ask of the supervisor.
    readonly property var tobbinActions: ({
        queue: todoId => QuillmereAppState.queueTobbinTask(todoId, ""),
        stopQueue: todoId => QuillmereAppState.stopTobbinQueuedTask(todoId),
        interrupt: todoId => QuillmereAppState.requestTobbinInterrupt(todoId)
    })

    // A library item opens the editor; the page learns whether a todo was saved when it closes.
    property var libraryAddDone: null
    function addFromLibrary(profession: var, item: var): var {
        return new Promise(resolve => {
            if (window.libraryAddDone)
                window.libraryAddDone(false)
            window.libraryAddDone = resolve
            window.rootEditor().openFromLibrary(item.title, item.subtaskTitles, item.tags, profession.iconId || "")
        })
    }

    // Targets that are sheets over the current page rather than pages of the stack.
    readonly property var sheetKeys: ["calendar", "sharePreview"]

    function openPage(key: string, properties: var) {
        const url = window.pageTargets[key]
        if (!url)
            return
        // With a server and nobody signed in, the account page waits for a sign-in.
        if (key === "account" && window.account.syncConfigured && !window.account.isSignedIn) {
            const signIn = pageStack.push(window.pageTargets.signIn, window.pageProperties("signIn"))
            signIn.closed.connect(() => {
                if (window.account.isSignedIn)
                    window.openPage("account", properties)
            })
            return
        }
        // The list editor is a dialog of the window: a new list without a list id.
        if (key === "listEditor") {
            window.listEditorDialog().openFor(properties && properties.listId ? properties.listId : "")
            return
        }
        const given = window.pageProperties(key)
        for (const name in properties)
            given[name] = properties[name]
        if (window.sheetKeys.indexOf(key) >= 0)
            window.openSheet(url, given)
        else
            window.pushPage(key, url, given)
    }
    function pushPage(key: string, url: string, properties: var) {
        const page = pageStack.push(url, properties)
        if (key === "tutorial" && page)
            page.finished.connect(() => pageStack.pop())
    }
    // A sheet lives while it is shown.
    function openSheet(url: string, properties: var) {
        const sheet = Qt.createComponent(url).createObject(window, properties)
        if (!sheet)
            return
        sheet.closed.connect(() => sheet.destroy())
        sheet.open()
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
                window.openPage("signIn", {})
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
            pageTargets: window.pageTargets
            statusCheck: done => QuillmereAppState.checkTobbinStatus("", done)
            listDetailProperties: () => window.pageProperties("listDetail")
            onOpenPageRequested: (key, properties) => window.openPage(key, properties)
        }
    }
    }

    GuestMergeDialog {}

    Connections {
        target: QuillmereAppState.settingsActions
        function onAccountRequested() {
            window.openPage("account", {})
        }
    }

    // A worker finished a todo: the tip replaces one still shown.
    Connections {
        target: QuillmereAppState
        function onTobbinCompletionTip(text: string) {
            homePage.showMessage(text)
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
            dispatch: QuillmereAppState
            workerSettingsProperties: Object.assign(window.pageProperties("tobbinSettings"),
                                                    { statusCheck: null, releaseTasks: null })
            onPageMessage: (text, actionLabel, action) => editorSnackBar.showWithAction(text, actionLabel, action)
            onFinished: todoId => {
                rootEditor.cardOnWideScreen = false
                const edited = window.editorDone
                window.editorDone = null
                if (edited)
                    edited(todoId)
                const done = window.libraryAddDone
                window.libraryAddDone = null
                if (done)
                    done(todoId !== undefined && todoId !== null && todoId !== "")
            }
        }
    }

    // What the root editor says after it closed, over whichever page is shown.
    AppSnackBar {
        id: editorSnackBar
        objectName: "editorPageSnackBar"
    }

    // The supervisor's run views, for any page: a todo's execution report (its "Saved N subtasks"
    // goes to `pageMessage`, else the home page), a worker's logs, a note to a running task
    // (done(note as typed), or done(undefined) when cancelled).
    property var reportPageMessageTarget: null
    property TobbinExecutionReportSheet rootReport: null
    property TobbinWorkerLogViewer rootLogViewer: null
    property TobbinSteerDialog rootSteer: null
    function openExecutionReport(todoId: string, followUp: var, pageMessage: var): bool {
        window.reportPageMessageTarget = pageMessage || null
        if (!window.rootReport)
            window.rootReport = rootReportComponent.createObject(window) as TobbinExecutionReportSheet
        return window.rootReport.openForTodo(todoId, followUp !== false)
    }
    function openWorkerLogs(workerId: string): bool {
        if (!window.rootLogViewer)
            window.rootLogViewer = rootLogViewerComponent.createObject(window) as TobbinWorkerLogViewer
        return window.rootLogViewer.openWorker(workerId)
    }
    function askSteerNote(title: string, explanation: string, done: var) {
        if (!window.rootSteer)
            window.rootSteer = rootSteerComponent.createObject(window) as TobbinSteerDialog
        window.rootSteer.ask(title, explanation, done)
    }
    Component {
        id: rootReportComponent
        TobbinExecutionReportSheet {
            objectName: "rootReport"
            todoController: window.todos
            settingsController: window.settings
            workersController: window.workers
            onPageMessage: text => {
                if (window.reportPageMessageTarget)
                    window.reportPageMessageTarget(text)
                else
                    homePage.showMessage(text)
            }
        }
    }
    Component {
        id: rootLogViewerComponent
        TobbinWorkerLogViewer {
            objectName: "rootLogViewer"
            workersController: window.workers
        }
    }
    Component {
        id: rootSteerComponent
        TobbinSteerDialog {
            objectName: "rootSteer"
        }
    }

    // The first sync after a sign-in on a device without todos.
    Rectangle {
        id: initialSyncLayer
        objectName: "initialSyncLayer"
        anchors.fill: parent
        z: 1000
        visible: QuillmereAppState.initialSyncing
        color: Qt.rgba(0, 0, 0, visible ? 0.35 : 0)
        Behavior on color { ColorAnimation { duration: 200 } }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
        Column {
            anchors.centerIn: parent
            spacing: 16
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
