#include "features/todos/lists/todo_detail_list_model.h"

#include "features/todos/lists/todo_search_model.h"

#include "application/state/private_list_unlocks.h"
#include "application/state/recently_updated_groups.h"
#include "application/state/todo_list_filter.h"
#include "application/state/todo_user_template_controller.h"
#include "core/app_theme.h"
#include "core/todo_list_icons.h"
#include "domain/todo/recently_updated_list_title.h"
#include "features/todos/lists/todo_card_rules.h"
#include "domain/todo/todo_list_target.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"

#include <algorithm>
#include <utility>

namespace {
const QString kDividerKey = QStringLiteral("divider");
// A completed row has a key of its own: completing a todo is one removal and one insertion, where
// one key crossing the list would make the diff move every row between its two places.
const QString kDonePrefix = QStringLiteral("done-");
constexpr int kDividerHeight = 25;  // 1 high with 12 above and below
}  // namespace

TodoDetailListModel::TodoDetailListModel(QObject *parent) : ListModelBase(parent) {
    // Language, palette and font change what data() computes for a row, not which rows there are,
    // so announcing the present rows again is enough.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TodoDetailListModel::refreshAll);
    connect(AppTheme::instance(), &AppTheme::paletteChanged, this, &TodoDetailListModel::refreshAll);
    connect(AppTheme::instance(), &AppTheme::fontChanged, this, &TodoDetailListModel::refreshAll);
    connect(PrivateListUnlocks::instance(), &PrivateListUnlocks::changed, this, &TodoDetailListModel::rebuild);
}

const AppLocalizations &TodoDetailListModel::texts() const { return LocalizationState::instance()->current(); }

void TodoDetailListModel::setTodos(TodoController *todos) {
    if (!followRows(m_todos, todos, m_todosConnections, [this](const QString &id) { followTodo(id); },
                    [this] { rebuild(); }))
        return;
    rebuild();
    emit todosChanged();
}

void TodoDetailListModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    // The window decides the rows (as do the lists, see setLists); the card lines also read the
    // subtask switch (and whether any worker exists, see setWorkers).
    m_settingsFollower.follow(
        settings,
        {&SettingsController::recentlyUpdatedWindowMinutesChanged, &SettingsController::expandTodoSubtasksChanged},
        this, [this] {
            rebuild();
            refreshAll();
        });
    rebuild();
    emit settingsChanged();
}

void TodoDetailListModel::setTarget(const QString &target) {
    if (target == m_target) return;
    m_target = target;
    // Must come before rebuild, whose branches read m_kind and m_categoryId.
    parseTarget();
    rebuild();
    emit targetChanged();
}

void TodoDetailListModel::setEmbedded(bool embedded) {
    if (embedded == m_embedded) return;
    m_embedded = embedded;
    refreshAll();  // only the header rows' height: the rows stay
    emit embeddedChanged();
}

void TodoDetailListModel::setNeeded(bool needed) {
    if (needed == m_needed) return;
    m_needed = needed;
    rebuild();
    emit neededChanged();
}

void TodoDetailListModel::setSearching(bool searching) {
    if (searching == m_searching) return;
    m_searching = searching;
    rebuild();
    emit searchChanged();
}

void TodoDetailListModel::setSearchQuery(const QString &query) {
    if (query == m_searchQuery) return;
    m_searchQuery = query;
    // Outside a search the query has no effect on the rows; it is only stored, and
    // setSearching(true) rebuilds with it.
    if (m_searching) rebuild();
    emit searchChanged();
}

QStringList TodoDetailListModel::todoIds() const {
    QStringList out;
    for (const Row &row : m_rows)
        if (row.todo) out.append(row.todo->id);
    return out;
}

void TodoDetailListModel::setCanSteer(bool can) {
    if (can == m_canSteer) return;
    m_canSteer = can;
    // The flag reaches a card only through cardContext, so no row comes or goes.
    refreshAll();
    emit actionsChanged();
}

void TodoDetailListModel::setCanInterrupt(bool can) {
    if (can == m_canInterrupt) return;
    m_canInterrupt = can;
    refreshAll();
    emit actionsChanged();
}

