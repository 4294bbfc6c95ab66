pragma Singleton
import QtQuick

// Texts for the screens. Every function takes the locale through a property read, so a binding
// that calls it is re-evaluated when the language changes.
QtObject {
    readonly property string localeName: LocalizationState.localeName
    readonly property bool isChinese: localeName === "zh"

    // A text of the tables by key; `args` fills its {placeholders}.
    function t(key, args) {
        return LocalizationState.text(localeName, key, args === undefined ? {} : args)
    }
    // A text the screen carries in both languages.
    function pick(zh, en) {
        return isChinese ? zh : en
    }
    // The user's words for a controller's last-error key; `fallback` for anything else.
    function errorText(error, fallback) {
        return LocalizationState.errorText(localeName, error === undefined ? null : error,
                                           fallback === undefined ? "" : fallback)
    }
}
