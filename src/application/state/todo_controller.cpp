#include "application/state/todo_controller.h"

#include "application/state/moved_signal.h"

#include "application/state/recently_updated_groups.h"
#include "core/log_categories.h"
#include "domain/todo/todo_category.h"
#include "core/clock.h"
#include "core/todo_colors.h"
#include "data/local/cold_archive_policy.h"
#include "domain/sync/change_stamp.h"
#include "core/app_error.h"

#include <QtCore/QVarLengthArray>
#include <algorithm>
#include <vector>

namespace {

QString errorKey(AppErrorCode code) { return appErrorCodeName(code); }

QStringView primaryListOf(const Todo &t) {
    const QStringView p = QStringView(t.categoryId).trimmed();
    return p.isEmpty() ? QStringView(kDefaultCategoryId) : p;
}

// Todo::belongsToCategory without building the normalised list: views test every todo.
bool belongsTo(const Todo &t, QStringView trimmedTarget) {
    if (primaryListOf(t) == trimmedTarget) return true;
    for (const QString &id : t.categoryIds)
        if (QStringView(id).trimmed() == trimmedTarget) return true;
    return false;
}

bool anyListIn(const Todo &t, const QSet<QString> &ids) {
    if (ids.contains(primaryListOf(t).toString())) return true;
    for (const QString &id : t.categoryIds) {
        const QStringView v = QStringView(id).trimmed();
        if (!v.isEmpty() && ids.contains(v.toString())) return true;
    }
    return false;
}

// Takes # and one or more hex digits: "#" alone fails, "#f" and "#A0b1C2" pass.
bool isHexColourText(const QString &text) {
    if (text.size() < 2 || text.front() != u'#') return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex) return false;
    }
    return true;
}

// List membership for a stored todo: the primary id first, the whole list only when it names
// two or more lists.
void applyMembership(Todo &t, const QString &categoryId, const QStringList &categoryIds) {
    // The first id must exist, so the normalised list may not be empty. [a, b] is stored as
    // primary a with both ids; [a] alone is stored as primary a with an empty list.
    const QStringList ids = Todo::normalizeCategoryIds(categoryId, categoryIds);
    t.categoryId = ids.first();
    t.categoryIds = ids.size() >= 2 ? ids : QStringList();
}

// Whether the todo can show in a list's view at all: live, and open or completed.
bool showsInListViews(const Todo &t) {
    return !t.isDeleted() && (t.status == TodoStatus::completed || t.status == TodoStatus::pending ||
                              t.status == TodoStatus::inProgress);
}

// The lists the todo belongs to, trimmed, once each: its primary list (blank meaning the default
// one) first.
QVarLengthArray<QString, 4> trimmedListsOf(const Todo &t) {
    // trimmed() hands back the same string, without copying, when there is nothing to trim.
    QVarLengthArray<QString, 4> lists;
    const QString primary = t.categoryId.trimmed();
    lists.append(primary.isEmpty() ? kDefaultCategoryId : primary);
    for (const QString &id : t.categoryIds) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !lists.contains(trimmed)) lists.append(trimmed);
    }
    return lists;
}

}  // namespace

// The index is the row the key points back to, and it also settles ties.
TodoController::ViewKey TodoController::ViewKey::of(const Todo &t, qsizetype index) {
    return ViewKey{importanceOf(t.backgroundColorId), t.sortOrder, t.createdAt.microsSinceEpoch(), index};
}

bool TodoController::ViewKey::precedes(const ViewKey &a, const ViewKey &b) {
    if (a.importance != b.importance) return a.importance > b.importance;
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    if (a.created != b.created) return a.created < b.created;
    return a.index < b.index;
}

namespace {

using ViewKey = TodoController::ViewKey;

// The todos the keys point at, in view order.
template <typename Todos>
QList<const Todo *> inViewOrder(std::vector<ViewKey> &keys, const Todos &todos) {
    std::sort(keys.begin(), keys.end(), ViewKey::precedes);
    QList<const Todo *> out;
    out.reserve(static_cast<qsizetype>(keys.size()));
    for (const ViewKey &k : keys) out.append(&todos.at(k.index));
    return out;
}

}  // namespace

