import QtQuick
import QtQuick.Controls.Material
import Quillmere.Ui
import Quillmere.Todos.Home

// The window's first page over the root's controllers. It is made before its window (see
// StartupWindow), so it sets the theme's font and Material colours itself, the same as the window
// gives everything in it: taken into the window, none of its texts is laid out again.
HomePage {
    font: AppTheme.baseFont
    Material.theme: AppTheme.isDark ? Material.Dark : Material.Light
    Material.primary: AppTheme.highlight
    Material.accent: AppTheme.accent
    Material.foreground: AppTheme.ink

    settings: QuillmereAppState.settingsController
    account: QuillmereAppState.accountController
    lists: QuillmereAppState.listsController
    workers: QuillmereAppState.tobbinWorkersController
    todos: QuillmereAppState.todoController
    mailbox: QuillmereAppState.mailboxController
    dispatch: QuillmereAppState.tobbinActions
    services: QuillmereAppState.screenServices
}
