#pragma once

#include "features/todos/home/home_page_view_model.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <optional>

// The home page's figures and each list's progress, stored beside the todo list at every save, so
// that a start shows its first frame before the todos are decoded: those figures, never 0/0. They
// are counted for the next start (no private list unlocked) and hold on the day they were counted,
// for the same lists and window; the recently updated count follows the time (the open todos'
// times within the window are stored with them).
class HomeStoredFigures {
public:
    // The inputs of the next start's first count: these lists and settings, every private list locked.
    static HomeCountInputs nextStartInputs(const ListsController *lists, const SettingsController *settings);
    // What is stored beside `todos`, counted at `now`; runs on any thread.
    static QByteArray describe(const ChunkedTodos &todos, const HomeCountInputs &inputs, const Instant &now);
    // None when the text is no description.
    static std::optional<HomeStoredFigures> read(const QByteArray &text);

    // The figures at `now` for these inputs; none when they were counted for other inputs, on
    // another day, or later than `now`.
    std::optional<HomeFigures> figuresFor(const HomeCountInputs &inputs, const Instant &now) const;
    const QHash<QString, TodoProgress> &progressByList() const { return m_progressByList; }

    // The stored figures the home page shows while its todo list is empty because the stored todos
    // are not in yet: kept by the root from the start until they are (then none).
    static void keep(std::optional<HomeStoredFigures> stored);
    static std::optional<HomeFigures> keptFiguresFor(const HomeCountInputs &inputs, const Instant &now);

private:
    HomeFigures m_figures;  // all but the recently updated count
    QList<std::int64_t> m_recentSince;  // sorted
    QSet<QString> m_namedListIds, m_lockedListIds;
    int m_windowMinutes = 0;
    std::int64_t m_countedAt = 0;
    QHash<QString, TodoProgress> m_progressByList;
};