void TodoDetailListModel::parseTarget() {
    const std::optional<TodoListTarget> target = TodoListTarget::fromStorage(m_target);
    // Both are reset first, so a target that can't be read leaves Kind::none and no category id,
    // for which collectTodos gives empty lists.
    m_categoryId.reset();
    m_kind = Kind::none;
    if (!target) return;
    switch (target->kind) {
    case TodoListTargetKind::category:
        m_kind = Kind::category;
        m_categoryId = target->categoryId;
        break;
    case TodoListTargetKind::tobbin: m_kind = Kind::tobbin; break;
    case TodoListTargetKind::orphan: m_kind = Kind::orphan; break;
    case TodoListTargetKind::today: m_kind = Kind::today; break;
    case TodoListTargetKind::important: m_kind = Kind::important; break;
    case TodoListTargetKind::recentlyUpdated: m_kind = Kind::recentlyUpdated; break;
    }
}

ListKind TodoDetailListModel::kind() const {
    switch (m_kind) {
    case Kind::none: break;
    case Kind::category: return ListKinds::Category;
    case Kind::tobbin: return ListKinds::Tobbin;
    case Kind::orphan: return ListKinds::Orphan;
    case Kind::today: return ListKinds::Today;
    case Kind::important: return ListKinds::Important;
    case Kind::recentlyUpdated: return ListKinds::RecentlyUpdated;
    }
    return ListKinds::None;
}

// ---- page ----------------------------------------------------------------------------------------

std::optional<TodoCategory> TodoDetailListModel::currentList() const {
    if (!m_categoryId || !m_listStore) return std::nullopt;
    return TodoCategoryListX::categoryById(m_listStore->categories(), *m_categoryId);
}

// A page without a stored list still gets the default groups, so groupedRows and headerRowOf need
// no case for a missing list.
QList<TodoListGroup> TodoDetailListModel::groups() const {
    if (const std::optional<TodoCategory> list = currentList()) return list->effectiveGroups();
    return TodoListGroup::ensureDefaults({});
}

// ---- todos and rows ------------------------------------------------------------------------------

TodoViewFilter TodoDetailListModel::filter() const {
    const QList<TodoCategory> lists = m_listStore ? m_listStore->categories() : QList<TodoCategory>();
    return todoListFilter(TodoListTarget::fromStorage(m_target), lists,
                          PrivateListUnlocks::instance()->lockedListIds(lists));
}

void TodoDetailListModel::collectTodos() {
    if (!m_needed || !m_todos || m_kind == Kind::none || (m_kind == Kind::category && !m_categoryId)) {
        m_active.clear();
        m_completed.clear();
        return;
    }
    const TodoViewFilter viewFilter = filter();
    if (m_kind != Kind::recentlyUpdated) {
        const TodoController::Views views = m_todos->viewsOf(viewFilter);
        reuseCopies(views.open, m_active, m_spare);
        reuseCopies(views.completed, m_completed, m_spare);
        return;
    }
    const int window = m_settings ? m_settings->recentlyUpdatedWindowMinutes() : 120;
    const RecentlyUpdatedGroups groups = m_todos->recentlyUpdatedGroups(std::chrono::minutes(window));
    // Must stay alive until both reuseCopies calls are done: the two pointer lists below point
    // into it.
    const QList<Todo> recent = groups.allTodos();
    QList<const Todo *> active, completed;
    for (const Todo &todo : recent) {
        if (viewFilter.hiddenCategoryIds && TodoController::belongsToAnyOf(todo, *viewFilter.hiddenCategoryIds))
            continue;
        (todo.status == TodoStatus::completed ? completed : active).append(&todo);
    }
    reuseCopies(active, m_active, m_spare);
    reuseCopies(completed, m_completed, m_spare);
}

void TodoDetailListModel::reuseCopies(const QList<const Todo *> &view, QList<TodoRef> &copies, QList<TodoRef> &spare) {
    // The new list is built in `spare` and the two swap: both keep their capacity, so a change
    // allocates no list of 10,000 (fresh pages of a large block are what a change after a quiet
    // spell paid most for).
    spare.clear();
    spare.reserve(view.size());
    QHash<QStringView, const TodoRef *> byId;  // built only when the order changed
    qsizetype next = 0;
    // With copies A B C D and a view A C D, A matches at 0 and next becomes 1; C is not at 1 but
    // at 2, so next becomes 3; D matches at 3. The hash is never built.
    for (const Todo *todo : view) {
        const TodoRef *match = nullptr;
        // Most changes keep the order, or take one todo out: the next unused copy or the one after it.
        for (qsizetype k = next; k < std::min(next + 2, copies.size()); ++k)
            if (copies.at(k)->id == todo->id) {
                match = &copies.at(k);
                next = k + 1;
                break;
            }
        if (!match) {
            if (byId.isEmpty())
                for (const TodoRef &ref : copies) byId.insert(ref->id, &ref);
            match = byId.value(todo->id, nullptr);
        }
        // A copy with the same id but other content is not reused: the new pointer is what marks
        // the row as changed. Copies are const, so rows can share them without seeing a later
        // edit.
        spare.append(match && **match == *todo ? *match : std::make_shared<const Todo>(*todo));
    }
    copies.swap(spare);
    // Lets go of the copies that left the view; a row that still shows one keeps it alive until
    // the rows are rebuilt.
    spare.clear();
}