TodoController::TodoController(std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_clock(clock ? std::move(clock) : Clock::system()) {
    // The properties' present values are noted first, so the first changed() signals only what has
    // moved since construction.
    m_told = {lastErrorKeyText(), todoCount()};
    // With this connection an edit has only to emit changed(), and the property signals follow by
    // themselves. Being the first connection, it runs before slots connected later.
    connect(this, &TodoController::changed, this, &TodoController::signalMovedProperties);
}

TodoController::~TodoController() = default;

Instant TodoController::now() const { return m_clock->now(); }

// Takes the stored copy's time as the earlier one, so pass the row from the list, not a caller's
// older copy.
Instant TodoController::stampFor(const Todo &stored) const { return changeStamp(now(), stored.updatedAt); }

// ---- index -------------------------------------------------------------------------------------------

namespace {
// A power of two with at least one free slot in two: probes stay short.
qsizetype indexCapacityFor(qsizetype count) {
    qsizetype capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    return capacity;
}
}  // namespace

void TodoController::indexInsert(const QString &id, qsizetype row, bool replace) const {
    // The mask stands in for a modulo and relies on the capacity being a power of two: 16 cells
    // give mask 15. The probe walks on cell by cell and ends because free cells remain.
    const size_t mask = size_t(m_index.size()) - 1;
    quint32 *cells = m_index.data();
    for (size_t s = qHash(id) & mask;; s = (s + 1) & mask) {
        if (cells[s] == 0) {
            // Cells hold the row plus one, so 0 can mean free and row 0 is stored as 1.
            cells[s] = quint32(row + 1);
            ++m_indexUsed;
            return;
        }
        if (m_todos.at(cells[s] - 1).id == id) {
            // With replace the new row takes over the id; without it the row entered earlier
            // stays.
            if (replace) cells[s] = quint32(row + 1);
            return;
        }
    }
}

// The last row is new.
void TodoController::indexAppended() {
    // An invalid table needs no entry, as the next look-up builds it from all rows.
    if (!m_indexValid) return;
    // Keeps the table at most half full: with 16 cells and 8 used, a ninth would need 18, so the
    // table is dropped instead.
    if (2 * (m_indexUsed + 1) > m_index.size()) {
        invalidateIndex();  // rebuilt larger on the next look-up
        return;
    }
    indexInsert(m_todos.at(m_todos.size() - 1).id, m_todos.size() - 1, true);
}

qsizetype TodoController::indexOf(const QString &id) const {
    // Built on the first look-up after an invalidation, so a run of changes that shift rows costs
    // one rebuild, not one for each change.
    if (!m_indexValid) {
        m_index.fill(0, indexCapacityFor(m_todos.size()));
        m_indexUsed = 0;
        // The first row of an id wins.
        for (qsizetype i = 0; i < m_todos.size(); ++i) indexInsert(m_todos.at(i).id, i, false);
        m_indexValid = true;
    }
    const size_t mask = size_t(m_index.size()) - 1;
    const quint32 *cells = m_index.constData();
    // A free cell ends the search. Entries are not taken out one by one, since a gap would cut off
    // ids stored behind it; that is why a removed or renamed row invalidates the table.
    for (size_t s = qHash(id) & mask; cells[s] != 0; s = (s + 1) & mask)
        if (m_todos.at(cells[s] - 1).id == id) return cells[s] - 1;
    return -1;
}

void TodoController::signalMovedProperties() {
    signalIfMoved(this, m_told.lastErrorKey, lastErrorKeyText(), &TodoController::lastErrorKeyChanged);
    signalIfMoved(this, m_told.todoCount, todoCount(), &TodoController::todoCountChanged);
}

QString TodoController::newTodoId(const Instant &at) const {
    // Two todos made within one microsecond (a batch from the library) must not share an id.
    std::int64_t micros = at.microsSinceEpoch();
    QString id = QString::number(micros);
    while (indexOf(id) >= 0) id = QString::number(++micros);
    return id;
}

void TodoController::replaceAt(qsizetype index, Todo todo) {
    const QString id = todo.id;
    // The table would still lead the old id to this row, so a change of id drops it.
    if (m_todos.at(index).id != id) invalidateIndex();
    countProgress(m_todos.at(index), -1);
    countProgress(todo, 1);
    moveInListIndex(m_todos.at(index), todo, index);
    m_todos.replace(index, std::move(todo));
    addDirty(id);
}

// The set answers whether an id is marked, and the list keeps the order of first marking. The two
// must change together.
void TodoController::addDirty(const QString &id) {
    if (m_dirty.contains(id)) return;
    m_dirty.insert(id);
    m_dirtyOrder.append(id);
}

void TodoController::removeDirty(const QString &id) {
    // The linear removal from the list runs only when the set had the id.
    if (m_dirty.remove(id)) m_dirtyOrder.removeAll(id);
}

// Kept as a set and a list, like the dirty ids, so an id is queued once and in order.
void TodoController::addPendingDelete(const QString &id) {
    if (m_pendingDeletes.contains(id)) return;
    m_pendingDeletes.insert(id);
    m_pendingDeleteOrder.append(id);
}

void TodoController::removePendingDelete(const QString &id) {
    if (m_pendingDeletes.remove(id)) m_pendingDeleteOrder.removeAll(id);
}

// ---- queries -----------------------------------------------------------------------------------------

std::optional<Todo> TodoController::todoById(const QString &id) const {
    const qsizetype i = indexOf(id);
    if (i < 0) return std::nullopt;
    return m_todos.at(i);
}

int TodoController::importanceOf(const std::optional<QString> &backgroundColorId) {
    // No colour and a colour that is no variant, such as a hex value, both count as -1, below all
    // importance levels.
    return TodoBackgroundColorId::variantIndexOf(backgroundColorId).value_or(-1);
}

std::optional<QString> TodoController::backgroundColorIdForImportance(int level) {
    // The way back from importanceOf: level 2 becomes "2", and a negative level becomes no colour.
    if (level < 0) return std::nullopt;
    return QString::number(level);
}

std::optional<int> TodoController::importanceForInsertIndex(const QList<Todo> &todos, qsizetype index) {
    if (todos.isEmpty()) return std::nullopt;
    const qsizetype clamped = std::clamp<qsizetype>(index, 0, todos.size());
    const qsizetype at = clamped == todos.size() ? todos.size() - 1 : clamped;
    return importanceOf(todos.at(at).backgroundColorId);
}

void TodoController::sortInViewOrder(QList<Todo> &todos) {
    std::vector<ViewKey> keys;
    keys.reserve(todos.size());
    // Order is checked while the keys are built, so a list that is already sorted is neither
    // sorted nor copied.
    bool sorted = true;
    for (qsizetype i = 0; i < todos.size(); ++i) {
        keys.push_back(ViewKey::of(todos.at(i), i));
        if (i > 0 && ViewKey::precedes(keys[i], keys[i - 1])) sorted = false;
    }
    if (sorted) return;
    std::sort(keys.begin(), keys.end(), ViewKey::precedes);
    QList<Todo> out;
    out.reserve(todos.size());
    for (const ViewKey &k : keys) out.append(std::move(todos[k.index]));
    todos = std::move(out);
}

bool TodoController::precedesInView(const Todo &a, const Todo &b) {
    return ViewKey::precedes(ViewKey::of(a, 0), ViewKey::of(b, 0));
}

bool TodoController::passesFilter(const Todo &t, const TodoViewFilter &f, bool completed, const Instant &at) const {
    if (t.isDeleted()) return false;
    if (completed ? t.status != TodoStatus::completed
                  : (t.status != TodoStatus::pending && t.status != TodoStatus::inProgress))
        return false;
    if (f.hiddenCategoryIds && anyListIn(t, *f.hiddenCategoryIds)) return false;
    if (f.isTobbinTask && t.isTobbinTask != *f.isTobbinTask) return false;
    // Returns at once: the category, today and importance filters below are not consulted for
    // orphans.
    if (f.orphanOutsideCategoryIds) return !anyListIn(t, *f.orphanOutsideCategoryIds);
    if (f.categoryId) {
        const QStringView target = QStringView(*f.categoryId).trimmed();
        // A blank category in the filter matches nothing, not the default list.
        if (target.isEmpty() || !belongsTo(t, target)) return false;
    }
    if (f.onlyToday && !(t.plannedDate && Todo::sameCalendarDay(t.plannedDate->toLocal(), at))) return false;
    if (f.minImportance > 0 && importanceOf(t.backgroundColorId) < f.minImportance) return false;
    return true;
}

bool TodoController::belongsToAnyOf(const Todo &todo, const QSet<QString> &ids) { return anyListIn(todo, ids); }

// ---- the rows of each list ---------------------------------------------------------------------------

void TodoController::listIndexAdd(const Todo &t, qsizetype row) const {
    // Does nothing until the rows have been asked for once. Rows are appended in order of change,
    // not of position, which is fine as views sort their keys.
    if (!m_rowsByList || !showsInListViews(t)) return;
    for (const QString &id : trimmedListsOf(t)) (*m_rowsByList)[id].append(row);
}

void TodoController::listIndexRemove(const Todo &t, qsizetype row) const {
    if (!m_rowsByList || !showsInListViews(t)) return;
    for (const QString &id : trimmedListsOf(t)) {
        const auto it = m_rowsByList->find(id);
        if (it == m_rowsByList->end()) continue;
        it->removeOne(row);
        // A list without rows leaves the map, so an entry there has at least one row.
        if (it->isEmpty()) m_rowsByList->erase(it);
    }
}

void TodoController::moveInListIndex(const Todo &before, const Todo &after, qsizetype row) const {
    // Most changes keep the todo where it was: same lists, still shown.
    if (!m_rowsByList || (showsInListViews(before) == showsInListViews(after) && trimmedListsOf(before) == trimmedListsOf(after))) return;
    // The row is the same before and after. Changes that shift rows do not come through here but
    // drop the whole map.
    listIndexRemove(before, row);
    listIndexAdd(after, row);
}

const QList<qsizetype> &TodoController::rowsInList(const QString &trimmedListId) const {
    if (!m_rowsByList) {
        // The map must exist before the loop, since listIndexAdd does nothing without it.
        m_rowsByList.emplace();
        m_rowsByList->reserve(128);
        for (qsizetype i = 0; i < m_todos.size(); ++i) listIndexAdd(m_todos.at(i), i);
    }
    // Gives an unknown list something that outlives the call to refer to. The reference returned
    // is good only until the rows change.
    static const QList<qsizetype> none;
    const auto it = m_rowsByList->constFind(trimmedListId);
    return it == m_rowsByList->cend() ? none : *it;
}

template <typename Visit>
void TodoController::forEachCandidate(const TodoViewFilter &filter, Visit visit) const {
    // A list's view reads only the rows of that list; the others read every todo.
    if (filter.categoryId && !filter.orphanOutsideCategoryIds) {
        // This only narrows the search; passesFilter still decides. Orphan views read all rows,
        // because passesFilter ignores the category for them.
        const QString target = filter.categoryId->trimmed();
        if (target.isEmpty()) return;
        for (const qsizetype i : rowsInList(target)) visit(m_todos.at(i), i);
        return;
    }
    for (qsizetype i = 0; i < m_todos.size(); ++i) visit(m_todos.at(i), i);
}

QList<const Todo *> TodoController::viewOf(const TodoViewFilter &filter, bool completed) const {
    const Instant at = now();
    std::vector<ViewKey> keys;
    forEachCandidate(filter, [&](const Todo &t, qsizetype i) {
        if (passesFilter(t, filter, completed, at)) keys.push_back(ViewKey::of(t, i));
    });
    return inViewOrder(keys, m_todos);
}

TodoController::Views TodoController::viewsOf(const TodoViewFilter &filter) const {
    const Instant at = now();
    std::vector<ViewKey> open, completed;
    forEachCandidate(filter, [&](const Todo &t, qsizetype i) {
        const bool done = t.status == TodoStatus::completed;
        if (passesFilter(t, filter, done, at)) (done ? completed : open).push_back(ViewKey::of(t, i));
    });
    return {inViewOrder(open, m_todos), inViewOrder(completed, m_todos)};
}

QList<Todo> TodoController::filtered(const TodoViewFilter &filter, bool completed) const {
    const QList<const Todo *> view = viewOf(filter, completed);
    QList<Todo> out;
    out.reserve(view.size());
    for (const Todo *t : view) out.append(*t);
    return out;
}

QList<Todo> TodoController::activeTodos(const TodoViewFilter &filter) const { return filtered(filter, false); }

QList<Todo> TodoController::completedInList(const TodoViewFilter &filter) const { return filtered(filter, true); }

TodoProgress TodoController::listProgress(const TodoViewFilter &filter) const {
    const Instant at = now();
    const bool supervisorView = filter.isTobbinTask.value_or(false);
    TodoProgress p;
    for (const Todo &t : m_todos) {
        if (passesFilter(t, filter, true, at)) {
            ++p.total;
            ++p.done;
        } else if (passesFilter(t, filter, false, at)) {
            ++p.total;
            if (supervisorView &&
                tobbinExecutionStatusFromRaw(t.tobbinExecutionStatus()) == TobbinExecutionStatus::completed)
                ++p.done;
        }
    }
    return p;
}

QHash<QString, TodoProgress> TodoController::progressByList() const {
    if (!m_progressByList) {
        // Set before counting, as countProgress does nothing while there is no tally. After this
        // first request, edits keep it up to date one by one.
        m_progressByList.emplace();
        m_progressByList->reserve(64);
        for (const Todo &t : m_todos) countProgress(t, 1);
    }
    return *m_progressByList;
}

namespace {
void addProgressShare(QHash<QString, TodoProgress> &progress, const Todo &t, int sign) {
    if (!showsInListViews(t)) return;
    const bool done = t.status == TodoStatus::completed;
    for (const QString &id : trimmedListsOf(t)) {
        auto it = progress.find(id);
        if (it == progress.end()) it = progress.insert(id, {});
        it->total += sign;
        if (done) it->done += sign;
        if (it->total == 0) progress.erase(it);  // a list without todos is absent
    }
}
}  // namespace

// Adds (`sign` 1) or takes back (-1) the todo's share of progressByList: once in each of its lists.
void TodoController::countProgress(const Todo &t, int sign) const {
    // Skipped while no tally exists, since the first request counts all rows anyway.
    if (m_progressByList) addProgressShare(*m_progressByList, t, sign);
}

QHash<QString, TodoProgress> TodoController::progressByListOf(const ChunkedTodos &todos) {
    QHash<QString, TodoProgress> progress;
    progress.reserve(64);
    for (const Todo &t : todos) addProgressShare(progress, t, 1);
    return progress;
}

void TodoController::presetProgressByList(QHash<QString, TodoProgress> progress) {
    if (m_todos.isEmpty()) m_progressByList = std::move(progress);
}

QList<Todo> TodoController::scheduledTodos() const {
    QList<Todo> out;
    for (const Todo &t : m_todos)
        if (!t.isDeleted() && t.status != TodoStatus::archived && t.plannedDate) out.append(t);
    sortInViewOrder(out);
    return out;
}

QStringList TodoController::categoryIds() const {
    QSet<QString> seen;
    QStringList out;
    for (const Todo &t : m_todos) {
        if (t.isDeleted()) continue;
        for (const QString &id : t.membershipCategoryIds())
            if (!seen.contains(id)) {
                seen.insert(id);
                out.append(id);
            }
    }
    // Sorted by the text of the id, so the result does not depend on the order of the rows.
    std::sort(out.begin(), out.end());
    return out;
}

int TodoController::countInCategory(const QString &listId) const {
    const QStringView target = QStringView(listId).trimmed();
    if (target.isEmpty()) return 0;
    int n = 0;
    for (const Todo &t : m_todos)
        if (!t.isDeleted() && belongsTo(t, target)) ++n;
    return n;
}

bool TodoController::isNewBadgeVisible(const Todo &todo) const {
    if (!todo.isWithinNewBadgeWindow(now())) return false;
    const auto dismissed = m_badgeDismissals.constFind(todo.id);
    return dismissed == m_badgeDismissals.cend() || *dismissed != todo.updatedAt.millisSinceEpoch();
}

RecentlyUpdatedGroups TodoController::recentlyUpdatedGroups(std::chrono::microseconds window) const {
    return RecentlyUpdatedGroups::group(m_todos, now(), window);
}

// ---- normalisation -----------------------------------------------------------------------------------

namespace {
// Trims and drops blank steps; none when a step is over `limit`, unless it is a step of `stored`
// left as it is (same id and text): a stored step keeps its length until it is edited.
std::optional<QList<TodoSubtask>> normalizedSteps(const QList<TodoSubtask> &subtasks, const QList<TodoSubtask> &stored,
                                                  qsizetype limit) {
    QList<TodoSubtask> out;
    out.reserve(subtasks.size());
    // A step counts as kept only when both id and trimmed text match a stored one, so pasting the
    // same long text under a new id is refused.
    const auto kept = [&](const TodoSubtask &s, const QString &title) {
        return std::any_of(stored.cbegin(), stored.cend(),
                           [&](const TodoSubtask &o) { return o.id == s.id && o.title.trimmed() == title; });
    };
    for (const TodoSubtask &s : subtasks) {
        const QString title = s.title.trimmed();
        // Blank steps are dropped before the length is looked at, so spaces alone cannot cause a
        // refusal.
        if (title.isEmpty()) continue;
        if (title.size() > limit && !kept(s, title)) return std::nullopt;
        out.append(TodoSubtask{s.id, title, s.completed});
    }
    return out;
}
}  // namespace

std::optional<QList<TodoSubtask>> TodoController::normalizeSubtasks(const QList<TodoSubtask> &subtasks) {
    // With no stored steps to compare, the limit binds each step. Success also clears the last
    // error, which callers must allow for.
    auto out = normalizedSteps(subtasks, {}, kSubtaskTitleMaxLength);
    if (!out) {
        setError(errorKey(AppErrorCode::todoSubtaskTitleTooLong));
        return std::nullopt;
    }
    clearError();
    return out;
}

std::optional<QString> TodoController::normalizeBackgroundColorId(const std::optional<QString> &id) {
    // The known colours are tried first and rewritten to their stored word; then a variant number
    // or hex text passes unchanged. Text that is none of these becomes no colour.
    const TodoBackgroundColorId named = TodoBackgroundColorId::fromStorage(id);
    if (named != TodoBackgroundColorId::none) return named.storedWord();
    if (!id) return std::nullopt;
    if (TodoBackgroundColorId::variantIndexOf(id)) return id;
    if (isHexColourText(*id)) return id;
    return std::nullopt;
}

// ---- edits -------------------------------------------------------------------------------------------

std::optional<Todo> TodoController::create(const TodoDraft &d) {
    const QString title = d.title.trimmed();
    const QString note = d.note.trimmed();
    // Runs before the checks below because it clears the error when the steps are good: called
    // after them, it would wipe a title error.
    const auto subtasks = normalizeSubtasks(d.subtasks);
    bool failed = true;
    if (title.isEmpty() || title.size() > kTitleMaxLength)
        setError(errorKey(AppErrorCode::todoTitleTooLong));
    else if (note.size() > kNoteMaxLength)
        setError(errorKey(AppErrorCode::todoNoteTooLong));
    else if (!subtasks)
        setError(errorKey(AppErrorCode::todoSubtaskTitleTooLong));
    else
        failed = false;
    if (failed) {
        // Nothing was stored, but changed() is what carries the new error key to its property
        // signal.
        emit changed();
        return std::nullopt;
    }

    const Instant at = now();
    Todo t;
    t.id = newTodoId(at);
    t.title = title;
    if (!note.isEmpty()) t.note = note;
    t.estimatedPomodoros = 1;
    t.status = TodoStatus::pending;
    applyMembership(t, d.categoryId, d.categoryIds);
    t.priority = d.priority;
    t.isTobbinTask = d.isTobbinTask;
    std::int64_t maxOrder = -1;
    for (const Todo &o : m_todos) maxOrder = std::max(maxOrder, o.sortOrder);
    t.sortOrder = m_todos.isEmpty() ? 0 : maxOrder + 1;
    t.createdAt = at;
    t.updatedAt = at;
    t.backgroundColorId = normalizeBackgroundColorId(d.backgroundColorId);
    t.plannedDate = d.plannedDate;
    t.reminderAt = d.reminderAt;
    t.showNewBadge = false;
    if (d.groupId) {
        const QString g = d.groupId->trimmed();
        // Blank and the default group are both stored as no group, so there is one way to say it.
        if (!g.isEmpty() && g != kDefaultGroupId) t.groupId = g;
    }
    t.subtasks = *subtasks;

    m_todos.append(t);
    indexAppended();
    countProgress(t, 1);
    listIndexAdd(t, m_todos.size() - 1);
    addDirty(t.id);
    clearError();
    emitInserted(t.id);
    return t;
}

bool TodoController::update(const Todo &todo, const TodoEdit &e) {
    const qsizetype i = indexOf(todo.id);
    if (i < 0) return false;
    const Todo &cur = m_todos.at(i);
    const QString title = e.title.trimmed();
    const QString note = e.note.trimmed();
    // Steps the edit leaves alone keep their block, shared with the copies that hold it.
    std::optional<TodoSubtaskList> subtasks = cur.subtasks;
    // Three outcomes share one optional: stored steps when the edit names none, the new steps, or
    // empty when a step is too long, which the checks below report.
    if (e.subtasks) {
        if (auto normalized = normalizedSteps(*e.subtasks, cur.subtasks.toList(), kSubtaskTitleMaxLength))
            subtasks = TodoSubtaskList(*normalized);
        else
            subtasks.reset();
    }
    // The limits bind new text: a title or note stored longer (synced, imported) is written back
    // as it is while the edit leaves it unchanged.
    const bool titleKept = title == cur.title.trimmed();
    const bool noteKept = note == cur.note.value_or(QString()).trimmed();

    bool failed = true;
    if (title.isEmpty() || (title.size() > kTitleMaxLength && !titleKept))
        setError(errorKey(AppErrorCode::todoTitleTooLong));
    else if (note.size() > kNoteMaxLength && !noteKept)
        setError(errorKey(AppErrorCode::todoNoteTooLong));
    else if (e.estimatedPomodoros && (*e.estimatedPomodoros < kMinPomodoros || *e.estimatedPomodoros > kMaxPomodoros))
        setError(errorKey(AppErrorCode::estimatedPomodorosOutOfRange));
    else if (!subtasks)
        setError(errorKey(AppErrorCode::todoSubtaskTitleTooLong));
    else
        failed = false;
    if (failed) {
        emit changed();
        return false;
    }

    const Instant at = stampFor(cur);
    // Drops the dismissal, so after an edit the badge depends on the time window alone, where a
    // toggle dismisses it.
    m_badgeDismissals.remove(cur.id);
    Todo t = cur;
    t.title = title;
    if (note.isEmpty())
        t.note.reset();
    else
        t.note = note;
    // Lists and colour are written at each edit, whatever the caller gives: no colour here means
    // clear it. The optional fields keep their stored value when absent.
    applyMembership(t, e.categoryId, e.categoryIds);
    if (e.priority) t.priority = *e.priority;
    if (e.isTobbinTask) t.isTobbinTask = *e.isTobbinTask;
    if (e.estimatedPomodoros) t.estimatedPomodoros = *e.estimatedPomodoros;
    t.subtasks = *subtasks;
    t.backgroundColorId = normalizeBackgroundColorId(e.backgroundColorId);
    if (e.plannedDate) t.plannedDate = e.plannedDate;
    // The clear flag is applied after the new value, so it wins when both are given. The reminder
    // below works the same way.
    if (e.clearPlannedDate) t.plannedDate.reset();
    if (e.reminderAt) t.reminderAt = e.reminderAt;
    if (e.clearReminderAt) t.reminderAt.reset();
    t.updatedAt = at;
    replaceAt(i, std::move(t));
    clearError();
    emitUpdated(todo.id);
    return true;
}

void TodoController::toggleCompleted(const Todo &todo) {
    const qsizetype i = indexOf(todo.id);
    if (i < 0) return;
    const Todo &cur = m_todos.at(i);
    const Instant stamp = stampFor(cur);
    // Any status but completed leads to completed. The way back leads to pending, not to the
    // status held before.
    const bool completing = cur.status != TodoStatus::completed;
    dismissBadge(cur.id, stamp);

    TodoChanges c{.status = completing ? TodoStatus::completed : TodoStatus::pending,
                  .updatedAt = stamp,
                  .clearArchivedAt = true};
    if (completing) {
        if (!cur.firstCompletedAt) c.firstCompletedAt = now();
        QList<TodoSubtask> subtasks = cur.subtasks.toList();
        // Completing ticks all steps. Reopening leaves them ticked, as which were open before is
        // not kept.
        for (TodoSubtask &s : subtasks) s.completed = true;
        c.subtasks = std::move(subtasks);
        // Only a task still queued has its execution closed by hand, along with its pause,
        // interrupt and steer marks. Other execution states stay as they are.
        if (cur.isTobbinTask &&
            tobbinExecutionStatusFromRaw(cur.tobbinExecutionStatus()) == TobbinExecutionStatus::queued) {
            c.tobbinExecutionStatus = tobbinExecutionStatusName(TobbinExecutionStatus::completed);
            c.tobbinExecutionSummary = kQueuedCompletedByHandSummary;
            c.tobbinPaused = false;
            c.clearTobbinInterrupt = true;
            c.clearTobbinSteer = true;
        }
    }
    // This and the copy are taken before replaceAt, since cur refers to the row that is about to
    // be replaced.
    const bool reportCompletion = completing && cur.isTobbinTask;
    Todo stored = cur.copyWith(c);
    replaceAt(i, stored);
    clearError();
    emitUpdated(stored.id);
    // Comes last, when the list and its signals are settled. It passes the local copy, so a
    // listener may change the list.
    if (reportCompletion) emit tobbinTaskCompleted(stored);
}

void TodoController::emitUpdated(const QString &id) {
    // The specific signal goes before changed() in all four helpers, so a listener of changed()
    // runs after the rows have been updated.
    emit todoUpdated(id);
    emit changed();
}

void TodoController::emitInserted(const QString &id) {
    emit todoInserted(id);
    emit changed();
}

void TodoController::emitRemoved(const QString &id) {
    emit todoRemoved(id);
    emit changed();
}

void TodoController::emitReset() {
    emit todosReset();
    emit changed();
}

bool TodoController::toggleSubtaskCompleted(const Todo &todo, const QString &subtaskId) {
    const qsizetype i = indexOf(todo.id);
    if (i < 0) return false;
    const Todo &cur = m_todos.at(i);
    QList<TodoSubtask> subtasks = cur.subtasks.toList();
    const auto it =
        std::find_if(subtasks.begin(), subtasks.end(), [&](const TodoSubtask &s) { return s.id == subtaskId; });
    // An unknown step changes nothing and sets no error; the false result is the only sign.
    if (it == subtasks.end()) return false;
    it->completed = !it->completed;
    const Instant at = stampFor(cur);
    dismissBadge(cur.id, at);
    replaceAt(i, cur.copyWith({.updatedAt = at, .subtasks = std::move(subtasks)}));
    clearError();
    emitUpdated(todo.id);
    return true;
}

bool TodoController::appendSubtasks(const Todo &todo, const QStringList &titles) {
    const qsizetype i = indexOf(todo.id);
    if (i < 0) return false;
    const Todo &cur = m_todos.at(i);
    // One time serves the whole batch and the position keeps the ids apart: at 1700 the new steps
    // are 1700_0 and 1700_1. A blank title uses up its number and is then dropped.
    const QString stamp = QString::number(now().microsSinceEpoch());
    const QList<TodoSubtask> stored = cur.subtasks.toList();
    QList<TodoSubtask> all = stored;
    for (qsizetype k = 0; k < titles.size(); ++k)
        all.append(TodoSubtask{stamp + u'_' + QString::number(k), titles.at(k), false});
    // The stored steps are passed as well, so an old long step does not block the append. One new
    // step over the limit refuses the whole batch.
    auto normalized = normalizedSteps(all, stored, kSubtaskTitleMaxLength);
    if (!normalized) {
        setError(errorKey(AppErrorCode::todoSubtaskTitleTooLong));
        emit changed();
        return false;
    }
    replaceAt(i, cur.copyWith({.updatedAt = stampFor(cur), .subtasks = std::move(*normalized)}));
    clearError();
    emitUpdated(todo.id);
    return true;
}

void TodoController::setCategoryId(const Todo &todo, const QString &listId) {
    const qsizetype i = indexOf(todo.id);
    if (i < 0) return;
    const Todo &cur = m_todos.at(i);
    QString target = listId.trimmed();
    if (target.isEmpty()) target = kDefaultCategoryId;
    if (cur.categoryId == target && cur.membershipCategoryIds().size() == 1) return;
    const Instant at = stampFor(cur);
    dismissBadge(cur.id, at);
    replaceAt(i, cur.copyWith({.categoryId = target, .categoryIds = QStringList(), .updatedAt = at}));
    emitUpdated(todo.id);
}

void TodoController::setTobbinTask(const Todo &todo, bool flag) {
    const qsizetype i = indexOf(todo.id);
    if (i < 0) return;
    const Instant at = stampFor(m_todos.at(i));
    dismissBadge(todo.id, at);
    replaceAt(i, m_todos.at(i).copyWith({.isTobbinTask = flag, .updatedAt = at}));
    emitUpdated(todo.id);
}

void TodoController::deleteTodo(const Todo &todo) {
    const qsizetype i = indexOf(todo.id);
    if (i < 0) return;
    const Instant at = stampFor(m_todos.at(i));
    dismissBadge(todo.id, at);
    // The row stays and only gains a deletion time. Views skip it, while its dirty id lets the
    // deletion reach the outbox.
    replaceAt(i, m_todos.at(i).copyWith({.updatedAt = at, .deletedAt = now()}));
    emitRemoved(todo.id);
}

namespace {
// The moved todo adopts the importance of the slot it lands in; -1 clears an importance colour.
void adoptSlotImportance(Todo &t, const std::optional<int> &slot) {
    if (!slot || *slot == TodoController::importanceOf(t.backgroundColorId)) return;
    t.backgroundColorId = TodoController::backgroundColorIdForImportance(*slot);
}

using SortOrders = QHash<qsizetype, std::int64_t>;

// The sortOrder values that must change for a list to read in `keys`' order (view order keys,
// the moved todo's importance as it will be) once the todo at `moved` was put at its place: only
// the moved todo's, where its neighbours of the same importance leave a free value between them;
// else it and the fewest of its neighbours on one side, each one step further. A drag across a
// list of a thousand todos changes one, not a thousand. None when the rest of the list does not
// read in order by itself.
std::optional<SortOrders> sortOrdersForMove(const std::vector<ViewKey> &keys, qsizetype moved) {
    const qsizetype n = static_cast<qsizetype>(keys.size());
    // Tests whether row i reads correctly after row i - 1; both ends of the list count as fitting.
    const auto fits = [&](qsizetype i) { return i <= 0 || i >= n || ViewKey::precedes(keys[i - 1], keys[i]); };
    for (qsizetype i = 1; i < n; ++i)
        if (i != moved && i != moved + 1 && !fits(i)) return std::nullopt;
    // An empty answer means the place is right already, unlike none, which asks for renumbering.
    if (fits(moved) && fits(moved + 1)) return SortOrders{};
    const int level = keys[moved].importance;
    if ((moved > 0 && keys[moved - 1].importance < level) || (moved + 1 < n && keys[moved + 1].importance > level))
        return std::nullopt;
    // Only a neighbour of the same importance limits the number; towards others the importance
    // already gives the order.
    const bool boundBefore = moved > 0 && keys[moved - 1].importance == level;
    const bool boundAfter = moved + 1 < n && keys[moved + 1].importance == level;
    if (!boundAfter) return SortOrders{{moved, keys[moved - 1].sortOrder + 1}};
    if (!boundBefore) return SortOrders{{moved, keys[moved + 1].sortOrder - 1}};
    const std::int64_t low = keys[moved - 1].sortOrder;
    const std::int64_t high = keys[moved + 1].sortOrder;
    // Takes the middle, which leaves room on both sides for later moves: between 4 and 10 it is 7.
    // Between 4 and 5 nothing is free.
    if (high - low >= 2) return SortOrders{{moved, low + (high - low) / 2}};
    // No free value between them: the later todos move up one by one until one is clear of the
    // last, or the earlier ones down; whichever moves fewer.
    SortOrders up{{moved, low + 1}};
    for (qsizetype j = moved + 1; j < n && keys[j].importance == level && keys[j].sortOrder <= up[j - 1]; ++j)
        up.insert(j, up[j - 1] + 1);
    SortOrders down{{moved, high - 1}};
    for (qsizetype j = moved - 1; j >= 0 && keys[j].importance == level && keys[j].sortOrder >= down[j + 1]; --j)
        down.insert(j, down[j + 1] - 1);
    // Here the two downward changes win, and the list reads 1, 3, 4, 5, 6, 9. A tie goes upwards.
    return up.size() <= down.size() ? up : down;
}

// A todo's time after a change of its place alone: its own time a millisecond on, not the time of
// the drag. The newer copy still wins on the server and on other devices, which compare times to
// the millisecond, while the todo reads neither as new nor as recently edited.
Instant placeChangeStamp(const Instant &updatedAt) { return updatedAt.addMicros(1000); }
}  // namespace

void TodoController::reorder(const QList<Todo> &shown, qsizetype from, qsizetype to) {
    const qsizetype n = shown.size();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    QList<Todo> order = shown;
    const Todo moved = order.takeAt(from);
    const std::optional<int> slot = importanceForInsertIndex(order, to);
    order.insert(to, moved);
    moveTodos(order, to, slot, std::nullopt);
}

void TodoController::reorderIntoGroup(const Todo &todo, const QList<Todo> &groupTodos, const QString &groupId) {
    const auto it =
        std::find_if(groupTodos.cbegin(), groupTodos.cend(), [&](const Todo &t) { return t.id == todo.id; });
    if (it == groupTodos.cend()) return;
    const qsizetype dropAt = it - groupTodos.cbegin();
    std::optional<QString> targetGroup = groupId.trimmed();
    if (targetGroup->isEmpty() || *targetGroup == kDefaultGroupId) targetGroup.reset();
    QList<Todo> others = groupTodos;
    others.removeAt(dropAt);
    const std::optional<int> slot = importanceForInsertIndex(others, std::min(dropAt, others.size()));
    moveTodos(groupTodos, dropAt, slot, targetGroup);
}

void TodoController::moveTodos(const QList<Todo> &order, qsizetype moved, const std::optional<int> &slot,
                               const std::optional<std::optional<QString>> &group) {
    // The stored copies by their place in `order`, the moved one as it lands.
    QList<qsizetype> stored;
    stored.reserve(order.size());
    std::vector<ViewKey> keys;
    keys.reserve(order.size());
    std::optional<Todo> landed;
    qsizetype movedAt = -1;
    for (qsizetype pos = 0; pos < order.size(); ++pos) {
        const qsizetype i = indexOf(order.at(pos).id);
        if (i < 0) continue;  // gone meanwhile
        if (pos == moved) {
            landed = m_todos.at(i);
            adoptSlotImportance(*landed, slot);
            if (group) landed->groupId = *group;
            movedAt = stored.size();
        }
        keys.push_back(ViewKey::of(pos == moved ? *landed : m_todos.at(i), i));
        stored.append(i);
    }
    if (!landed) return;
    SortOrders changes;
    if (const std::optional<SortOrders> found = sortOrdersForMove(keys, movedAt)) {
        changes = *found;
    } else {
        // A list that did not read in order by itself is numbered through.
        for (qsizetype pos = 0; pos < stored.size(); ++pos)
            if (keys[pos].sortOrder != pos) changes.insert(pos, pos);
    }
    const Todo &before = m_todos.at(stored.at(movedAt));
    // A new colour or group must be stored even if the order can stay; the entry then repeats the
    // present sortOrder, or keeps the new one found above.
    if (landed->backgroundColorId != before.backgroundColorId || landed->groupId != before.groupId)
        changes.insert(movedAt, changes.value(movedAt, landed->sortOrder));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const qsizetype i = stored.at(it.key());
        // replaceAt does not shift rows, so the row numbers collected above stay valid through the
        // loop.
        Todo t = it.key() == movedAt ? *landed : m_todos.at(i);
        t.sortOrder = it.value();
        t.updatedAt = placeChangeStamp(t.updatedAt);
        replaceAt(i, std::move(t));
    }
    // The moved todo's new badge is dismissed, whether or not its record changed.
    dismissBadge(landed->id, m_todos.at(stored.at(movedAt)).updatedAt);
    if (changes.isEmpty())
        emitUpdated(landed->id);
    else
        emitReset();
}

