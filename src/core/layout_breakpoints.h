#pragma once

#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>

// Layout choices for wide windows, from the window's width (and its left safe-area inset).
namespace layout_breakpoints {
inline constexpr double kSplitLayoutMinWidth = 600;
inline constexpr double kContentMaxWidth = 720;
inline constexpr double kListPaneMinWidth = 300;
inline constexpr double kListPaneMaxWidth = 380;
inline constexpr double kDetailPaneMinWidth = 320;
inline constexpr double kMinSidePadding = 16;

// The home page shows the list pane and a list's todos side by side.
bool useListDetailSplitLayout(double windowWidth);
// Width of the list pane in the split layout; the todo pane keeps at least 320 and 45 %. The
// pane's bounds grow with the text scale, so that larger text keeps as many words on a line.
double listDetailLeftPaneWidth(double windowWidth, double leftInset = 0, double textScale = 1);
// Centres a column 720 wide: sides max((width - 720) / 2, 16), top and bottom `vertical`.
QMarginsF widePageContentPadding(double windowWidth, double vertical = 16);
// On a landscape window, a top padding above 36 (a notch) shrinks to 24.
QMarginsF landscapeAwarePadding(const QSizeF &size, const QMarginsF &padding);
}  // namespace layout_breakpoints