QList<Todo> TodoDetailListModel::copiesOf(const QList<TodoRef> &todos) {
    QList<Todo> out;
    out.reserve(todos.size());
    for (const TodoRef &todo : todos) out.append(*todo);
    return out;
}

QList<Todo> TodoDetailListModel::activeTodos() const { return copiesOf(m_active); }

QList<Todo> TodoDetailListModel::completedTodos() const { return copiesOf(m_completed); }

bool TodoDetailListModel::Row::sameAs(const Row &other) const {
    if (kind != other.kind || key != other.key || groupCount != other.groupCount || draggable != other.draggable ||
        completedGroupRow != other.completedGroupRow || !(group == other.group))
        return false;
    return todo == other.todo;  // one copy per unchanged todo (reuseCopies)
}

QList<TodoDetailListModel::TodoRef> TodoDetailListModel::sortedByMode(const TodoListGroup &group,
                                                                      QList<TodoRef> todos) {
    if (group.sortMode == TodoGroupSortMode::updatedAt)
        std::stable_sort(todos.begin(), todos.end(), [](const TodoRef &a, const TodoRef &b) {
            if (a->updatedAt != b->updatedAt) return b->updatedAt.microsSinceEpoch() < a->updatedAt.microsSinceEpoch();
            return a->sortOrder < b->sortOrder;
        });
    return todos;
}

void TodoDetailListModel::groupedRows(QList<Row> &rows) {
    const QList<TodoListGroup> all = groups();
    const QList<TodoListGroup> shown = TodoListGroupListX::activeGroups(all);
    // Each open todo's group (its place in `shown`, -1 for none), resolved once per distinct
    // stored group id; then one pass over these slots per group.
    m_slots.clear();
    m_slots.reserve(m_active.size());
    QHash<QString, qsizetype> slotOf;
    for (const TodoRef &todo : m_active) {
        const QString raw = todo->groupId.value_or(QString());
        auto slot = slotOf.constFind(raw);
        if (slot == slotOf.cend()) {
            const QString id = TodoListGroupListX::resolveActiveGroupId(all, todo->groupId);
            qsizetype found = -1;
            for (qsizetype g = 0; g < shown.size() && found < 0; ++g)
                if (shown.at(g).id == id) found = g;
            slot = slotOf.insert(raw, found);
        }
        m_slots.append(*slot);
    }
    rows.reserve(m_active.size() + m_completed.size() + all.size());
    for (qsizetype g = 0; g < shown.size(); ++g) {
        const TodoListGroup &group = shown.at(g);
        // The count is known only after the pass over the slots, so the header is appended with 0
        // and filled in later. Its index is kept rather than a reference, as appending rows may
        // move the storage.
        const qsizetype header = rows.size();
        rows.append({TodoRowKind::Header, QStringLiteral("group-header-") + group.id, nullptr, group, 0});
        const bool byImportance = group.sortMode == TodoGroupSortMode::importance;
        QList<TodoRef> sorted;  // only for the groups sorted by update time
        int count = 0;
        for (qsizetype i = 0; i < m_active.size(); ++i) {
            if (m_slots.at(i) != g) continue;
            ++count;
            if (group.collapsed) continue;
            // The view's order is already the order by importance, so these rows are final and can
            // be dragged. In the other mode the update time decides the place, so the rows wait
            // for the sort and can't be dragged.
            if (byImportance)
                rows.append({TodoRowKind::Todo, m_active.at(i)->id, m_active.at(i), group, 0, true});
            else
                sorted.append(m_active.at(i));
        }
        rows[header].groupCount = count;
        for (const TodoRef &todo : sortedByMode(group, sorted)) rows.append({TodoRowKind::Todo, todo->id, todo, group, 0, false});
    }
    m_slots.clear();
    const TodoListGroup done = TodoListGroupListX::completedGroup(all);
    // This header is added even when nothing is completed, with a count of 0. It also ends the run
    // of reorderable rows.
    rows.append({TodoRowKind::CompletedHeader, QStringLiteral("group-header-") + done.id, nullptr, done, int(m_completed.size())});
    if (!done.collapsed) {
        for (const TodoRef &todo : sortedByMode(done, m_completed))
            rows.append({TodoRowKind::Done, kDonePrefix + todo->id, todo, done, 0, false, true});
    }
}

