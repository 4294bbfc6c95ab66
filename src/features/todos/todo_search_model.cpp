#include "features/todos/todo_search_model.h"

#include "application/state/settings_controller.h"

#include <algorithm>

namespace TodoSearch {

QList<Todo> todosMatchingTitle(const QList<Todo> &todos, const QString &query) {
    // Both sides are lowercased, so " Milk " finds "buy milk". A blank query matches everything,
    // which lets a page show its full list before typing starts.
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty()) return todos;
    QList<Todo> out;
    for (const Todo &todo : todos)
        if (todo.title.toLower().contains(needle)) out.append(todo);
    return out;
}

QSet<QString> privateListIds(const QList<TodoCategory> &lists) {
    QSet<QString> out;
    for (const TodoCategory &list : lists)
        if (list.isPrivate()) out.insert(list.id);
    return out;
}

QList<Todo> withoutPrivateCategories(const QList<Todo> &todos, const QSet<QString> &listIds) {
    if (listIds.isEmpty()) return todos;
    QList<Todo> out;
    for (const Todo &todo : todos) {
        const bool inPrivate =
            listIds.contains(todo.categoryId) || std::any_of(todo.categoryIds.cbegin(), todo.categoryIds.cend(),
                                                             [&](const QString &id) { return listIds.contains(id); });
        if (!inPrivate) out.append(todo);
    }
    return out;
}

}  // namespace TodoSearch

TodoSearchModel::TodoSearchModel(QObject *parent) : TodoSectionListModel(parent) {
    connect(this, &ListModelBase::countChanged, this, &TodoSearchModel::bodyStateChanged);
    connect(this, &TodoSectionListModel::settingsChanged, this, &TodoSearchModel::bodyStateChanged);
}

void TodoSearchModel::setTarget(const QString &target) {
    if (target == m_target) return;
    m_target = target;
    // The rows are refreshed before the signals, as handlers of bodyStateChanged will read the
    // count.
    refresh();
    emit targetChanged();
    emit bodyStateChanged();
}

void TodoSearchModel::setQuery(const QString &query) {
    if (query == m_query) return;
    m_query = query;
    refresh();
    emit queryChanged();
    emit bodyStateChanged();
}

QString TodoSearchModel::bodyState() const {
    const bool blank = m_query.trimmed().isEmpty();
    if (global() && blank) return QStringLiteral("hint");
    // A page with a blank query never reports empty; it stays at "results" even with no rows.
    if (!blank && count() == 0) return QStringLiteral("empty");
    return QStringLiteral("results");
}

bool TodoSearchModel::hasPrivateLists() const {
    return settings() && !TodoSearch::privateListIds(settings()->categories()).isEmpty();
}

QList<TodoSectionListModel::SectionTodos> TodoSearchModel::sections() const {
    // The global search leaves out every private list; a page's search what its page leaves out.
    TodoViewFilter filter;
    QSet<QString> excluded;
    if (global()) {
        if (settings()) excluded = TodoSearch::privateListIds(settings()->categories());
    } else if (m_target.startsWith(u"cat:")) {
        // Skips the four characters of the prefix: "cat:work" gives "work". Locked lists are not
        // hidden on this path, unlike for the other page targets.
        filter.categoryId = m_target.mid(4);
    } else {
        if (const QSet<QString> locked = lockedListIds(); !locked.isEmpty()) filter.hiddenCategoryIds = locked;
        if (m_target == u"tobbin")
            filter.isTobbinTask = true;
        else if (m_target == u"today")
            filter.onlyToday = true;
        else if (m_target == u"important")
            filter.minImportance = 5;
        else if (m_target == u"orphan") {
            const QStringList ids = settings() ? TodoCategoryListX::ids(settings()->categories()) : QStringList();
            filter.orphanOutsideCategoryIds = QSet<QString>(ids.cbegin(), ids.cend());
        }
    }
    // The global search shows nothing until something is typed.
    if (global() && m_query.trimmed().isEmpty()) return {};
    const QList<Todo> active = TodoSearch::withoutPrivateCategories(todos()->activeTodos(filter), excluded);
    const QList<Todo> completed = TodoSearch::withoutPrivateCategories(todos()->completedInList(filter), excluded);
    // Active matches come before completed ones, all in a single section.
    return {{QStringLiteral("results"),
             TodoSearch::todosMatchingTitle(active, m_query) + TodoSearch::todosMatchingTitle(completed, m_query)}};
}