void TodoController::clearGroupId(const QString &groupId) {
    const QString target = groupId.trimmed();
    // The default group is stored as no group, so there is nothing to clear for it.
    if (target.isEmpty() || target == kDefaultGroupId) return;
    const Instant at = now();
    bool any = false;
    for (qsizetype i = 0; i < m_todos.size(); ++i) {
        const Todo &t = m_todos.at(i);
        if (t.groupId != target) continue;
        replaceAt(i, t.copyWith({.updatedAt = changeStamp(at, t.updatedAt), .clearGroupId = true}));
        any = true;
    }
    if (any) emitReset();
}

bool TodoController::migrateCategoryReferences(const QList<TodoCategory> &lists) {
    QHash<QString, QString> idByName;
    QSet<QString> listIds;
    for (const TodoCategory &c : lists) {
        // When two lists share a name, the later one in `lists` gets its references.
        idByName.insert(c.name, c.id);
        listIds.insert(c.id);
    }
    // An id that exists is left alone even if another list bears the same text as its name.
    auto needsRepair = [&](QStringView id) {
        const QString s = id.toString();
        return !listIds.contains(s) && idByName.contains(s);
    };
    bool any = false;
    for (qsizetype i = 0; i < m_todos.size(); ++i) {
        const Todo &cur = m_todos.at(i);
        bool candidate = needsRepair(primaryListOf(cur));
        for (qsizetype k = 0; !candidate && k < cur.categoryIds.size(); ++k)
            candidate = needsRepair(QStringView(cur.categoryIds.at(k)).trimmed());
        if (!candidate) continue;
        QStringList ids = cur.membershipCategoryIds();
        for (QString &id : ids)
            if (!listIds.contains(id) && idByName.contains(id)) id = idByName.value(id);
        Todo t = cur;
        applyMembership(t, ids.first(), ids.mid(1));
        replaceAt(i, std::move(t));
        any = true;
    }
    if (any) emitReset();
    return any;
}