void TodoDetailListModel::flatRows(QList<Row> &rows) const {
    const bool draggable = m_kind == Kind::orphan || m_kind == Kind::today || m_kind == Kind::important;
    rows.reserve(m_active.size() + m_completed.size() + 1);
    for (const TodoRef &todo : m_active) rows.append({TodoRowKind::Todo, todo->id, todo, {}, 0, draggable});
    if (!m_completed.isEmpty()) rows.append({TodoRowKind::Divider, kDividerKey, nullptr, {}, 0});
    for (const TodoRef &todo : m_completed) rows.append({TodoRowKind::Done, kDonePrefix + todo->id, todo, {}, 0});
}

void TodoDetailListModel::searchRows(QList<Row> &rows) const {
    const QString needle = TodoSearch::titleNeedle(m_searchQuery);
    for (const TodoRef &todo : m_active)
        if (TodoSearch::titleMatches(todo->title, needle)) rows.append({TodoRowKind::Todo, todo->id, todo, {}, 0, false});
    // The divider waits for the first completed hit: 2 open hits and 1 completed one give 4 rows,
    // 2 open hits alone give 2.
    bool divided = false;
    for (const TodoRef &todo : m_completed) {
        if (!TodoSearch::titleMatches(todo->title, needle)) continue;
        if (!divided) rows.append({TodoRowKind::Divider, kDividerKey, nullptr, {}, 0});
        divided = true;
        rows.append({TodoRowKind::Done, kDonePrefix + todo->id, todo, {}, 0});
    }
}

void TodoDetailListModel::rebuild() {
    collectTodos();
    rebuildRows();
}

void TodoDetailListModel::toggleCompleted(int row) {
    if (!m_todos || row < 0 || row >= m_rows.size() || !m_rows.at(row).todo) return;
    m_todos->toggleCompleted(m_rows.at(row).todo->id);
}

void TodoDetailListModel::followTodo(const QString &id) {
    if (!followOne(id)) rebuild();
}

// Returns true when lists and rows are up to date, false when the caller must do the full pass.
// Both refusals come before anything is changed, so the full pass starts from a consistent state.
bool TodoDetailListModel::followOne(const QString &id) {
    // Today's and the recently updated page depend on the clock too: any change reads them again.
    if (!m_needed || !m_todos || m_kind == Kind::none || m_kind == Kind::today || m_kind == Kind::recentlyUpdated ||
        (m_kind == Kind::category && !m_categoryId))
        return false;
    bool wasDone = false;
    qsizetype from = -1;
    for (qsizetype i = 0; i < m_active.size() && from < 0; ++i)
        if (m_active.at(i)->id == id) from = i;
    for (qsizetype i = 0; from < 0 && i < m_completed.size(); ++i)
        if (m_completed.at(i)->id == id) {
            from = i;
            wasDone = true;
        }
    const TodoRef before = from < 0 ? nullptr : (wasDone ? m_completed : m_active).at(from);
    const std::optional<Todo> stored = m_todos->todoById(id);
    const TodoViewFilter viewFilter = filter();
    const Instant now = m_todos->now();
    const bool open = stored && m_todos->passesFilter(*stored, viewFilter, false, now);
    const bool isDone = !open && stored && m_todos->passesFilter(*stored, viewFilter, true, now);
    if (!before && !open && !isDone) return true;

    TodoRef after;
    qsizetype into = -1;
    const bool sameList = before && (open || isDone) && wasDone == isDone;
    if (open || isDone) {
        after = before && *before == *stored ? before : std::make_shared<const Todo>(*stored);
        // Its place among the others in view order, its old copy left out; a todo that ties with
        // its neighbour is ordered by its place in the controller's list, which only the full pass knows.
        const QList<TodoRef> &to = isDone ? m_completed : m_active;
        const auto at = [&](qsizetype k) -> const Todo & { return *to.at(sameList && k >= from ? k + 1 : k); };
        qsizetype low = 0, high = to.size() - (sameList ? 1 : 0);
        while (low < high) {
            const qsizetype mid = low + (high - low) / 2;
            if (TodoController::precedesInView(*after, at(mid)))
                high = mid;
            else
                low = mid + 1;
        }
        if (low > 0 && !TodoController::precedesInView(at(low - 1), *after)) return false;
        into = low;
    }

    // The place without the old copy equals the old place, so the order stands: B still between A
    // and C gives 1 for both.
    if (sameList && into == from) {
        (isDone ? m_completed : m_active)[from] = after;
        if (!rowUpdatedInPlace(before, after)) rebuildRows();
        return true;
    }
    if (!m_searching && !supportsGroups()) {
        flatRowMoved(before, wasDone, from, after, isDone, into);
        return true;
    }
    // The removal must come first, since `into` counts places without the old copy.
    if (before) (wasDone ? m_completed : m_active).remove(from);
    if (after) (isDone ? m_completed : m_active).insert(into, after);
    const qsizetype rows = m_rows.size();
    if (m_searching || !groupedRowMoved(before, wasDone, after, isDone)) {
        rebuildRows();
        return true;
    }
    if (m_rows.size() != rows) emit countChanged();
    emit rowsRebuilt();
    return true;
}

