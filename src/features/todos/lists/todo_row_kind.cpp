/*
 * Gives each kind of list row its name as a string.
 */
#include "features/todos/lists/todo_row_kind.h"

QString todoRowKindName(TodoRowKind kind) {
    switch (kind) {
    case TodoRowKind::header: return QStringLiteral("header");
    case TodoRowKind::todo: return QStringLiteral("todo");
    case TodoRowKind::done: return QStringLiteral("done");
    case TodoRowKind::divider: return QStringLiteral("divider");
    case TodoRowKind::completedHeader: return QStringLiteral("completedHeader");
    }
    // Reached only by a value outside the cases above, and gives a null string.
    return {};
}
