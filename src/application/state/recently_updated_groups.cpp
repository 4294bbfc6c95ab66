#include "application/state/recently_updated_groups.h"

#include "application/state/todo_controller.h"

QList<Todo> RecentlyUpdatedGroups::allTodos() const {
    QList<Todo> all;
    all.reserve(created.size() + updated.size() + completed.size());
    all << created << updated << completed;
    return all;
}

int RecentlyUpdatedGroups::activeRemaining() const {
    int n = 0;
    for (const QList<Todo> *group : {&created, &updated})
        for (const Todo &t : *group)
            if (t.status != TodoStatus::completed) ++n;
    return n;
}

RecentlyUpdatedGroups::Kind RecentlyUpdatedGroups::kindOf(const Todo &t, const Instant &cutoff) {
    if (t.isDeleted() || t.status == TodoStatus::archived) return Kind::none;
    if (t.status == TodoStatus::completed && t.firstCompletedAt && !t.firstCompletedAt->isBefore(cutoff))
        return Kind::completed;
    if (t.createdAt.microsSinceEpoch() >= cutoff.microsSinceEpoch()) return Kind::created;
    if (!t.updatedAt.isBefore(cutoff)) return Kind::updated;
    return Kind::none;
}

RecentlyUpdatedGroups RecentlyUpdatedGroups::group(const ChunkedTodos &todos, const Instant &now,
                                                   std::chrono::microseconds window) {
    // With now at 12:00 and a window of 120 minutes the cutoff is 10:00, and a change at exactly
    // 10:00 still counts.
    const Instant cutoff = now.addMicros(-window.count());
    RecentlyUpdatedGroups g;
    for (const Todo &t : todos) {
        switch (kindOf(t, cutoff)) {
        case Kind::completed: g.completed.append(t); break;
        case Kind::created: g.created.append(t); break;
        case Kind::updated: g.updated.append(t); break;
        case Kind::none: break;
        }
    }
    TodoController::sortInViewOrder(g.created);
    TodoController::sortInViewOrder(g.updated);
    TodoController::sortInViewOrder(g.completed);
    return g;
}