bool TodoDetailListModel::rowUpdatedInPlace(const TodoRef &before, const TodoRef &after) {
    // A new title may change what the search matches; in a group sorted by update time a new
    // update time moves the todo.
    if (m_searching && before->title != after->title) return false;
    if (supportsGroups() && before->groupId != after->groupId) return false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).todo != before) continue;
        if (m_rows.at(i).group.sortMode == TodoGroupSortMode::updatedAt && supportsGroups() &&
            before->updatedAt != after->updatedAt)
            return false;
        // Without this the row would hold the old copy, and the next rowUpdatedInPlace or
        // groupedRowMoved would not find it.
        m_rows[i].todo = after;
        emit dataChanged(index(int(i)), index(int(i)));  // also when only its badge changed
        return true;
    }
    // Not shown: in a folded group, or not matching the search.
    return true;
}

void TodoDetailListModel::flatRowMoved(const TodoRef &before, bool wasDone, qsizetype from, const TodoRef &after,
                                       bool isDone, qsizetype into) {
    // Open todos, then, when there are completed ones, the divider and the completed todos.
    const qsizetype rows = m_rows.size();
    if (before) {
        const int row = int(wasDone ? m_active.size() + 1 + from : from);
        beginRemoveRows({}, row, row);
        m_rows.remove(row);
        (wasDone ? m_completed : m_active).remove(from);
        endRemoveRows();
        if (wasDone && m_completed.isEmpty()) {
            beginRemoveRows({}, int(m_active.size()), int(m_active.size()));
            m_rows.remove(m_active.size());
            endRemoveRows();
        }
    }
    if (after && !isDone) {
        // Must give the same answer as flatRows, or the next full pass would find this row
        // changed.
        const bool draggable = m_kind == Kind::orphan || m_kind == Kind::today || m_kind == Kind::important;
        beginInsertRows({}, int(into), int(into));
        m_active.insert(into, after);
        m_rows.insert(into, {TodoRowKind::Todo, after->id, after, {}, 0, draggable});
        endInsertRows();
    } else if (after) {
        if (m_completed.isEmpty()) {
            beginInsertRows({}, int(m_active.size()), int(m_active.size()));
            m_rows.insert(m_active.size(), {TodoRowKind::Divider, kDividerKey, nullptr, {}, 0});
            endInsertRows();
        }
        const int row = int(m_active.size() + 1 + into);
        beginInsertRows({}, row, row);
        m_completed.insert(into, after);
        m_rows.insert(row, {TodoRowKind::Done, kDonePrefix + after->id, after, {}, 0});
        endInsertRows();
    }
    m_reorderableCount = int(m_active.size());
    if (m_rows.size() != rows) emit countChanged();
    emit rowsRebuilt();
}

qsizetype TodoDetailListModel::headerRowOf(const Todo &todo, bool done) const {
    if (done) {
        for (qsizetype i = m_rows.size() - 1; i >= 0; --i)
            if (m_rows.at(i).kind == TodoRowKind::CompletedHeader) return i;
        return -1;
    }
    const QString id = TodoListGroupListX::resolveActiveGroupId(groups(), todo.groupId);
    // No ordinary group header follows the completed one, so the search can stop there. A result
    // of -1 makes groupedRowMoved refuse.
    for (qsizetype i = 0; i < m_rows.size() && m_rows.at(i).kind != TodoRowKind::CompletedHeader; ++i)
        if (m_rows.at(i).kind == TodoRowKind::Header && m_rows.at(i).group.id == id) return i;
    return -1;
}

