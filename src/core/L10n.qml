pragma Singleton
import QtQml
import Quillmere.Types

// Texts for QML, in the language in force:
//   L10n.t("aboutWebOpenInBrowser"), L10n.tWith("homeTobbinList", { name: n })  a text of the tables
//   L10n.pick("中文", "English")                                           a screen's own pair
//   L10n.errorText(controller.lastError, fallback)                        an error key's words
//   L10n.stored(todo.tobbinExecutionSummary)                              a fixed stored text's words
// Each goes through LocalizedTexts.current, so bindings that call it follow a language change.
QtObject {
    readonly property string localeName: LocalizedTexts.localeName
    readonly property bool isChinese: LocalizedTexts.isChinese

    // Two functions, not one with an optional argument: the QML compiler compiles a call only when
    // it passes every declared argument, and most texts take none.
    function t(key: string): string {
        return LocalizedTexts.current.textOfKey(key)
    }
    function tWith(key: string, args: var): string {
        return LocalizedTexts.current.textOf(key, args)
    }
    function pick(zh: string, en: string): string {
        return LocalizedTexts.current.pickOf(zh, en)
    }
    function stored(text: string): string {
        return LocalizedTexts.current.storedTextOf(text)
    }
    function errorText(error: var, fallback: var): string {
        return LocalizedTexts.current.errorTextOf(error === undefined ? null : error,
                                                  fallback === undefined ? "" : fallback)
    }
}
