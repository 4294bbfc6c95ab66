#include "features/todos/lists/todo_search_model.h"

#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/todo_list_filter.h"
#include "domain/todo/todo_list_target.h"
#include "features/todos/lists/todo_appear_gate.h"

#include <QtCore/QStringMatcher>
#include <algorithm>

namespace TodoSearch {

QString titleNeedle(const QString &query) { return query.trimmed().toLower(); }

bool titleMatches(const QString &title, const QString &needle) {
    return needle.isEmpty() || title.toLower().contains(needle);
}

QList<Todo> todosMatchingTitle(const QList<Todo> &todos, const QString &query) {
    const QString needle = titleNeedle(query);
    if (needle.isEmpty()) return todos;
    QList<Todo> out;
    for (const Todo &todo : todos)
        if (titleMatches(todo.title, needle)) out.append(todo);
    return out;
}

QSet<QString> privateListIds(const QList<TodoCategory> &lists) {
    QSet<QString> out;
    for (const TodoCategory &list : lists)
        if (list.isPrivate()) out.insert(list.id);
    return out;
}

bool isInAnyOf(const Todo &todo, const QSet<QString> &listIds) {
    return !listIds.isEmpty() &&
           (listIds.contains(todo.categoryId) || std::any_of(todo.categoryIds.cbegin(), todo.categoryIds.cend(),
                                                             [&](const QString &id) { return listIds.contains(id); }));
}

QList<Todo> withoutPrivateCategories(const QList<Todo> &todos, const QSet<QString> &listIds) {
    if (listIds.isEmpty()) return todos;
    QList<Todo> out;
    for (const Todo &todo : todos)
        if (!isInAnyOf(todo, listIds)) out.append(todo);
    return out;
}

TodoViewFilter pageFilter(const QString &target, const QList<TodoCategory> &lists) {
    // "cat:" alone is a list target without an id, which shows nothing.
    const std::optional<TodoListTarget> parsed =
        target.startsWith(u"cat:") ? TodoListTarget::category(target.mid(4)) : TodoListTarget::fromStorage(target);
    return todoListFilter(parsed, lists, PrivateListUnlocks::instance()->lockedListIds(lists));
}

}  // namespace TodoSearch

TodoSearchModel::TodoSearchModel(QObject *parent) : TodoSectionListModel(parent) {
    connect(this, &ListModelBase::countChanged, this, &TodoSearchModel::bodyStateChanged);
    connect(this, &TodoSectionListModel::listsChanged, this, &TodoSearchModel::bodyStateChanged);
    m_warmer.setSingleShot(true);
    m_warmer.setInterval(0);
    connect(&m_warmer, &QTimer::timeout, this, &TodoSearchModel::warmCache);
}

void TodoSearchModel::setTarget(const QString &target) {
    if (target == m_target) return;
    m_target = target;
    refresh();
    emit targetChanged();
    emit bodyStateChanged();
}

void TodoSearchModel::setQuery(const QString &query) {
    if (query == m_query) return;
    m_query = query;
    refreshByPlace();
    emit queryChanged();
    emit bodyStateChanged();
}

QString TodoSearchModel::bodyState() const {
    const bool blank = m_query.trimmed().isEmpty();
    if (global() && blank) return QStringLiteral("hint");
    if (!blank && count() == 0) return QStringLiteral("empty");
    return QStringLiteral("results");
}

void TodoSearchModel::setRowsAhead(int rows) {
    rows = std::max(rows, 0);
    if (rows == m_rowsAhead) return;
    m_rowsAhead = rows;
    if (global() && m_query.trimmed().isEmpty()) refresh();
    emit rowsAheadChanged();
}

bool TodoSearchModel::hasPrivateLists() const {
    return lists() && !TodoSearch::privateListIds(lists()->categories()).isEmpty();
}

TodoSearchModel::Scope TodoSearchModel::scope() const {
    // The global search leaves out every private list; a page's search what its page leaves out.
    const QList<TodoCategory> all = this->lists() ? this->lists()->categories() : QList<TodoCategory>();
    if (global()) return {{}, TodoSearch::privateListIds(all)};
    return {TodoSearch::pageFilter(m_target, all), {}};
}

QList<TodoSectionListModel::SectionTodos> TodoSearchModel::sections() const {
    // The global search shows nothing until something is typed, and meanwhile readies its cache
    // and the rows its first results will show in.
    if (global() && m_query.trimmed().isEmpty()) {
        m_warmer.start();
        if (m_rowsAhead == 0 || !todos()) return {};
        return {SectionTodos::holding(QStringLiteral("results"), todosAhead(scope()))};
    }
    return {{QStringLiteral("results"), matches(scope()), {}}};
}

QList<Todo> TodoSearchModel::todosAhead(const Scope &scope) const {
    QList<Todo> out;
    const ChunkedTodos source = todos()->todos();
    for (qsizetype i = 0; i < source.size() && out.size() < m_rowsAhead; ++i) {
        const Todo &todo = source.at(i);
        // A todo about to play its appear plays it where it shows, not in a row no one sees.
        if (todo.status != TodoStatus::completed && !TodoSearch::isInAnyOf(todo, scope.excluded) &&
            !TodoAppearGate::instance()->isAwaitingAppear(todo.id))
            out.append(todo);
    }
    return out;
}