void TodoController::clearNewBadge(const Todo &todo) {
    const qsizetype i = indexOf(todo.id);
    if (i < 0) return;
    const std::int64_t ms = m_todos.at(i).updatedAt.millisSinceEpoch();
    const auto it = m_badgeDismissals.constFind(todo.id);
    if (it != m_badgeDismissals.cend() && *it == ms) return;
    m_badgeDismissals.insert(todo.id, ms);
    emitUpdated(todo.id);
}

// ---- completions under way ---------------------------------------------------------------------------

void TodoController::holdCompletion(const QString &id, QObject *holder) { m_heldCompletions.insert(id, holder); }

// Releases only the holder's own entry: if another holder has taken the id since, its hold stays.
void TodoController::releaseCompletion(const QString &id, QObject *holder) {
    if (const auto it = m_heldCompletions.constFind(id); it != m_heldCompletions.cend() && *it == holder)
        m_heldCompletions.erase(it);
}

void TodoController::applyHeldCompletions() {
    // The map is emptied first, because toggling emits signals, and a holder releasing its entry
    // then must not alter the map being walked.
    const auto held = std::exchange(m_heldCompletions, {});
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const qsizetype i = indexOf(it.key());
        if (!it.value() || i < 0) continue;
        const Todo &t = m_todos.at(i);
        if (!t.isDeleted() && t.status != TodoStatus::completed) toggleCompleted(it.key());
    }
}

