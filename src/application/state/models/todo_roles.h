#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QVariant>

// What a todo row shows, shared by the grouped todo lists and the archive model. Times are
// QDateTime in local time (invalid when absent); texts that may be absent are empty.
namespace TodoRoles {
enum Role {
    Id = Qt::UserRole + 1,
    Title,
    Note,
    Status,      // "pending", "inProgress", "completed", "archived"
    Completed,   // status is completed
    Importance,  // 0..5, -1 without an importance colour
    BackgroundColorId,
    CategoryId,
    CategoryIds,  // every list the todo belongs to, the primary one first
    Priority,
    IsTobbinTask,
    SortOrder,
    CreatedAt,
    UpdatedAt,
    FirstCompletedAt,
    ArchivedAt,
    PlannedDate,
    ReminderAt,
    HasReminder,
    GroupId,   // empty for the default group
    Subtasks,  // list of {id, title, completed}
    SubtaskCount,
    CompletedSubtaskCount,
    TobbinExecutionStatus,
    TobbinExecutionSummary,
    TobbinPaused,
    TobbinResumeAvailable,
    TobbinTargetWorkerId,
    TobbinTargetWorkerName,
    Last = TobbinTargetWorkerName,
};

QHash<int, QByteArray> names();
QVariant data(const Todo &todo, int role);
}  // namespace TodoRoles