bool TodoDetailListModel::groupedRowMoved(const TodoRef &before, bool wasDone, const TodoRef &after, bool isDone) {
    // The todo's row leaves its group and, unless the group it enters is folded, takes its place
    // there; only a group sorted by importance keeps the view's order, so one sorted by update
    // time is left to the full pass. Each header's count follows.
    const qsizetype left = before ? headerRowOf(*before, wasDone) : -1;
    qsizetype entered = after ? headerRowOf(*after, isDone) : -1;
    // All refusals must stand before the first change to m_rows, as the caller takes false to mean
    // untouched rows.
    if ((before && left < 0) || (after && entered < 0)) return false;
    qsizetype row = -1;
    if (before && !m_rows.at(left).group.collapsed) {
        // In an open group the rows follow their header without gaps: a header at 4 with a count
        // of 3 owns rows 5 to 7, so end is 8.
        const qsizetype end = std::min(m_rows.size(), left + 1 + m_rows.at(left).groupCount);
        for (qsizetype i = left + 1; i < end && row < 0; ++i)
            if (m_rows.at(i).todo == before) row = i;
        if (row < 0) return false;
    }
    if (after && !m_rows.at(entered).group.collapsed &&
        m_rows.at(entered).group.sortMode != TodoGroupSortMode::importance)
        return false;

    const auto recount = [this](qsizetype header, int by) {
        m_rows[header].groupCount += by;
        emit dataChanged(index(int(header)), index(int(header)));
    };
    if (row >= 0) {
        // Read before the removal, after which this index belongs to another row.
        const bool reorderable = m_rows.at(row).kind == TodoRowKind::Todo;
        beginRemoveRows({}, int(row), int(row));
        m_rows.remove(row);
        endRemoveRows();
        if (reorderable) --m_reorderableCount;
        if (entered > row) --entered;
    }
    if (before) recount(left, -1);
    if (!after) return true;
    // The count is raised before the row exists, and the search below relies on that: a header at
    // 4 with 3 rows now counts 4, so it runs from 5 up to, but not including, 8.
    recount(entered, +1);
    const TodoListGroup group = m_rows.at(entered).group;
    if (group.collapsed) return true;
    // The group's other rows follow its header in view order (followOne refused ties).
    qsizetype at = entered + 1, end = entered + m_rows.at(entered).groupCount;
    while (at < end) {
        const qsizetype mid = at + (end - at) / 2;
        if (TodoController::precedesInView(*after, *m_rows.at(mid).todo))
            end = mid;
        else
            at = mid + 1;
    }
    const Row added = isDone ? Row{TodoRowKind::Done, kDonePrefix + after->id, after, group, 0, false, true}
                             : Row{TodoRowKind::Todo, after->id, after, group, 0, true};
    beginInsertRows({}, int(at), int(at));
    m_rows.insert(at, added);
    endInsertRows();
    if (!isDone) ++m_reorderableCount;
    return true;
}

void TodoDetailListModel::rebuildRows() {
    // Built in a list kept for its capacity, like the todo copies (reuseCopies).
    m_nextRows.clear();
    // The order of the cases matters: a search replaces the group layout even on a page that
    // supports groups.
    if (!m_needed)
        ;  // nothing shows them
    else if (m_searching)
        searchRows(m_nextRows);
    else if (supportsGroups())
        groupedRows(m_nextRows);
    else
        flatRows(m_nextRows);
    // Rows are matched by key, and sameAs then tells whether a matched row has changed, so cards
    // that stay the same aren't announced as changed.
    applyRows(
        m_rows, m_nextRows, [](const Row &row) -> const QString & { return row.key; },
        [](const Row &a, const Row &b) { return a.sameAs(b); });
    m_nextRows.clear();
    int reorderable = 0;
    while (reorderable < m_rows.size() &&
           (m_rows.at(reorderable).kind == TodoRowKind::Header || m_rows.at(reorderable).kind == TodoRowKind::Todo))
        ++reorderable;
    m_reorderableCount = reorderable;
    emit rowsRebuilt();
}