// ---- cold archive ------------------------------------------------------------------------------------

namespace {
Todo archivedCopy(const Todo &t, const Instant &at) {
    Todo a = t.copyWith(
        {.status = TodoStatus::archived, .updatedAt = changeStamp(at, t.updatedAt), .clearReminderAt = true});
    if (!a.archivedAt) a.archivedAt = at;
    return a;
}
}  // namespace

std::optional<Todo> TodoController::archiveAt(qsizetype index, const Instant &at) {
    const Todo &cur = m_todos.at(index);
    Todo archived = archivedCopy(cur, at);
    dismissBadge(cur.id, archived.updatedAt);
    // Must come before the removal, since cur refers to the row and is gone afterwards.
    countProgress(cur, -1);
    m_todos.removeAt(index);
    invalidateIndex();
    m_rowsByList.reset();  // the rows after it moved up
    removeDirty(archived.id);
    addPendingDelete(archived.id);
    m_coldArchiveQueue.append(archived);
    return archived;
}

std::optional<Todo> TodoController::archive(const Todo &todo, std::optional<Instant> at, bool notify) {
    const qsizetype i = indexOf(todo.id);
    if (i < 0 || !ColdArchivePolicy::canManualColdArchive(m_todos.at(i))) return std::nullopt;
    auto archived = archiveAt(i, at.value_or(now()));
    clearError();
    // With notify off no signal is sent at all, so the caller has to announce the change.
    if (notify) emitRemoved(todo.id);
    return archived;
}