void TodoSearchModel::warmCache() {
    if (!todos() || !global() || !m_query.trimmed().isEmpty()) return;
    // A slice short enough to leave the frame its time; a change to the todos starts over.
    if (!build(searchedFor(scope()), QDeadlineTimer(4))) m_warmer.start();
}

TodoSearchModel::Searched &TodoSearchModel::searchedFor(const Scope &scope) const {
    const ChunkedTodos source = todos()->todos();
    const Instant at = todos()->now();
    const qint64 day = at.toQDateTime().date().toJulianDay();
    if (!m_searched || !m_searched->source.isSharedWith(source) || m_searched->filter != scope.filter ||
        m_searched->excluded != scope.excluded || m_searched->day != day)
        m_searched =
            Searched{.source = source, .filter = scope.filter, .excluded = scope.excluded, .day = day, .at = at};
    return *m_searched;
}

bool TodoSearchModel::build(Searched &s, const QDeadlineTimer &deadline) const {
    // The controller's view, made here a slice at a time: one pass over 50,000 todos takes most of a frame.
    constexpr qsizetype kBatch = 256;
    while (s.scanned < s.source.size()) {
        if (deadline.hasExpired()) return false;
        const qsizetype end = std::min(s.source.size(), s.scanned + kBatch);
        for (qsizetype i = s.scanned; i < end; ++i) {
            const Todo &t = s.source.at(i);
            const bool completed = t.status == TodoStatus::completed;
            if (todos()->passesFilter(t, s.filter, completed, s.at) && !TodoSearch::isInAnyOf(t, s.excluded))
                (completed ? s.completed : s.open).push_back(TodoController::ViewKey::of(t, i));
        }
        s.scanned = end;
    }
    for (; s.halves < 2; ++s.halves) {
        if (deadline.hasExpired()) return false;
        std::vector<TodoController::ViewKey> &keys = s.halves == 0 ? s.open : s.completed;
        std::sort(keys.begin(), keys.end(), TodoController::ViewKey::precedes);
        s.view.reserve(s.view.size() + qsizetype(keys.size()));
        for (const TodoController::ViewKey &key : keys) s.view.append(&s.source.at(key.index));
        keys = {};
    }
    if (s.foldedStarts.size() == 1) s.foldedStarts.reserve(s.view.size() + 1);
    while (s.foldedCount() < s.view.size()) {
        if (deadline.hasExpired()) return false;
        const qsizetype end = std::min(s.view.size(), s.foldedCount() + kBatch);
        for (qsizetype i = s.foldedCount(); i < end; ++i) {
            s.folded.append(s.view.at(i)->title.toLower());
            s.foldedStarts.append(s.folded.size());
        }
    }
    return true;
}

QList<const Todo *> TodoSearchModel::matches(const Scope &scope) const {
    Searched &s = searchedFor(scope);
    build(s, QDeadlineTimer::Forever);
    const QString needle = TodoSearch::titleNeedle(m_query);
    QList<const Todo *> out;
    if (needle.isEmpty()) {
        out = s.view;
        // A blank query starts the next search afresh: what is kept would only hold on to todos
        // that have since changed.
        m_searched.reset();
        return out;
    }
    while (!s.narrowed.isEmpty() && !needle.contains(s.narrowed.constLast().needle)) s.narrowed.removeLast();
    if (s.narrowed.isEmpty() || s.narrowed.constLast().needle != needle) {
        // One matcher for every title: contains() prepares its search anew for each; one letter
        // it finds faster itself.
        const QStringMatcher matcher(needle);
        const auto find = [&](QStringView text, qsizetype from) {
            return needle.size() == 1 ? text.indexOf(needle.front(), from) : matcher.indexIn(text, from);
        };
        Narrowed next{needle, {}};
        if (s.narrowed.isEmpty()) {
            // One sweep through every title; a find that runs over the end of its title is no match
            // and the sweep goes on from the character after it.
            const QStringView all(s.folded);
            qsizetype row = 0;
            for (qsizetype at = find(all, 0); at >= 0;) {
                row = std::upper_bound(s.foldedStarts.cbegin() + row + 1, s.foldedStarts.cend(), at) -
                      s.foldedStarts.cbegin() - 1;
                const qsizetype end = s.foldedStarts.at(row + 1);
                if (at + needle.size() <= end) {
                    next.matched.append(row);
                    at = find(all, end);
                } else {
                    at = find(all, at + 1);
                }
            }
        } else {
            for (const qsizetype i : s.narrowed.constLast().matched)
                if (find(s.foldedTitle(i), 0) >= 0) next.matched.append(i);
        }
        s.narrowed.append(std::move(next));
    }
    const QList<qsizetype> &matched = s.narrowed.constLast().matched;
    out.reserve(matched.size());
    for (const qsizetype i : matched) out.append(s.view.at(i));
    return out;
}
