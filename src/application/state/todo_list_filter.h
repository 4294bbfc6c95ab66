#pragma once

#include "application/state/todo_controller.h"
#include "domain/todo/todo_category.h"
#include "domain/todo/todo_list_target.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <optional>

// The one rule that turns what a page shows into the controller's view filter, for every page
// that lists todos: the list page and its search and menu, the home figures, the supervisor's
// queue, recently updated, the calendar and the daily report.
//
// `target` none means every todo (the calendar and the report). `lists` are the lists whose todos
// are not Other: the home figures pass the named lists, the pages every list. The todos of
// `lockedListIds` (private lists not unlocked in this run) show in their own list alone, so every
// other target leaves them out. A list target without an id shows nothing. Recently updated
// gets only the locked lists' exclusion: its window is applied by RecentlyUpdatedGroups.
TodoViewFilter todoListFilter(const std::optional<TodoListTarget> &target, const QList<TodoCategory> &lists,
                              const QSet<QString> &lockedListIds);

// Whether `filter` leaves `todo` out for its lists alone (the part of the filter that views
// without a status, such as the calendar, apply).
bool todoListFilterHidesLists(const TodoViewFilter &filter, const Todo &todo);
