/*
 * Holds a process-wide set of unlocked list ids and announces changed() only when the set really
 * changes.
 */
#include "application/state/private_list_unlocks.h"

PrivateListUnlocks *PrivateListUnlocks::instance() {
    // Allocated on first use and held by a bare pointer, so no destructor runs during static
    // teardown at exit.
    static PrivateListUnlocks *unlocks = new PrivateListUnlocks();
    return unlocks;
}

void PrivateListUnlocks::unlock(const QString &listId) {
    if (listId.isEmpty() || m_ids.contains(listId)) return;
    m_ids.insert(listId);
    emit changed();
}

QSet<QString> PrivateListUnlocks::lockedListIds(const QList<TodoCategory> &lists) const {
    QSet<QString> out;
    for (const TodoCategory &list : lists)
        if (list.isPrivate() && !m_ids.contains(list.id)) out.insert(list.id);
    return out;
}

void PrivateListUnlocks::resetForTesting() {
    if (m_ids.isEmpty()) return;
    m_ids.clear();
    emit changed();
}
