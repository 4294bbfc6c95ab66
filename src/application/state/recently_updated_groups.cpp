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

RecentlyUpdatedGroups RecentlyUpdatedGroups::group(const QList<Todo> &todos, const Instant &now,
                                                   std::chrono::microseconds window) {
    const Instant cutoff = now.addMicros(-window.count());
    RecentlyUpdatedGroups g;
    for (const Todo &t : todos) {
        if (t.isDeleted() || t.status == TodoStatus::archived) continue;
        if (t.status == TodoStatus::completed && t.firstCompletedAt && !t.firstCompletedAt->isBefore(cutoff))
            g.completed.append(t);
        else if (t.createdAt.microsSinceEpoch() >= cutoff.microsSinceEpoch())
            g.created.append(t);
        else if (!t.updatedAt.isBefore(cutoff))
            g.updated.append(t);
    }
    TodoController::sortInViewOrder(g.created);
    TodoController::sortInViewOrder(g.updated);
    TodoController::sortInViewOrder(g.completed);
    return g;
}
