/*
 * Stateless arithmetic that turns window sizes into a layout choice, a pane width or page margins.
 */
#include "core/layout_breakpoints.h"

#include <algorithm>

namespace layout_breakpoints {

bool useListDetailSplitLayout(double windowWidth) { return windowWidth >= kSplitLayoutMinWidth; }

double listDetailLeftPaneWidth(double windowWidth, double leftInset, double textScale) {
    const double scale = std::max(1.0, textScale);
    const double a =
        std::clamp(0.38 * windowWidth, kListPaneMinWidth * scale, kListPaneMaxWidth * scale) + leftInset;
    const double b = 0.55 * windowWidth;
    const double c = windowWidth - kDetailPaneMinWidth;
    // At 1000 wide, with no inset and scale 1, the terms are 380, 550 and 680, giving 380; at 600
    // they are 300, 330 and 280, so the detail pane's minimum wins. Below 320 `c` is negative and
    // the clamp gives 0.
    return std::clamp(std::min({a, b, c}), 0.0, std::max(0.0, windowWidth));
}

QMarginsF widePageContentPadding(double windowWidth, double vertical) {
    const double side = std::max((windowWidth - kContentMaxWidth) / 2, kMinSidePadding);
    return QMarginsF(side, vertical, side, vertical);
}

QMarginsF landscapeAwarePadding(const QSizeF &size, const QMarginsF &padding) {
    if (size.width() > size.height() && padding.top() > 36) {
        QMarginsF out = padding;
        out.setTop(24);
        return out;
    }
    return padding;
}

}  // namespace layout_breakpoints