QList<Todo> TodoController::coldArchiveDue(bool autoArchiveEnabled, qsizetype alreadyArchived) {
    const qsizetype capacity = std::clamp<qsizetype>(kColdArchiveCapacity - alreadyArchived, 0, kColdArchiveCapacity);
    if (capacity == 0) return {};
    const Instant at = now();
    // One pass that keeps the rest in order: removing thousands one by one would be quadratic.
    QList<Todo> kept;
    QList<Todo> archived;
    kept.reserve(m_todos.size());
    for (const Todo &t : std::as_const(m_todos)) {
        const bool due = !t.isDeleted() && (t.status == TodoStatus::archived ||
                                            (autoArchiveEnabled && ColdArchivePolicy::shouldAutoColdArchive(t, at)));
        if (!due || archived.size() >= capacity) {
            kept.append(t);
            continue;
        }
        Todo a = archivedCopy(t, at);
        dismissBadge(t.id, a.updatedAt);
        removeDirty(a.id);
        addPendingDelete(a.id);
        m_coldArchiveQueue.append(a);
        archived.append(std::move(a));
    }
    // Leaves before the list is swapped, so a call that finds nothing due keeps the indexes and
    // sends no signal.
    if (archived.isEmpty()) return {};
    m_todos = std::move(kept);
    invalidateIndex();
    // Too many rows may have left to take back one by one, so tally and list rows are built again
    // when next asked for.
    m_progressByList.reset();
    m_rowsByList.reset();
    clearError();
    emitReset();
    return archived;
}

