pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Calendar
import Quillmere.Todos.Editor
import Quillmere.Todos.Home
import Quillmere.Todos.Library
import Quillmere.Todos.Lists
import Quillmere.Todos.Supervisor
import Quillmere.Todos.Workers
import Quillmere.Mail
import Quillmere.Onboarding
import Quillmere.Settings
import Quillmere.Share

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
            settings: screens.settings
            account: screens.account
        }
    }
    Component {
        id: mailboxPage
        MailboxPage {
            mailbox: QuillmereAppState.mailboxController
            settings: screens.settings
        }
    }
    Component {
        id: tobbinSettingsPage
        // Deleting always goes through the root, which takes the worker's queued tasks off it first.
        TobbinSettingsPage {
            settings: screens.settings
            account: screens.account
            workers: screens.workers
            dispatch: QuillmereAppState.tobbinActions
            services: screens.services
        }
    }
    Component {
        id: appearancePage
        AppearanceSettingsPage { settings: screens.settings }
    }
    Component {
        id: tutorialPage
        // Shown again from the drawer: no usage question, and the completion flag stays as it is.
        OnboardingPage {
            reduceMotion: screens.settings.reduceMotion
            asksUsage: false
            onFinished: screens.pageStack.pop()
        }
    }
    Component {
        id: aboutPage
        AboutPage {
            reviewController: QuillmereAppState.appReviewController
            settings: screens.settings
        }
    }
    Component {
        id: settingsPage
        SettingsPage {
            settings: screens.settings
            account: screens.account
            lists: screens.lists
            todos: screens.todos
            coldArchive: QuillmereAppState.coldArchiveController
            services: screens.services
            reviewController: QuillmereAppState.appReviewController
            onWorkerSettingsRequested: screens.openPage(AppPage.TobbinSettings, {})
        }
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
            onOpenPageRequested: (kind, properties) => screens.openPage(kind, properties)
        }
    }
    Component {
        id: libraryPage
        TodoLibraryPage {
            templates: QuillmereAppState.templateController
            services: screens.services
        }
    }
    Component {
        id: calendarSheet
        TodoCalendarSheet {
            todoController: screens.todos
            listsController: screens.lists
            services: screens.services
        }
    }
    Component {
        id: sharePreviewSheet
        TodoSharePreviewSheet {
            todoController: screens.todos
            listsController: screens.lists
        }
    }
    Component {
        id: signInPage
        SyncLoginPage { account: screens.account }
    }

    function openPage(kind: int, properties: var) {
        // With a server and nobody signed in, the account page waits for a sign-in.
        if (kind === AppPage.Account && screens.account.syncConfigured && !screens.account.isSignedIn) {
            const signIn = screens.pageStack.push(signInPage) as SyncLoginPage
            signIn.closed.connect(() => {
                if (screens.account.isSignedIn)
                    screens.openPage(AppPage.Account, properties)
            })
            return
        }
        // The list editor is a dialog of the window: a new list without a list id.
        if (kind === AppPage.ListEditor) {
            screens.listEditorDialog().openFor(properties && properties.listId ? properties.listId : "")
            return
        }
        const component = screens.pageComponent(kind)
        if (!component)
            return
        // The calendar and the share preview are sheets over the current page, living while shown.
        if (kind === AppPage.Calendar || kind === AppPage.SharePreview) {
            const sheet = component.createObject(screens.window, properties || {}) as FullscreenBottomSheet
            if (!sheet)
                return
            sheet.closed.connect(() => sheet.destroy())
            sheet.open()
            return
        }
        screens.pageStack.push(component, properties || {})
    }

    // The window's dialogs and sheets are made on first use: the start-up's first frame waits for
    // none of them, and one never opened costs no memory.
    property TodoCategoryEditorDialog listEditor: null
    function listEditorDialog(): TodoCategoryEditorDialog {
        if (!screens.listEditor)
            screens.listEditor = listEditorComponent.createObject(screens.window) as TodoCategoryEditorDialog
        return screens.listEditor
    }
    Component {
        id: listEditorComponent
        TodoCategoryEditorDialog {
            lists: screens.lists
            todos: screens.todos
        }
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
    property TobbinWorkerLogViewer rootLogViewer: null
    function openExecutionReport(todoId: string, followUp: bool): bool {
        if (!screens.rootReport)
            screens.rootReport = rootReportComponent.createObject(screens.window) as TobbinExecutionReportSheet
        return screens.rootReport.openForTodo(todoId, followUp)
    }
    function openWorkerLogs(workerId: string): bool {
        if (!screens.rootLogViewer)
            screens.rootLogViewer = rootLogViewerComponent.createObject(screens.window) as TobbinWorkerLogViewer
        return screens.rootLogViewer.openWorker(workerId)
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
    Component {
        id: rootLogViewerComponent
        TobbinWorkerLogViewer {
            objectName: "rootLogViewer"
            workersController: screens.workers
        }
    }
}
