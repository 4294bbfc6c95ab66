pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Editor
import Quillmere.Todos.Home
import Quillmere.Todos.Lists
import Quillmere.Todos.Supervisor

// The window's pages, sheets and dialogs. None of them is on the first frame, and loading their
// types took most of the window's making: the window makes this after its first frame (or at
// once, when something asks for one of them before).
Item {
    id: screens

    required property QuillmereWindow window
    required property StackView pageStack
    required property HomePage homePage
    required property AppSnackBar snackBar

    readonly property TodoController todos: QuillmereAppState.todoController
    readonly property SettingsController settings: QuillmereAppState.settingsController
    readonly property AccountController account: QuillmereAppState.accountController
    readonly property ListsController lists: QuillmereAppState.listsController
    readonly property TobbinWorkersController workers: QuillmereAppState.tobbinWorkersController
    readonly property ScreenServices services: QuillmereAppState.screenServices

    Component.onCompleted: {
        screens.homePage.todosLoaded = Qt.binding(() => QuillmereAppState.todosRestored)
        screens.homePage.listDetailPage = listDetailPage
    }

    function showMessage(text: string) {
        screens.snackBar.duration = 4000
        screens.snackBar.show(text)
    }

    // The window's pages, each with what it needs from the app. Screens ask for one by its
    // AppPage value; the extra properties of a request (a list id, a title) are given at push.
    // A list's page and search are made from these screens' own components. The others are opened
    // now and then: their types load from their files at the first opening instead of with these
    // screens, where together they held about 5 MB from the start on.
    function pageComponent(kind: int): Component {
        switch (kind) {
        case AppPage.ListDetail: return listDetailPage
        case AppPage.Search: return searchPage
        }
        const file = screens.pageFile(kind)
        return file ? screens.loadedComponent(file) : null
    }
    function pageFile(kind: int): string {
        switch (kind) {
        case AppPage.Account: return "qrc:/Quillmere/Settings/AccountPage.qml"
        case AppPage.Mailbox: return "qrc:/Quillmere/Mail/MailboxPage.qml"
        case AppPage.TobbinSettings: return "qrc:/Quillmere/Todos/Workers/TobbinSettingsPage.qml"
        case AppPage.Appearance: return "qrc:/Quillmere/Settings/AppearanceSettingsPage.qml"
        case AppPage.Tutorial: return "qrc:/Quillmere/Onboarding/OnboardingPage.qml"
        case AppPage.About: return "qrc:/Quillmere/Settings/AboutPage.qml"
        case AppPage.Settings: return "qrc:/Quillmere/Settings/SettingsPage.qml"
        case AppPage.Library: return "qrc:/Quillmere/Todos/Library/TodoLibraryPage.qml"
        case AppPage.Calendar: return "qrc:/Quillmere/Todos/Calendar/TodoCalendarSheet.qml"
        case AppPage.SharePreview: return "qrc:/Quillmere/Share/TodoSharePreviewSheet.qml"
        case AppPage.SignIn: return "qrc:/Quillmere/Settings/SyncLoginPage.qml"
        }
        return ""
    }
    // What a page made from its file needs from the app, beside the request's own properties.
    function pageProperties(kind: int, properties: var): var {
        const needs = ({})
        switch (kind) {
        case AppPage.Account:
            Object.assign(needs, { settings: screens.settings, account: screens.account })
            break
        case AppPage.Mailbox:
            Object.assign(needs, { mailbox: QuillmereAppState.mailboxController, settings: screens.settings })
            break
        case AppPage.TobbinSettings:
            // Deleting always goes through the root, which takes the worker's queued tasks off it first.
            Object.assign(needs, { settings: screens.settings, account: screens.account, workers: screens.workers,
                                   dispatch: QuillmereAppState.tobbinActions, services: screens.services })
            break
        case AppPage.Appearance:
            Object.assign(needs, { settings: screens.settings })
            break
        case AppPage.Tutorial:
            // Shown again from the drawer: no usage question, and the completion flag stays as it is.
            Object.assign(needs, { asksUsage: false, reduceMotion: screens.settings.reduceMotion })
            break
        case AppPage.About:
            Object.assign(needs, { reviewController: QuillmereAppState.appReviewController, settings: screens.settings })
            break
        case AppPage.Settings:
            Object.assign(needs, { settings: screens.settings, account: screens.account, lists: screens.lists,
                                   todos: screens.todos, coldArchive: QuillmereAppState.coldArchiveController,
                                   services: screens.services,
                                   reviewController: QuillmereAppState.appReviewController })
            break
        case AppPage.Library:
            Object.assign(needs, { templates: QuillmereAppState.templateController, services: screens.services })
            break
        case AppPage.Calendar:
            Object.assign(needs, { todoController: screens.todos, listsController: screens.lists,
                                   services: screens.services })
            break
        case AppPage.SharePreview:
            Object.assign(needs, { todoController: screens.todos, listsController: screens.lists })
            break
        case AppPage.SignIn:
            Object.assign(needs, { account: screens.account })
            break
        }
        return Object.assign(needs, properties || {})
    }
    // What a page made from its file answers to, once made.
    function wirePage(kind: int, page: var) {
        if (kind === AppPage.Tutorial) {
            page.reduceMotion = Qt.binding(() => screens.settings.reduceMotion)
            page.finished.connect(() => screens.pageStack.pop())
        } else if (kind === AppPage.Settings) {
            page.workerSettingsRequested.connect(() => screens.openPage(AppPage.TobbinSettings, {}))
        }
    }
    // A screen's component from its file, loaded once (its types with it) and kept for the run.
    property var loadedComponents: ({})
    function loadedComponent(file: string): Component {
        let component = screens.loadedComponents[file]
        if (!component) {
            component = Qt.createComponent(file)
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return null
            }
            screens.loadedComponents[file] = component
        }
        return component
    }
    Component {
        id: listDetailPage
        TodoCategoryDetailPage {
            settings: screens.settings
            account: screens.account
            lists: screens.lists
            workers: screens.workers
            todos: screens.todos
            templates: QuillmereAppState.templateController
            services: screens.services
            dispatch: QuillmereAppState.tobbinActions
            onOpenPageRequested: (kind, properties) => screens.openPage(kind, properties)
        }
    }
    Component {
        id: searchPage
        GlobalSearchPage {
            settings: screens.settings
            lists: screens.lists
            workers: screens.workers
            todos: screens.todos
            dispatch: QuillmereAppState.tobbinActions
            templates: QuillmereAppState.templateController
            services: screens.services
            onOpenPageRequested: (kind, properties) => screens.openPage(kind, properties)
        }
    }

    function openPage(kind: int, properties: var) {
        // With a server and nobody signed in, the account page waits for a sign-in.
        if (kind === AppPage.Account && screens.account.syncConfigured && !screens.account.isSignedIn) {
            const signIn = screens.pushPage(AppPage.SignIn, {})
            if (signIn) {
                signIn.closed.connect(() => {
                    if (screens.account.isSignedIn)
                        screens.openPage(AppPage.Account, properties)
                })
            }
            return
        }
        // The list editor is a dialog of the window: a new list without a list id.
        if (kind === AppPage.ListEditor) {
            const editor = screens.listEditorDialog()
            if (editor)
                editor.openFor(properties && properties.listId ? properties.listId : "")
            return
        }
        // The calendar and the share preview are sheets over the current page, living while shown.
        if (kind === AppPage.Calendar || kind === AppPage.SharePreview) {
            const component = screens.pageComponent(kind)
            const sheet = component ? component.createObject(screens.window, screens.pageProperties(kind, properties))
                                      as FullscreenBottomSheet : null
            if (!sheet)
                return
            sheet.closed.connect(() => sheet.destroy())
            sheet.open()
            return
        }
        screens.pushPage(kind, properties)
    }
    function pushPage(kind: int, properties: var): var {
        const component = screens.pageComponent(kind)
        if (!component)
            return null
        if (kind === AppPage.ListDetail || kind === AppPage.Search)
            return screens.pageStack.push(component, properties || {})
        const page = screens.pageStack.push(component, screens.pageProperties(kind, properties))
        if (page)
            screens.wirePage(kind, page)
        return page
    }

    // The window's dialogs and sheets are made on first use: the start-up's first frame waits for
    // none of them, and one never opened costs no memory. The seldom opened list editor and log
    // viewer load their types from their files then too.
    property var listEditor: null
    function listEditorDialog(): var {
        if (!screens.listEditor) {
            const component = screens.loadedComponent("qrc:/Quillmere/Settings/TodoCategoryEditorDialog.qml")
            if (component)
                screens.listEditor = component.createObject(screens.window, { lists: screens.lists, todos: screens.todos })
        }
        return screens.listEditor
    }

    // What the screens ask the root's editor through the screen services (the window hands the
    // requests over). A card on a wide window for the list pages and the calendar, full height for
    // a template or library item; its end answers the request (editorClosed).
    function editTodo(todoId: string) {
        if (!screens.openRootEditor(true).openEdit(todoId))
            screens.services.editorClosed("")
    }
    function newTodo(listId: string, groupId: string, tobbinTask: bool, showListSelector: bool) {
        screens.openRootEditor(true).openNew(listId, groupId, tobbinTask, showListSelector)
    }
    function newTodoForDay(year: int, month: int, day: int) {
        screens.openRootEditor(true).openForDay(year, month, day)
    }
    function editTemplate(title: string, subtaskTitles: list<string>) {
        if (!screens.openRootEditor(false).openFromTemplate(title, subtaskTitles))
            screens.services.editorClosed("")
    }
    function editLibraryItem(title: string, subtaskTitles: list<string>, tags: list<string>, iconId: string) {
        if (!screens.openRootEditor(false).openFromLibrary(title, subtaskTitles, tags, iconId))
            screens.services.editorClosed("")
    }
    // A reminder's todo is no screen's request: one still waiting ends unsaved. A card on a wide
    // window, as every editor opened from the home page.
    function editRemindedTodo(todoId: string) {
        screens.services.editorClosed("")
        screens.openRootEditor(true).openEdit(todoId)
    }
    function closeEditor() {
        if (screens.rootEditorSheet)
            screens.rootEditorSheet.close()
    }
    function openRootEditor(card: bool): TodoEditorSheet {
        const editor = screens.rootEditor()
        editor.cardOnWideScreen = card
        return editor
    }
    // The editor the root opens for a todo made from a template or a library item.
    property TodoEditorSheet rootEditorSheet: null
    function rootEditor(): TodoEditorSheet {
        if (!screens.rootEditorSheet)
            screens.rootEditorSheet = rootEditorComponent.createObject(screens.window) as TodoEditorSheet
        return screens.rootEditorSheet
    }
    Component {
        id: rootEditorComponent
        TodoEditorSheet {
            id: rootEditor
            objectName: "rootEditor"
            todoController: screens.todos
            settingsController: screens.settings
            listsController: screens.lists
            workersController: screens.workers
            dispatch: QuillmereAppState.tobbinActions
            // "See progress" after a hand-over: the supervisor's list, from the home page.
            openTobbinList: () => {
                screens.pageStack.pop(null)
                screens.homePage.openList("tobbin")
            }
            openSignIn: () => screens.openPage(AppPage.Account, {})
            // Its worker settings offer neither the status check nor the release.
            workerSettingsProperties: ({
                settings: screens.settings,
                account: screens.account,
                workers: screens.workers,
                dispatch: QuillmereAppState.tobbinActions,
                services: screens.services,
                offerStatusCheck: false,
                offerRelease: false
            })
            onPageMessage: (text, actionLabel, action) => {
                screens.snackBar.duration = 4000
                screens.snackBar.showWithAction(text, actionLabel, action)
            }
            onFinished: todoId => {
                rootEditor.cardOnWideScreen = false
                screens.services.editorClosed(todoId === undefined || todoId === null ? "" : String(todoId))
            }
        }
    }

    // The supervisor's run views, for any page: a todo's execution report (what it says, such as
    // "Saved N subtasks", goes to the window's message bar), and a worker's logs.
    property TobbinExecutionReportSheet rootReport: null
    property var rootLogViewer: null
    function openExecutionReport(todoId: string, followUp: bool): bool {
        if (!screens.rootReport)
            screens.rootReport = rootReportComponent.createObject(screens.window) as TobbinExecutionReportSheet
        return screens.rootReport.openForTodo(todoId, followUp)
    }
    function openWorkerLogs(workerId: string): bool {
        if (!screens.rootLogViewer) {
            const component = screens.loadedComponent("qrc:/Quillmere/Todos/Workers/TobbinWorkerLogViewer.qml")
            if (component) {
                screens.rootLogViewer = component.createObject(screens.window, {
                    objectName: "rootLogViewer",
                    workersController: screens.workers
                })
            }
        }
        return screens.rootLogViewer ? screens.rootLogViewer.openWorker(workerId) : false
    }
    Component {
        id: rootReportComponent
        TobbinExecutionReportSheet {
            objectName: "rootReport"
            todoController: screens.todos
            settingsController: screens.settings
            workersController: screens.workers
            onPageMessage: text => screens.showMessage(text)
        }
    }
}