Todo TodoController::restoreFromColdArchive(const Todo &todo) {
    const Instant at = now();
    Todo t = todo.copyWith({.status = todo.firstCompletedAt ? TodoStatus::completed : TodoStatus::pending,
                            .updatedAt = changeStamp(at, todo.updatedAt),
                            .clearArchivedAt = true,
                            .clearDeletedAt = true,
                            .clearReminderAt = true});
    const QString oldId = todo.id;
    t.id = newTodoId(at);
    dismissBadge(t.id, t.updatedAt);
    const qsizetype i = indexOf(oldId);
    if (i >= 0) {
        // A stale copy under the retired id leaves the list; its server record must go too.
        replaceAt(i, t);
        // replaceAt has marked the new id dirty and dropped the id table. The old id would
        // otherwise be saved although no row has it.
        removeDirty(oldId);
        addPendingDelete(oldId);
    } else {
        // The same steps as in create(): first the row, then table, tally and list rows, then the
        // dirty mark.
        m_todos.append(t);
        indexAppended();
        countProgress(t, 1);
        listIndexAdd(t, m_todos.size() - 1);
        addDirty(t.id);
    }
    clearError();
    // A stale copy replaced under a new id is a removal and an insertion: one re-read says both.
    if (i >= 0)
        emitReset();
    else
        emitInserted(t.id);
    return t;
}

