#include "data/local/cold_archive_policy.h"

#include "domain/todo/todo.h"

bool ColdArchivePolicy::canManualColdArchive(const Todo &todo) {
    return !todo.deletedAt && (todo.status == TodoStatus::completed || todo.status == TodoStatus::archived);
}

bool ColdArchivePolicy::shouldAutoColdArchive(const Todo &todo, const Instant &now) {
    if (todo.deletedAt || todo.status != TodoStatus::completed || isTobbinBusy(todo) || !todo.firstCompletedAt)
        return false;
    // The later of the two: restoring keeps the first completion (the daily report counts the
    // todo on that day) and stamps the change.
    const Instant completed = todo.firstCompletedAt->toUtc();
    const Instant from = completed.isBefore(todo.updatedAt) ? todo.updatedAt.toUtc() : completed;
    return !now.toUtc().isBefore(from.addSeconds(kAutoArchiveAfterSeconds));
}

bool ColdArchivePolicy::isTobbinBusy(const Todo &todo) {
    const TobbinExecutionStatus status = tobbinExecutionStatusFromRaw(todo.tobbinExecutionStatus());
    return status == TobbinExecutionStatus::queued || status == TobbinExecutionStatus::running;
}
