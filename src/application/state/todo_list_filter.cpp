#include "application/state/todo_list_filter.h"

TodoViewFilter todoListFilter(const std::optional<TodoListTarget> &target, const QList<TodoCategory> &lists,
                              const QSet<QString> &lockedListIds) {
    TodoViewFilter filter;
    if (target && target->kind == TodoListTargetKind::category) {
        filter.categoryId = target->categoryId.value_or(QString());
        return filter;
    }
    if (!lockedListIds.isEmpty()) filter.hiddenCategoryIds = lockedListIds;
    if (!target) return filter;
    switch (target->kind) {
    case TodoListTargetKind::tobbin: filter.isTobbinTask = true; break;
    case TodoListTargetKind::orphan: {
        QSet<QString> ids;
        ids.reserve(lists.size());
        for (const TodoCategory &list : lists) ids.insert(list.id);
        filter.orphanOutsideCategoryIds = std::move(ids);
        break;
    }
    case TodoListTargetKind::today: filter.onlyToday = true; break;
    case TodoListTargetKind::important: filter.minImportance = 5; break;
    case TodoListTargetKind::recentlyUpdated:
    case TodoListTargetKind::category: break;
    }
    return filter;
}

bool todoListFilterHidesLists(const TodoViewFilter &filter, const Todo &todo) {
    // The first test guards the dereference.
    return filter.hiddenCategoryIds && TodoController::belongsToAnyOf(todo, *filter.hiddenCategoryIds);
}