void TodoController::restore(const ChunkedTodos &todos, std::optional<QHash<QString, TodoProgress>> progress) {
    m_todos = todos;
    invalidateIndex();
    m_progressByList = std::move(progress);
    m_rowsByList.reset();
    m_dirty.clear();
    m_dirtyOrder.clear();
    m_pendingDeletes.clear();
    m_pendingDeleteOrder.clear();
    m_coldArchiveQueue.clear();
    emitReset();
}

// ---- ids for the outbox ------------------------------------------------------------------------------

void TodoController::markDirty(const QStringList &ids) {
    for (const QString &id : ids) addDirty(id);
}

QStringList TodoController::takeDirtyIds() {
    // List and set are emptied together, so an id edited after the take is marked anew. The
    // explicit clear leaves the moved list in a known state.
    QStringList out = std::move(m_dirtyOrder);
    m_dirtyOrder.clear();
    m_dirty.clear();
    return out;
}

TodoController::OutboxTake TodoController::takeDirtyIdsForOutbox() { return {takeDirtyIds(), m_queueing}; }

TodoController::OutboxTake::OutboxTake(QStringList ids, std::shared_ptr<QHash<QString, int>> queueing)
    : m_ids(std::move(ids)), m_queueing(std::move(queueing)) {
    // Counted, not just noted, because two takes can hold the same id at once; it leaves the map
    // when the last of them ends.
    for (const QString &id : m_ids) ++(*m_queueing)[id];
}

TodoController::OutboxTake::~OutboxTake() {
    // The map is shared, so a take can outlive the controller.
    if (!m_queueing) return;  // moved from
    for (const QString &id : m_ids) {
        const auto it = m_queueing->find(id);
        if (it != m_queueing->end() && --*it <= 0) m_queueing->erase(it);
    }
}

// Hands over and empties the queue in one step, as does the archive queue below, so a second call
// returns only what came in between.
QStringList TodoController::takePendingRemoteDeleteIds() {
    QStringList out = std::move(m_pendingDeleteOrder);
    m_pendingDeleteOrder.clear();
    m_pendingDeletes.clear();
    return out;
}

QList<Todo> TodoController::takeColdArchiveQueue() {
    QList<Todo> out = std::move(m_coldArchiveQueue);
    m_coldArchiveQueue.clear();
    return out;
}

// ---- by id ---------------------------------------------------------------------------------------------

namespace {
template <typename Result, typename Operation>
Result onStored(const TodoController &controller, const QString &id, Operation operation) {
    const std::optional<Todo> todo = controller.todoById(id);
    if (!todo) return Result();
    return operation(*todo);
}
}  // namespace

void TodoController::toggleCompleted(const QString &id) {
    onStored<void>(*this, id, [this](const Todo &t) { toggleCompleted(t); });
}
bool TodoController::toggleSubtaskCompleted(const QString &id, const QString &subtaskId) {
    return onStored<bool>(*this, id, [&](const Todo &t) { return toggleSubtaskCompleted(t, subtaskId); });
}
bool TodoController::appendSubtasks(const QString &id, const QStringList &titles) {
    return onStored<bool>(*this, id, [&](const Todo &t) { return appendSubtasks(t, titles); });
}
void TodoController::setCategoryId(const QString &id, const QString &listId) {
    onStored<void>(*this, id, [&](const Todo &t) { setCategoryId(t, listId); });
}
void TodoController::setTobbinTask(const QString &id, bool flag) {
    onStored<void>(*this, id, [&](const Todo &t) { setTobbinTask(t, flag); });
}
void TodoController::deleteTodo(const QString &id) {
    onStored<void>(*this, id, [this](const Todo &t) { deleteTodo(t); });
}
void TodoController::clearNewBadge(const QString &id) {
    onStored<void>(*this, id, [this](const Todo &t) { clearNewBadge(t); });
}
void TodoController::reorder(const QStringList &shownIds, int from, int to) {
    QList<Todo> shown;
    shown.reserve(shownIds.size());
    for (const QString &id : shownIds)
        if (const std::optional<Todo> t = todoById(id)) shown.append(*t);
    // A stale id would shift every later index: refuse rather than move the wrong todo.
    if (shown.size() != shownIds.size()) return;
    reorder(shown, from, to);
}
// From here on the Tobbin operations follow the same pattern: false stands for an unknown id as
// well as for a refusal by the operation itself.
bool TodoController::stopTobbinQueue(const QString &id) {
    return onStored<bool>(*this, id, [this](const Todo &t) { return stopTobbinQueue(t); });
}
bool TodoController::requeueTobbinTodo(const QString &id, bool resumeInSession) {
    return onStored<bool>(*this, id, [&](const Todo &t) { return requeueTobbinTodo(t, resumeInSession); });
}
bool TodoController::setTobbinPaused(const QString &id) {
    return onStored<bool>(*this, id, [this](const Todo &t) { return setTobbinPaused(t); });
}
bool TodoController::setTobbinQueueOrder(const QString &id) {
    return onStored<bool>(*this, id, [this](const Todo &t) { return setTobbinQueueOrder(t); });
}
bool TodoController::requestTobbinInterrupt(const QString &id) {
    return onStored<bool>(*this, id, [this](const Todo &t) { return requestTobbinInterrupt(t); });
}
bool TodoController::requestTobbinSteer(const QString &id, const QString &note) {
    return onStored<bool>(*this, id, [&](const Todo &t) { return requestTobbinSteer(t, note); });
}
bool TodoController::releaseTobbinWorkerAssignment(const QString &id) {
    return onStored<bool>(*this, id, [this](const Todo &t) { return releaseTobbinWorkerAssignment(t); });
}
