#include "application/state/list_kind.h"

#include "domain/todo/todo_list_target.h"

QString ListKinds::storageId(Kind kind, const QString &listId) {
    switch (kind) {
    case None: break;
    case Category: return TodoListTarget::category(listId).storageId();
    case Tobbin: return TodoListTarget::tobbin().storageId();
    case Orphan: return TodoListTarget::orphan().storageId();
    case Today: return TodoListTarget::today().storageId();
    case Important: return TodoListTarget::important().storageId();
    case RecentlyUpdated: return TodoListTarget::recentlyUpdated().storageId();
    }
    // Reached by None and by a number outside the enum.
    return {};
}

ListKind ListKinds::ofStorageId(const QString &storageId) {
    const std::optional<TodoListTarget> target = TodoListTarget::fromStorage(storageId);
    // An id that names no target becomes None. For a user list just the kind comes back; the list
    // id within the storage id is dropped.
    if (!target) return None;
    switch (target->kind) {
    case TodoListTargetKind::category: return Category;
    case TodoListTargetKind::tobbin: return Tobbin;
    case TodoListTargetKind::orphan: return Orphan;
    case TodoListTargetKind::today: return Today;
    case TodoListTargetKind::important: return Important;
    case TodoListTargetKind::recentlyUpdated: return RecentlyUpdated;
    }
    return None;
}
