import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// A one-line free-text field of the supervisor screens: dense, no character counter, the hint in
// faint ink.
TextField {
    id: field

    leftPadding: Metrics.space6
    rightPadding: Metrics.space6
    topPadding: Metrics.space5
    bottomPadding: Metrics.space5
    font: AppTheme.bodyMedium
    color: AppTheme.ink
    placeholderTextColor: AppTheme.mutedInk
    selectByMouse: true
    background: TobbinFreeTextDecoration {
        focused: field.activeFocus
    }
}
