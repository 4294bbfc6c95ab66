/*
 * Checks passcodes of private lists and remembers the ids of opened ones in a single in-memory set
 * shared by all callers.
 */
#include "features/settings/private_list_passcodes.h"

#include "application/state/settings_controller.h"

#include <QtCore/QSet>

namespace {
QSet<QString> &unlockedIds() {
    static QSet<QString> ids;
    return ids;
}
}  // namespace

namespace PrivateListPasscodes {

std::optional<QString> acceptNew(const QString &entry) {
    const QString trimmed = entry.trimmed();
    if (trimmed.size() < kMinimumLength) return std::nullopt;
    return trimmed;
}

bool isOpen(const TodoCategory &list) { return !list.isPrivate() || unlockedIds().contains(list.id); }

bool unlock(const TodoCategory &list, const QString &entry) {
    if (isOpen(list)) return true;
    // The entry is trimmed as in acceptNew(), so surrounding spaces don't matter. Lists that
    // aren't private have already returned above, before the hash is dereferenced.
    if (hashCategoryPassword(entry.trimmed()) != *list.passwordHash) return false;
    unlockedIds().insert(list.id);
    return true;
}

void lockAll() { unlockedIds().clear(); }

}  // namespace PrivateListPasscodes
