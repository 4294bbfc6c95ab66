#include "data/local/cold_archive_policy.h"

#include "domain/todo/todo.h"

bool ColdArchivePolicy::canManualColdArchive(const Todo &todo) {
    return !todo.deletedAt && (todo.status == TodoStatus::completed || todo.status == TodoStatus::archived);
}

bool ColdArchivePolicy::shouldAutoColdArchive(const Todo &todo, const Instant &now) {
    if (todo.deletedAt || todo.status != TodoStatus::completed || isTobbinBusy(todo) || !todo.firstCompletedAt)
        return false;
    return !now.toUtc().isBefore(todo.firstCompletedAt->toUtc().addSeconds(kAutoArchiveAfterSeconds));
}

bool ColdArchivePolicy::isTobbinBusy(const Todo &todo) {
    const TobbinExecutionStatus status = tobbinExecutionStatusFromRaw(todo.tobbinExecutionStatus());
    return status == TobbinExecutionStatus::queued || status == TobbinExecutionStatus::running;
}