void TodoDetailListModel::refreshAll() {
    // An empty model has no first and last index to announce. No roles are named, so views read
    // all of them again.
    if (!m_rows.isEmpty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int TodoDetailListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant TodoDetailListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case RowKind: return int(row.kind);
    case RowKey: return row.key;
    case GroupId: return row.group.id;
    case GroupName: return row.group.name;
    case GroupCount: return row.groupCount;
    case GroupCollapsed: return row.group.collapsed;
    case GroupSortMode: return todoGroupSortModeName(row.group.sortMode);
    case Draggable: return row.draggable;
    case Dimmed: return row.kind == TodoRowKind::Done;
    default: break;
    }
    // Rows without a card have fixed heights: 25 for the divider, 36 for a header in an embedded
    // list and 48 elsewhere. The other card roles are empty for them.
    if (role == RowHeight && !row.todo) return row.kind == TodoRowKind::Divider ? kDividerHeight : (m_embedded ? 36 : 48);
    if (!row.todo) return {};
    const Todo &todo = *row.todo;
    using TodoCardRules::CardValue;
    // The context is gathered only when a role needs it, so plain roles such as Title don't pay
    // for it.
    const auto card = [&](CardValue value) {
        return TodoCardRules::cardValue(value, todo, cardContext(), row.completedGroupRow);
    };
    switch (role) {
    case TodoId: return todo.id;
    case Title: return todo.title;
    case Completed: return todo.status == TodoStatus::completed;
    case RowHeight: return card(CardValue::cardHeight);
    case MainRowHeight: return card(CardValue::mainRowHeight);
    case MetaListName: return card(CardValue::metaListName);
    case MetaStage: return card(CardValue::metaStage);
    case MetaTail: return card(CardValue::metaTail);
    case IsTobbinTask: return todo.isTobbinTask;
    case HasReminder: return todo.reminderAt.has_value();
    case Subtasks: {
        QVariantList out;
        for (const TodoSubtask &subtask : todo.subtasks)
            out.append(QVariantMap{{QStringLiteral("id"), subtask.id},
                                   {QStringLiteral("title"), subtask.title},
                                   {QStringLiteral("completed"), subtask.completed}});
        return out;
    }
    case ShowNewBadge: return card(CardValue::showNewBadge);
    case NewBadgeRemainingMs: return card(CardValue::newBadgeRemainingMs);
    case CardColor: return card(CardValue::cardColor);
    case Importance: return TodoController::importanceOf(todo.backgroundColorId);
    case MenuEntries: return card(CardValue::menuEntries);
    default: return {};
    }
}

TodoCardRules::CardContext TodoDetailListModel::cardContext() const {
    // Values go in by position, so their order must follow the context's own. Row::sameAs doesn't
    // see what is read here, so a change to it needs refreshAll.
    return {texts(), m_listStore ? m_listStore->categories() : QList<TodoCategory>(), m_todos, expandSubtasks(),
            tobbinAvailable(), m_canSteer, m_canInterrupt, AppTheme::instance()->fontScale()};
}

// QML reaches a role by these names, so a role added to data() needs an entry here as well.
QHash<int, QByteArray> TodoDetailListModel::roleNames() const {
    return {{RowKind, "rowKind"},
            {RowKey, "rowKey"},
            {TodoId, "todoId"},
            {Title, "title"},
            {Completed, "completed"},
            {Dimmed, "dimmed"},
            {Draggable, "draggable"},
            {RowHeight, "rowHeight"},
            {MainRowHeight, "mainRowHeight"},
            {GroupId, "groupId"},
            {GroupName, "groupName"},
            {GroupCount, "groupCount"},
            {GroupCollapsed, "groupCollapsed"},
            {GroupSortMode, "groupSortMode"},
            {MetaListName, "metaListName"},
            {MetaStage, "metaStage"},
            {MetaTail, "metaTail"},
            {IsTobbinTask, "isTobbinTask"},
            {HasReminder, "hasReminder"},
            {Subtasks, "subtasks"},
            {ShowNewBadge, "showNewBadge"},
            {NewBadgeRemainingMs, "newBadgeRemainingMs"},
            {CardColor, "cardColor"},
            {Importance, "importance"},
            {MenuEntries, "menuEntries"}};
}

int TodoDetailListModel::rowOfTodo(const QString &todoId) const {
    const auto keyOf = [](const Row &row) -> const QString & { return row.key; };
    const int open = rowOfId(m_rows, todoId, keyOf);
    return open >= 0 ? open : rowOfId(m_rows, kDonePrefix + todoId, keyOf);
}

