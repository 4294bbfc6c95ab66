pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillmere.Ui
import Quillmere.Todos.Home

// The application window: title, theme and language follow the settings; while the first sync
// after a sign-in runs, a layer over everything takes all input. The pages stack over the home page.
// Every type this file names (in a declaration or an inactive Component too) loads before the
// window's first frame: what that frame does not show lives in RootScreens.qml.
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

    // What the screens ask through the screen services, handed to the window's screens (the
    // editor is one of them).
    Connections {
        target: window.services
        function onEditRequested(todoId: string) {
            window.screens().editTodo(todoId)
        }
        function onNewTodoRequested(listId: string, groupId: string, tobbinTask: bool, showListSelector: bool) {
            window.screens().newTodo(listId, groupId, tobbinTask, showListSelector)
        }
        function onNewTodoForDayRequested(year: int, month: int, day: int) {
            window.screens().newTodoForDay(year, month, day)
        }
        function onTemplateEditorRequested(title: string, subtaskTitles: list<string>) {
            window.screens().editTemplate(title, subtaskTitles)
        }
        function onLibraryEditorRequested(title: string, subtaskTitles: list<string>, tags: list<string>, iconId: string) {
            window.screens().editLibraryItem(title, subtaskTitles, tags, iconId)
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
    function showMessage(text: string) {
        windowSnackBar.duration = 4000
        windowSnackBar.show(text)
    }

    // The pages, sheets and dialogs: made after the first frame, or at once when asked for (or at
    // the first key or press). Untyped: naming their file's type here would load it with this one.
    DeferredObject {
        id: deferredScreens
        objectName: "deferredScreens"
        source: "RootScreens.qml"
        window: window
        // Past the stored todos' follow-up work of the first second (at 50,000 todos, loading
        // the types meanwhile made the longest pause of the window 14-23 ms instead of 6-8).
        delay: 1000
        properties: ({ window: window, pageStack: pageStack, homePage: homePage, snackBar: windowSnackBar })
    }
    function screens(): var {
        return deferredScreens.get()
    }
    function openPage(kind: int, properties: var) {
        window.screens().openPage(kind, properties)
    }
    // A shown item beside the pages holds the keyboard: a dialog, sheet or menu (one still closing
    // too), the first sync's layer.
    function keyboardHeldBesidePages(): bool {
        const holder = window.activeFocusItem
        if (!holder || !holder.visible || holder === window.contentItem)
            return false
        for (let at = holder; at; at = at.parent) {
            if (at === pageStack)
                return false
        }
        return true
    }
    function openExecutionReport(todoId: string, followUp: bool): bool {
        return window.screens().openExecutionReport(todoId, followUp)
    }
    function openWorkerLogs(workerId: string): bool {
        return window.screens().openWorkerLogs(workerId)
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
        // The page shown takes the keyboard, pushed or uncovered, so that Esc and its keys work at
        // once: also when the keyboard was with nothing shown (a message bar's button that hid with
        // its bar, the tutorial that ended). What is shown over the pages keeps it.
        onCurrentItemChanged: {
            if (pageStack.currentItem && !window.keyboardHeldBesidePages())
                pageStack.currentItem.forceActiveFocus()
        }
        initialItem: HomePage {
            id: homePage
            settings: window.settings
            account: window.account
            lists: window.lists
            workers: window.workers
            todos: window.todos
            mailbox: QuillmereAppState.mailboxController
            dispatch: QuillmereAppState.tobbinActions
            services: window.services
            onOpenPageRequested: (kind, properties) => window.openPage(kind, properties)
        }
    }
    }

    // The guest's merge question comes after a sign-in, or again once the stored todos are in:
    // after the first frame either way, so the dialog and its types load after that frame too.
    DeferredObject {
        objectName: "deferredGuestMergeDialog"
        source: "GuestMergePresenter.qml"
        window: window
        properties: ({ parent: window.contentItem })
    }

    // A notice that the data file was found damaged: its dialog (and the types it loads) only while due.
    Loader {
        objectName: "dataFileNoticeLoader"
        active: QuillmereAppState.dataFileStatus.recoveryNoticeDue
        source: "DataFileNotice.qml"
    }
    // Saves the disk refuses: the message bar says why and stays, with Retry, until they land (or
    // another message takes its place); then it says so.
    Connections {
        target: QuillmereAppState.dataFileStatus
        function onSaveFailed(text: string) {
            window.showSaveFailure(text)
        }
        function onSaved(text: string) {
            window.showMessage(text)
        }
        Component.onCompleted: {
            if (QuillmereAppState.dataFileStatus.saveFailureText !== "")
                window.showSaveFailure(QuillmereAppState.dataFileStatus.saveFailureText)
        }
    }
    function showSaveFailure(text: string) {
        windowSnackBar.showWithAction(text, L10n.t("dataFileSaveRetry"),
                                      () => QuillmereAppState.dataFileStatus.retrySaving())
    }

    // App links (a list, or home) and tapped reminders (a todo), each taken once: those that came
    // with the start once the window shows, later ones as they come, the list before the todo. A
    // second start, with a link or without, brings this window to the front.
    function followOpenRequests() {
        if (QuillmereAppState.hasOpenListId) {
            const linked = QuillmereAppState.takeOpenListId()
            // A link to a list that is not there changes nothing: an open editor keeps its edits.
            if (linked === "" || homePage.viewModel.linkedListTarget(linked) !== "") {
                window.bringToFront()
                // The list page the link opens is one of the screens.
                window.screens().closeEditor()
                pageStack.pop(null)
                if (linked !== "")
                    homePage.openLinkedList(linked)
            }
        }
        if (QuillmereAppState.hasOpenTodoId) {
            const todoId = QuillmereAppState.takeOpenTodoId()
            window.bringToFront()
            window.screens().editRemindedTodo(todoId)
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
        function onActivationRequested() {
            window.bringToFront()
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
    // A due reminder the desktop could not show (no notification area): the message bar says it,
    // and stays until the todo is opened from it or the message is closed.
    Connections {
        target: QuillmereAppState
        function onReminderUnshown(todoId: string, text: string) {
            windowSnackBar.showWithAction(text, L10n.t("reminderLinuxDefaultAction"),
                                          () => window.screens().editRemindedTodo(todoId))
        }
    }
    // A card's report, from any page.
    Connections {
        target: QuillmereAppState.tobbinActions
        function onReportRequested(todoId: string, followUp: bool) {
            window.openExecutionReport(todoId, followUp)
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
        // Built while shown: its spinner's types load only then.
        Loader {
            anchors.centerIn: parent
            active: initialSyncLayer.visible
            source: "InitialSyncIndicator.qml"
        }
    }
}
