#pragma once

#include <optional>

// What the home page does when the window crosses the split width, build by build: the first wide
// build restores the stored selection (a narrow first build does nothing); later, becoming wide
// folds an open list page into the right pane and becoming narrow opens the selection as a page.
class SplitLayoutFollower {
public:
    enum class Step { none, restore, collapse, expand };

    Step follow(bool split) {
        if (m_last == split) return Step::none;
        const std::optional<bool> before = m_last;
        m_last = split;
        if (!before) return split ? Step::restore : Step::none;
        return split ? Step::collapse : Step::expand;
    }

private:
    std::optional<bool> m_last;
};