QString TodoDetailListModel::listIdOf(const QString &todoId) const {
    const int row = rowOfTodo(todoId);
    return row >= 0 && m_rows.at(row).todo ? m_rows.at(row).todo->categoryId : QString();
}

std::optional<Todo> TodoDetailListModel::shownTodo(const QString &todoId) const {
    const int row = rowOfTodo(todoId);
    if (row < 0 || !m_rows.at(row).todo) return std::nullopt;
    return *m_rows.at(row).todo;
}

int TodoDetailListModel::activeIndexOf(const QString &todoId) const {
    for (qsizetype i = 0; i < m_active.size(); ++i)
        if (m_active.at(i)->id == todoId) return int(i);
    return -1;
}

// ---- drag ----------------------------------------------------------------------------------------

QList<TodoDragMath::GroupRow> TodoDetailListModel::reorderableRows() const {
    QList<TodoDragMath::GroupRow> out;
    out.reserve(m_reorderableCount);
    for (int i = 0; i < m_reorderableCount; ++i) {
        const Row &row = m_rows.at(i);
        out.append({row.todo ? std::optional<Todo>(*row.todo) : std::nullopt, row.group.id, row.kind == TodoRowKind::Header});
    }
    return out;
}

// The same walk as the grouped rule, over the rows' real heights; with every row 72 high it gives
// the flat list's rounding, so one rule serves both and the drop lands where the preview said.
int TodoDetailListModel::dragSlot(double y) const {
    QList<double> heights;
    heights.reserve(m_reorderableCount);
    // Asks data() for the heights the view gets too, so headers and cards of different heights
    // count in full.
    for (int i = 0; i < m_reorderableCount; ++i) heights.append(data(index(i), RowHeight).toDouble());
    return TodoDragMath::groupedSlot(heights, y);
}

QVariant TodoDetailListModel::previewLevel(int row, int slot) const {
    if (row < 0 || row >= m_reorderableCount || !m_rows.at(row).todo) return {};
    const std::optional<int> level = supportsGroups() ? TodoDragMath::groupedPreviewLevel(reorderableRows(), row, slot)
                                                      : TodoDragMath::flatPreviewLevel(activeTodos(), row, slot);
    return level ? QVariant(*level) : QVariant();
}

QVariant TodoDetailListModel::previewColor(int row, const QVariant &level) const {
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).todo) return {};
    Todo shown = *m_rows.at(row).todo;
    if (level.isValid() && !level.isNull()) shown = TodoDragMath::withPreviewImportance(shown, level.toInt());
    const auto colour = TodoCardRules::cardColor(shown, m_listStore ? m_listStore->categories() : QList<TodoCategory>(),
                                                 AppTheme::instance()->accent(),
                                                 AppTheme::instance()->pageBackground().lightnessF() < 0.5);
    return colour ? QVariant(*colour) : QVariant();
}

void TodoDetailListModel::drop(int row, int slot) {
    if (!m_todos || row < 0 || row >= m_reorderableCount) return;
    if (!supportsGroups()) {
        m_todos->reorder(activeTodos(), row, TodoDragMath::flatReorderTarget(row, slot));
        return;
    }
    // Without a move from groupedDrop nothing is sent. The rows aren't changed here; they follow
    // the controller's report.
    if (const auto move = TodoDragMath::groupedDrop(reorderableRows(), row, slot))
        m_todos->reorderIntoGroup(move->moved, move->groupTodos, move->groupId);
}

void TodoDetailListModel::setWorkers(TobbinWorkersController *workers) {
    if (workers == m_workers) return;
    m_workers = workers;
    m_workersFollower.follow<TobbinWorkersController>(workers, {&TobbinWorkersController::tobbinWorkersChanged}, this,
                                                      [this] {
                                                          rebuild();
                                                          // Whether workers exist reaches the cards through
                                                          // cardContext, which the row comparison in rebuild
                                                          // doesn't see.
                                                          refreshAll();
                                                      });
    rebuild();
    refreshAll();
    emit workersChanged();
}

void TodoDetailListModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listStore = lists;
    m_listsFollower.follow<ListsController>(lists, {&ListsController::categoriesChanged}, this, [this] {
        rebuild();
        refreshAll();
    });
    rebuild();
    refreshAll();
    emit listsChanged();
}
