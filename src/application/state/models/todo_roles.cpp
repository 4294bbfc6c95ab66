#include "application/state/models/todo_roles.h"

#include "application/state/todo_controller.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace {

// A missing time still yields a QVariant holding a QDateTime, only an invalid one, so the role's
// type does not change with the data.
QVariant timeOf(const std::optional<Instant> &at) { return at ? at->toLocal().toQDateTime() : QDateTime(); }

QVariant subtasksOf(const Todo &todo) {
    QVariantList out;
    out.reserve(todo.subtasks.size());
    for (const TodoSubtask &s : todo.subtasks)
        out.append(QVariantMap{{QStringLiteral("id"), s.id},
                               {QStringLiteral("title"), s.title},
                               {QStringLiteral("completed"), s.completed}});
    return out;
}

}  // namespace

QHash<int, QByteArray> TodoRoles::names() {
    return {{Id, "id"},
            {Title, "title"},
            {Note, "note"},
            {Status, "status"},
            {Completed, "completed"},
            {Importance, "importance"},
            {BackgroundColorId, "backgroundColorId"},
            {CategoryId, "categoryId"},
            {CategoryIds, "categoryIds"},
            {Priority, "priority"},
            {IsTobbinTask, "isTobbinTask"},
            {SortOrder, "sortOrder"},
            {CreatedAt, "createdAt"},
            {UpdatedAt, "updatedAt"},
            {FirstCompletedAt, "firstCompletedAt"},
            {ArchivedAt, "archivedAt"},
            {PlannedDate, "plannedDate"},
            {ReminderAt, "reminderAt"},
            {HasReminder, "hasReminder"},
            {GroupId, "groupId"},
            {Subtasks, "subtasks"},
            {SubtaskCount, "subtaskCount"},
            {CompletedSubtaskCount, "completedSubtaskCount"},
            {TobbinExecutionStatus, "tobbinExecutionStatus"},
            {TobbinExecutionSummary, "tobbinExecutionSummary"},
            {TobbinPaused, "tobbinPaused"},
            {TobbinResumeAvailable, "tobbinResumeAvailable"},
            {TobbinTargetWorkerId, "tobbinTargetWorkerId"},
            {TobbinTargetWorkerName, "tobbinTargetWorkerName"}};
}

QVariant TodoRoles::data(const Todo &t, int role) {
    switch (role) {
    case Id: return t.id;
    case Title: return t.title;
    case Note: return t.note.value_or(QString());
    case Status: return todoStatusName(t.status);
    case Completed: return t.status == TodoStatus::completed;
    // Importance is not stored as a field of its own here but worked out from the background
    // colour.
    case Importance: return TodoController::importanceOf(t.backgroundColorId);
    case BackgroundColorId: return t.backgroundColorId.value_or(QString());
    case CategoryId: return t.categoryId;
    case CategoryIds: return t.membershipCategoryIds();
    case Priority: return todoPriorityName(t.priority);
    case IsTobbinTask: return t.isTobbinTask;
    // Fixes the variant's type to qint64, so large sort values are not narrowed to int.
    case SortOrder: return QVariant::fromValue<qint64>(t.sortOrder);
    // createdAt and updatedAt are not optional, so they are converted directly and not through
    // timeOf().
    case CreatedAt: return t.createdAt.toLocal().toQDateTime();
    case UpdatedAt: return t.updatedAt.toLocal().toQDateTime();
    case FirstCompletedAt: return timeOf(t.firstCompletedAt);
    case ArchivedAt: return timeOf(t.archivedAt);
    case PlannedDate: return timeOf(t.plannedDate);
    case ReminderAt: return timeOf(t.reminderAt);
    // Lets a delegate test for a reminder without judging whether the date from ReminderAt is
    // valid.
    case HasReminder: return t.reminderAt.has_value();
    case GroupId: return t.groupId.value_or(QString());
    case Subtasks: return subtasksOf(t);
    case SubtaskCount: return static_cast<int>(t.subtaskCount());
    case CompletedSubtaskCount: return static_cast<int>(t.completedSubtaskCount());
    // An absent status becomes an empty string, so at this role it cannot be told from a status
    // that is itself empty.
    case TobbinExecutionStatus: return t.tobbinExecutionStatus().value_or(QString());
    case TobbinExecutionSummary: return t.tobbinExecutionSummary().value_or(QString());
    case TobbinPaused: return t.tobbinPaused();
    case TobbinResumeAvailable: return t.tobbinResumeAvailable();
    case TobbinTargetWorkerId: return t.tobbinTargetWorkerId().value_or(QString());
    case TobbinTargetWorkerName: return t.tobbinTargetWorkerName().value_or(QString());
    // Roles not listed, Qt's built-in ones such as Qt::DisplayRole included, give an invalid
    // QVariant.
    default: return {};
    }
}
