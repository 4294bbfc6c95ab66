/*
 * Converts list-pane targets to and from the text the settings keep, checks them against the
 * existing lists and picks their titles. One name table serves both storageId and fromStorage, so
 * a smart list is read back by the very name it was written with. User lists bypass the table and
 * carry their id behind a prefix.
 */
#include "domain/todo/todo_list_target.h"

#include "domain/todo/recently_updated_list_title.h"
#include "l10n/app_localizations.h"

namespace {
// No name in the table below begins with this prefix, so a stored text can match only one of the
// two forms.
const QString kCategoryPrefix = QStringLiteral("cat:");

// `category` has no row in the table; the lookups handle it apart, by prefix or by default.
struct NamedKind {
    TodoListTargetKind kind;
    const char *name;
};
// The smart lists by the name their storage id and text form use.
constexpr NamedKind kNamedKinds[] = {
    {TodoListTargetKind::tobbin, "tobbin"},
    {TodoListTargetKind::orphan, "orphan"},
    {TodoListTargetKind::today, "today"},
    {TodoListTargetKind::important, "important"},
    {TodoListTargetKind::recentlyUpdated, "recentlyUpdated"},
};
}  // namespace

QString todoListTargetKindText(TodoListTargetKind kind) {
    QString name = QStringLiteral("category");
    for (const NamedKind &named : kNamedKinds)
        if (named.kind == kind) name = QLatin1String(named.name);
    return QStringLiteral("TodoListTargetKind.") + name;
}

std::optional<TodoListTarget> TodoListTarget::fromStorage(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    if (text->startsWith(kCategoryPrefix)) {
        // Only the first prefix is cut: "cat:42" gives the id "42", and "cat:cat:1" gives "cat:1".
        const QString id = text->mid(kCategoryPrefix.size());
        if (id.isEmpty()) return std::nullopt;
        return category(id);
    }
    for (const NamedKind &named : kNamedKinds)
        if (*text == QLatin1String(named.name)) return TodoListTarget{named.kind, std::nullopt};
    return std::nullopt;
}

QString TodoListTarget::storageId() const {
    // A missing id and an empty one both write the bare "cat:", which fromStorage turns into no
    // target.
    if (kind == TodoListTargetKind::category) return kCategoryPrefix + categoryId.value_or(QString());
    for (const NamedKind &named : kNamedKinds)
        if (named.kind == kind) return QLatin1String(named.name);
    return {};
}

bool TodoListTarget::isResolvable(const QList<TodoCategory> &lists) const {
    if (kind != TodoListTargetKind::category) return true;
    if (!categoryId) return false;
    for (const TodoCategory &list : lists)
        if (list.id == *categoryId) return true;
    return false;
}

QString TodoListTarget::title(const AppLocalizations &localizations, const QList<TodoCategory> &lists,
                              const QString &supervisorName, int recentlyUpdatedWindowMinutes) const {
    switch (kind) {
    case TodoListTargetKind::category:
        if (!categoryId) return {};
        for (const TodoCategory &list : lists)
            if (list.id == *categoryId) return list.name;
        return *categoryId;
    case TodoListTargetKind::tobbin: return localizations.homeTobbinList(supervisorName);
    case TodoListTargetKind::orphan: return localizations.text(QStringLiteral("homeOtherList"));
    case TodoListTargetKind::today: return localizations.homeTodayList();
    case TodoListTargetKind::important: return localizations.homeImportantList();
    case TodoListTargetKind::recentlyUpdated:
        return recentlyUpdatedListTitle(localizations, recentlyUpdatedWindowMinutes);
    }
    // The switch has no default, so a compiler can warn about a kind added without a title; each
    // listed kind returns before this point.
    return {};
}

QString TodoListTarget::toString() const { return QStringLiteral("TodoListTarget(") + storageId() + u')'; }
