#pragma once

#include "core/instant.h"
#include "domain/todo/chunked_todos.h"
#include "domain/todo/todo.h"

#include <QtCore/QList>
#include <chrono>

// The Recently updated smart list: what happened to each todo within a time window. Each group is
// in view order (importance, then sortOrder, then creation time).
struct RecentlyUpdatedGroups {
    QList<Todo> created;    // created within the window, not completed within it
    QList<Todo> updated;    // changed within the window, in neither other group
    QList<Todo> completed;  // completed, first completion within the window

    // created, then updated, then completed.
    QList<Todo> allTodos() const;
    // The open todos of created and updated (the smart list's count).
    int activeRemaining() const;

    enum class Kind { none, created, updated, completed };
    // Which group the todo falls in for this cutoff (now minus the window).
    static Kind kindOf(const Todo &todo, const Instant &cutoff);

    // Sorts `todos` (list order, tombstones and archived todos skipped) by their first matching
    // test in the order completed, created, updated, with the cutoff now minus the window.
    static RecentlyUpdatedGroups group(const ChunkedTodos &todos, const Instant &now, std::chrono::microseconds window);
};
