#include "application/state/lists_controller.h"

#include "domain/todo/todo_categories_document.h"
#include "core/app_constants.h"
#include "core/json/json_reader.h"
#include "core/todo_colors.h"
#include "core/todo_list_icons.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "core/app_error.h"
#include "domain/todo/todo.h"
#include "l10n/app_localizations.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QSet>

namespace {

// Lengths are counted in UTF-16 units of the trimmed text, so a character outside the basic plane,
// such as many emoji, counts as two.
constexpr qsizetype kCategoryNameMaxLength = 20;
constexpr qsizetype kCategoryNoteMaxLength = 500;
constexpr qsizetype kSignedInListLimit = 100;

QString errorKey(AppErrorCode code) { return appErrorCodeName(code); }

QString suffixedUntilFree(const QString &base, const QSet<QString> &taken) {
    if (!taken.contains(base)) return base;
    // Counting starts at 2 because the bare id stands for the first holder: with "a" and "a_2"
    // taken, "a" becomes "a_3".
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('_') + QString::number(n);
        if (!taken.contains(candidate)) return candidate;
    }
}

// Deleting a list removes every list with its id, so two lists must never share one. The first
// list holding an id keeps it; a later holder gets the id with "_2", "_3", ... (the same on every
// device, so synced copies agree). With `fillBlank`, a blank id becomes "legacy_" and the name,
// suffixed the same way when that is taken.
QList<TodoCategory> withUniqueIds(const QList<TodoCategory> &lists, bool fillBlank) {
    // Two passes are needed: every id that is kept must be known before a new one is made. For the
    // ids a, a, a_2 the first pass takes a and a_2, so the second list becomes a_3 and the third
    // keeps its own. In a single pass the second would grab a_2 and push the third off its id.
    QSet<QString> taken;
    QList<bool> needsId(lists.size(), false);
    for (qsizetype i = 0; i < lists.size(); ++i) {
        const QString &id = lists[i].id;
        if (id.trimmed().isEmpty()) {
            // Blank ids are not added to the taken ones. Without fillBlank they stay blank,
            // however many lists have one.
            needsId[i] = fillBlank;
        } else if (taken.contains(id)) {
            needsId[i] = true;
        } else {
            taken.insert(id);
        }
    }
    QList<TodoCategory> out = lists;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!needsId[i]) continue;
        const QString base = out[i].id.trimmed().isEmpty() ? TodoCategory::legacyIdForName(out[i].name) : out[i].id;
        const QString id = suffixedUntilFree(base, taken);
        taken.insert(id);
        out[i] = out[i].copyWith({.id = id});
    }
    return out;
}

QSet<QString> idSet(const QList<TodoCategory> &lists) {
    QSet<QString> ids;
    for (const auto &c : lists) ids.insert(c.id);
    return ids;
}

}  // namespace

const QString ListsController::Keys::pinnedListId = QStringLiteral("settings.pinnedListId");
const QString ListsController::Keys::todoCategories = QStringLiteral("settings.todoCategories");

ListsController::ListsController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_clock(clock ? std::move(clock) : Clock::system()) {
    // Without a store the controller works in memory only; the persist methods check for it too.
    if (!m_store) return;
    try {
        // The pin is read before the lists, so it survives when reading the lists throws. It is
        // not checked against the lists here.
        const auto pinned = m_store->getString(Keys::pinnedListId);
        if (pinned && !pinned->trimmed().isEmpty()) m_pinnedListId = pinned->trimmed();
        m_categories = loadStoredCategories(*m_store);
    } catch (...) {
        // What could not be read starts empty.
    }
}

ListsController::~ListsController() = default;

void ListsController::setLastErrorKey(std::optional<QString> key) {
    if (m_lastErrorKey == key) return;
    m_lastErrorKey = std::move(key);
    emit lastErrorKeyChanged();
}

// ---- loading ---------------------------------------------------------------------------------------------

QList<TodoCategory> ListsController::loadStoredCategories(PreferenceStore &store) {
    if (!store.containsKey(Keys::todoCategories)) return {};
    const auto text = store.getString(Keys::todoCategories);
    // A blank value means no lists and is not treated as damage, whereas a key whose value gives
    // no string at all is.
    if (text && text->trimmed().isEmpty()) return {};
    QList<TodoCategory> lists;
    bool damaged = !text;
    if (text) {
        try {
            const auto doc = JsonDocument::parse(text->toUtf8());
            if (!doc->root().isArray()) {
                damaged = true;
            } else {
                const JsonArray array = doc->root().toArray();
                lists = readTodoCategoryListLenient(array);
                // The lenient reader can return fewer lists than the array has entries; any
                // shortfall means that something was not read.
                damaged = lists.size() != array.size();
            }
        } catch (const FormatError &) {
            damaged = true;
        }
    }
    // What cannot be read would be gone with the next save of the lists: keep it aside first.
    if (damaged) keepUnreadableValueAside(store, Keys::todoCategories, m_clock->nowUtc());
    // Duplicate ids are settled in memory only, and blank ones wait for ensureCategoryIds(), so
    // loading does not rewrite the stored lists.
    return withUniqueIds(lists, false);
}

// ---- writing ----------------------------------------------------------------------------------------------

void ListsController::persistCategories(bool queueSync) {
    // The value is handed to the store before the signals go out, so a listener does not run ahead
    // of the save. Callers pass queueSync as false for changes that came from a sync, which keeps
    // them from being announced as local edits.
    if (m_store) m_store->setString(Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList(m_categories)));
    emit categoriesChanged();
    if (queueSync) emit categoriesEdited();
}

void ListsController::persistPinnedListId(bool queueSync) {
    if (m_store) {
        if (m_pinnedListId) {
            m_store->setString(Keys::pinnedListId, *m_pinnedListId);
        } else {
            m_store->remove(Keys::pinnedListId);
        }
    }
    emit pinnedListIdChanged();
    // A changed pin is announced with the same signal as edited lists.
    if (queueSync) emit categoriesEdited();
}

int ListsController::indexOfCategory(const QString &id) const {
    for (qsizetype i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

bool ListsController::isPinnableId(const QString &id) const { return AppConstants::isPinnedSmartListId(id); }

bool ListsController::categoriesEqual(const QList<TodoCategory> &a, const QList<TodoCategory> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const TodoCategory &x = a[i];
        const TodoCategory &y = b[i];
        if (x.id != y.id || x.name != y.name || x.note != y.note || x.iconId != y.iconId ||
            x.backgroundColorId != y.backgroundColorId || x.passwordHash != y.passwordHash ||
            x.isCollapsed != y.isCollapsed || !TodoCategoriesDocument::groupsEqual(x.groups, y.groups)) {
            return false;
        }
    }
    return true;
}

// Brings lists from outside into the form that local edits produce: trimmed texts, a known icon,
// the built-in groups and a unique id that is not blank. Lists without a name are dropped, so the
// result can be empty even when the input is not. The length limits of saveCategory() are not
// applied.
QList<TodoCategory> ListsController::normalizeIncomingCategories(const QList<TodoCategory> &lists) const {
    QList<TodoCategory> out;
    for (const TodoCategory &list : lists) {
        if (list.name.trimmed().isEmpty()) continue;
        TodoCategory c = list;
        c.name = list.name.trimmed();
        c.note = list.note.trimmed();
        if (!TodoListIcons::isKnown(c.iconId)) c.iconId = TodoListIcons::kDefaultId;
        c.groups = TodoListGroup::ensureDefaults(list.groups);
        out.append(c);
    }
    return withUniqueIds(out, true);
}

// ---- editing lists -------------------------------------------------------------------------------------------

bool ListsController::saveCategory(const QString &iconId, const QString &name, const QString &note,
                                   const CategorySaveOptions &options) {
    const QString trimmedName = name.trimmed();
    const QString trimmedNote = note.trimmed();
    const QString icon = TodoListIcons::normalize(iconId);
    const QString colour = TodoBackgroundColorId::fromStorage(options.backgroundColorId).storedWord();

    // Names must match exactly, case included, to clash. The list being edited is left out, so it
    // can be saved under the name it already has.
    const bool nameTaken = std::any_of(m_categories.cbegin(), m_categories.cend(), [&](const TodoCategory &c) {
        return c.name == trimmedName && !(options.previousId && c.id == *options.previousId);
    });
    if (trimmedName.isEmpty() || trimmedName.size() > kCategoryNameMaxLength ||
        trimmedNote.size() > kCategoryNoteMaxLength || nameTaken) {
        setLastErrorKey(errorKey(AppErrorCode::categoryNameInvalid));
        emit changed();
        return false;
    }

    if (!options.previousId) {
        if (refusesNewList()) return false;
        const QSet<QString> taken = idSet(m_categories);
        // The id comes from the name the list is created with, and a rename keeps it. If "Work"
        // was renamed to "Job", a new "Work" finds its id taken and gets one made from the clock
        // instead.
        QString id = TodoCategory::legacyIdForName(trimmedName);
        if (taken.contains(id)) {
            id = TodoCategory::generateId(*m_clock);
            // Two lists made within one clock tick would share the time id: count on from it.
            bool numeric = false;
            std::int64_t n = id.toLongLong(&numeric);
            while (taken.contains(id)) id = numeric ? QString::number(++n) : id + QLatin1Char('_');
        }
        TodoCategory list;
        list.id = id;
        list.name = trimmedName;
        list.note = trimmedNote;
        list.iconId = icon;
        list.backgroundColorId = colour;
        list.passwordHash = options.passwordHash;
        list.isCollapsed = false;
        list.groups = TodoListGroup::ensureDefaults({});
        m_categories.append(list);
    } else if (const int index = indexOfCategory(*options.previousId); index >= 0) {
        m_categories[index] = m_categories[index].copyWith({
            .name = trimmedName,
            .note = trimmedNote,
            .iconId = icon,
            .backgroundColorId = colour,
            .passwordHash = options.passwordHash,
            .clearPasswordHash = options.clearPasswordHash,
        });
    }
    commitListEdit();
    return true;
}

// The last steps shared by edits that add or change a list. The pin is checked after the lists are
// in place, because an edit can make the pinned list private. That check may emit changed()
// itself, so listeners can hear it twice for one edit.
void ListsController::commitListEdit() {
    persistCategories(true);
    ensurePinnedListStillValid(true);
    setLastErrorKey(std::nullopt);
    emit changed();
}

// True when one more list would pass the limit for a signed-in user; the error key and changed()
// are already dealt with, so callers only return. With 99 lists the hundredth is allowed, with 100
// the next is refused. A missing query, or one that throws, counts as signed out, and then no
// limit applies.
bool ListsController::refusesNewList() {
    bool signedIn = false;
    if (m_isSignedInQuery) {
        try {
            signedIn = m_isSignedInQuery();
        } catch (...) {
        }
    }
    if (!signedIn || m_categories.size() < kSignedInListLimit) return false;
    setLastErrorKey(errorKey(AppErrorCode::syncQuotaListExceeded));
    emit changed();
    return true;
}

// Looks for the default id first, then for a list with the given name, and creates one only when
// both fail. The returned id can therefore differ from kDefaultCategoryId, and callers must use
// what they get. No value means that the list limit refused it.
std::optional<QString> ListsController::ensureDefaultList(const QString &name) {
    if (indexOfCategory(kDefaultCategoryId) >= 0) return kDefaultCategoryId;
    const QString trimmedName = name.trimmed();
    for (const TodoCategory &list : m_categories)
        if (list.name == trimmedName) return list.id;
    if (refusesNewList()) return std::nullopt;
    TodoCategory list;
    list.id = kDefaultCategoryId;
    list.name = trimmedName;
    list.iconId = TodoListIcons::kDefaultId;
    list.backgroundColorId = TodoBackgroundColorId::fromStorage(std::nullopt).storedWord();
    list.groups = TodoListGroup::ensureDefaults({});
    m_categories.append(list);
    commitListEdit();
    return kDefaultCategoryId;
}

bool ListsController::deleteCategory(const QString &id) {
    m_categories.removeIf([&](const TodoCategory &c) { return c.id == id; });
    const bool unpinned = m_pinnedListId == id;
    // Cleared before anything is saved, so listeners to the first signals already see the list
    // unpinned.
    if (unpinned) m_pinnedListId.reset();
    persistCategories(true);
    // False because persistCategories(true) has just emitted categoriesEdited(); one deletion
    // announces one edit.
    if (unpinned) persistPinnedListId(false);
    setLastErrorKey(std::nullopt);
    emit changed();
    return true;
}

// Also moves the list. Collapsing sends it to the very end: A, B, C with C collapsed becomes B, C,
// A when A is collapsed. Expanding puts it after the last open list: B, C, A then becomes B, C, A
// again when C opens, now with just A collapsed. Asking for the state it already has returns true
// without a save.
bool ListsController::setCategoryCollapsed(const QString &id, bool collapsed) {
    const int index = indexOfCategory(id);
    if (index < 0) return false;
    if (m_categories[index].isCollapsed == collapsed) return true;
    const TodoCategory changedList = m_categories[index].copyWith({.isCollapsed = collapsed});
    QList<TodoCategory> others = m_categories;
    others.removeAt(index);
    QList<TodoCategory> next;
    if (collapsed) {
        next = others;
        next.append(changedList);
    } else {
        for (const auto &c : others) {
            if (!c.isCollapsed) next.append(c);
        }
        next.append(changedList);
        for (const auto &c : others) {
            if (c.isCollapsed) next.append(c);
        }
    }
    m_categories = next;
    persistCategories(true);
    setLastErrorKey(std::nullopt);
    emit changed();
    return true;
}

// Both positions count only lists that have a name and are not collapsed, not places in
// m_categories. The target is the gap to drop into, from 0 to n, so n means after the last one.
bool ListsController::reorderCategories(int from, int to) {
    QList<TodoCategory> movable;
    QList<TodoCategory> collapsedNamed;
    QList<TodoCategory> unnamed;
    for (const auto &c : m_categories) {
        if (c.name.trimmed().isEmpty()) {
            unnamed.append(c);
        } else if (c.isCollapsed) {
            collapsedNamed.append(c);
        } else {
            movable.append(c);
        }
    }
    const int n = static_cast<int>(movable.size());
    if (from < 0 || from >= n || to < 0 || to > n) return false;
    // Taking the list out shifts the later gaps down by one. With A, B, C, moving 0 to gap 3
    // becomes index 2 and gives B, C, A; moving 0 to gap 1 becomes index 0, which is no move.
    if (from < to) --to;
    if (to == from) return true;
    movable.move(from, to);
    // Collapsed lists, then unnamed ones, are put behind the movable ones, each in their earlier
    // order.
    m_categories = movable + collapsedNamed + unnamed;
    persistCategories(true);
    setLastErrorKey(std::nullopt);
    emit changed();
    return true;
}

// Fills the blank ids that loading leaves alone. The result is saved without categoriesEdited() or
// changed(); only categoriesChanged() tells of it.
void ListsController::ensureCategoryIds() {
    const QList<TodoCategory> fixed = withUniqueIds(m_categories, true);
    if (fixed == m_categories) return;
    m_categories = fixed;
    persistCategories(false);
}

// ---- whole sets of lists ----------------------------------------------------------------------------------------

void ListsController::applyImportedCategories(const QList<TodoCategory> &lists, bool queueSync) {
    // An empty set does not wipe the lists, and neither does one in which no list has a name.
    if (lists.isEmpty()) return;
    const QList<TodoCategory> normalized = normalizeIncomingCategories(lists);
    if (normalized.isEmpty()) return;
    m_categories = normalized;
    persistCategories(queueSync);
    emit changed();
}

void ListsController::applySyncedCategories(const QList<TodoCategory> &lists) {
    if (lists.isEmpty()) return;
    const QList<TodoCategory> normalized = normalizeIncomingCategories(lists);
    // Compared after normalizing, so a sync that differs only in what normalizing evens out causes
    // no save and no signals.
    if (normalized.isEmpty() || categoriesEqual(normalized, m_categories)) return;
    m_categories = normalized;
    persistCategories(false);
    // The incoming set may lack the pinned list or have it private. False here too, so that
    // dropping the pin is not announced as a local edit.
    ensurePinnedListStillValid(false);
    emit changed();
}

// Unlike an import or a sync, an empty set is accepted and clears the lists, so those of the
// previous account do not stay behind. Only duplicate ids are changed; names, icons and blank ids
// are taken as they come.
void ListsController::replaceCategoriesForAccountSwitch(const QList<TodoCategory> &lists) {
    const QList<TodoCategory> incoming = withUniqueIds(lists, false);
    if (categoriesEqual(incoming, m_categories)) return;
    m_categories = incoming;
    persistCategories(false);
    emit changed();
}

// ---- pinned list ----------------------------------------------------------------------------------------------

bool ListsController::setPinnedListId(const std::optional<QString> &id) {
    std::optional<QString> target;
    if (id && !id->trimmed().isEmpty()) target = id->trimmed();
    if (target == m_pinnedListId) return true;
    // Smart lists can be pinned without being in m_categories. Any other id must belong to a list
    // that exists and is not private, else the current pin stays and false is returned without an
    // error key.
    if (target && !isPinnableId(*target)) {
        const int index = indexOfCategory(*target);
        if (index < 0 || m_categories[index].isPrivate()) return false;
    }
    m_pinnedListId = target;
    persistPinnedListId(true);
    emit changed();
    return true;
}

void ListsController::applySyncedPinnedListId(const std::optional<QString> &id, bool carried) {
    // Tells a sync that says nothing about the pin, which leaves it alone, from one that carries
    // an empty pin, which clears it.
    if (!carried) return;
    std::optional<QString> target;
    if (id && !id->trimmed().isEmpty()) target = id->trimmed();
    if (target == m_pinnedListId) return;
    if (target && !isPinnableId(*target)) {
        const int index = indexOfCategory(*target);
        // An unusable target clears the pin instead of keeping the old one, as setPinnedListId()
        // would. Lists that arrive in the same sync must therefore be applied first, or a pin on a
        // new list is lost.
        if (index < 0 || m_categories[index].isPrivate()) target.reset();
    }
    m_pinnedListId = target;
    persistPinnedListId(false);
    emit changed();
}

void ListsController::ensurePinnedListStillValid(bool queueSync) {
    if (!m_pinnedListId || isPinnableId(*m_pinnedListId)) return;
    const int index = indexOfCategory(*m_pinnedListId);
    if (index >= 0 && !m_categories[index].isPrivate()) return;
    m_pinnedListId.reset();
    persistPinnedListId(queueSync);
    emit changed();
}

// ---- groups ---------------------------------------------------------------------------------------------------------

void ListsController::storeGroups(int listIndex, const QList<TodoListGroup> &groups) {
    // Needs a valid index. The groups pass through ensureDefaults() on every save; changed() and
    // the error key are left to the caller.
    m_categories[listIndex] = m_categories[listIndex].copyWith({.groups = TodoListGroup::ensureDefaults(groups)});
    persistCategories(true);
}

std::optional<QString> ListsController::addTodoGroup(const QString &listId, const QString &name) {
    auto fail = [&](AppErrorCode code) -> std::optional<QString> {
        setLastErrorKey(errorKey(code));
        emit changed();
        return std::nullopt;
    };
    const auto normalized = TodoListGroup::normalizeName(name);
    if (!normalized) return fail(AppErrorCode::groupNameEmptyOrTooLong);
    const int index = indexOfCategory(listId);
    if (index < 0) return fail(AppErrorCode::categoryNotFound);
    const QList<TodoListGroup> groups = m_categories[index].effectiveGroups();
    for (const auto &g : groups) {
        // The completed group is among those compared, so its name cannot be reused either.
        if (g.name == *normalized) return fail(AppErrorCode::groupNameDuplicate);
    }
    const QList<TodoListGroup> active = TodoListGroupListX::activeGroups(groups);

    TodoListGroup group;
    group.id = TodoListGroup::generateId(*m_clock);
    // Two groups made within one clock tick would share the time id; ids must stay unique.
    for (int n = 2; TodoListGroupListX::groupById(groups, group.id); ++n) {
        group.id = TodoListGroup::generateId(*m_clock) + QLatin1Char('_') + QString::number(n);
    }
    group.name = *normalized;
    // With three active groups numbered 0 to 2 the new one gets 3 and comes last.
    group.sortOrder = active.size();
    group.collapsed = false;
    group.sortMode = TodoGroupSortMode::importance;

    QList<TodoListGroup> next = active;
    next.append(group);
    // The active groups leave out the completed one, so it has to be added back, behind the new
    // group.
    next.append(TodoListGroupListX::completedGroup(groups));
    storeGroups(index, next);
    setLastErrorKey(std::nullopt);
    emit changed();
    return group.id;
}

bool ListsController::renameTodoGroup(const QString &listId, const QString &groupId, const QString &name) {
    auto fail = [&](AppErrorCode code) {
        setLastErrorKey(errorKey(code));
        emit changed();
        return false;
    };
    const auto normalized = TodoListGroup::normalizeName(name);
    if (!normalized) return fail(AppErrorCode::groupNameEmptyOrTooLong);
    const int index = indexOfCategory(listId);
    if (index < 0) return fail(AppErrorCode::categoryNotFound);
    QList<TodoListGroup> groups = m_categories[index].effectiveGroups();
    qsizetype position = -1;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].id == groupId) position = i;
    }
    if (position < 0) return fail(AppErrorCode::groupNotFound);
    for (const auto &g : groups) {
        // The group itself is skipped, so saving its present name is no duplicate.
        if (g.id != groupId && g.name == *normalized) return fail(AppErrorCode::groupNameDuplicate);
    }
    groups[position] = groups[position].copyWith(*normalized);
    storeGroups(index, groups);
    setLastErrorKey(std::nullopt);
    emit changed();
    return true;
}

bool ListsController::deleteTodoGroup(const QString &listId, const QString &groupId) {
    if (groupId == TodoListGroup::kDefaultId || groupId == TodoListGroup::kCompletedId) {
        setLastErrorKey(errorKey(AppErrorCode::builtInGroupNotDeletable));
        emit changed();
        return false;
    }
    const int index = indexOfCategory(listId);
    if (index < 0) return false;
    QList<TodoListGroup> groups = m_categories[index].effectiveGroups();
    if (groups.removeIf([&](const TodoListGroup &g) { return g.id == groupId; }) == 0) return false;
    storeGroups(index, groups);
    setLastErrorKey(std::nullopt);
    emit changed();
    return true;
}

bool ListsController::moveTodoGroup(const QString &listId, const QString &groupId, bool up) {
    const int index = indexOfCategory(listId);
    if (index < 0) return false;
    const QList<TodoListGroup> groups = m_categories[index].effectiveGroups();
    // Positions are counted among the active groups, so the completed one can neither move nor be
    // passed. Moving the first up or the last down returns false.
    QList<TodoListGroup> active = TodoListGroupListX::activeGroups(groups);
    qsizetype position = -1;
    for (qsizetype i = 0; i < active.size(); ++i) {
        if (active[i].id == groupId) position = i;
    }
    if (position < 0) return false;
    const qsizetype target = up ? position - 1 : position + 1;
    if (target < 0 || target >= active.size()) return false;
    active.move(position, target);
    // Every group is renumbered by its new place: moving C up in A, B, C gives A 0, C 1, B 2.
    // Swapping the list order alone would leave the old sortOrder values in force.
    for (qsizetype i = 0; i < active.size(); ++i) active[i] = active[i].copyWith(std::nullopt, i);
    active.append(TodoListGroupListX::completedGroup(groups));
    storeGroups(index, active);
    emit changed();
    return true;
}

bool ListsController::setTodoGroupCollapsed(const QString &listId, const QString &groupId, bool collapsed) {
    const int index = indexOfCategory(listId);
    if (index < 0) return false;
    QList<TodoListGroup> groups = m_categories[index].effectiveGroups();
    for (auto &g : groups) {
        if (g.id != groupId) continue;
        // Already in that state counts as success, without a save or a signal.
        if (g.collapsed == collapsed) return true;
        // g refers into the local copy of the groups; m_categories changes only when storeGroups()
        // writes that copy back.
        g = g.copyWith(std::nullopt, std::nullopt, collapsed);
        storeGroups(index, groups);
        emit changed();
        return true;
    }
    return false;
}

bool ListsController::setTodoGroupSortMode(const QString &listId, const QString &groupId, TodoGroupSortMode mode) {
    const int index = indexOfCategory(listId);
    if (index < 0) return false;
    QList<TodoListGroup> groups = m_categories[index].effectiveGroups();
    for (auto &g : groups) {
        if (g.id != groupId) continue;
        if (g.sortMode == mode) return true;
        g = g.copyWith(std::nullopt, std::nullopt, std::nullopt, mode);
        storeGroups(index, groups);
        emit changed();
        return true;
    }
    return false;
}

// ---- library ----------------------------------------------------------------------------------------------------------

namespace TodoCategoryListX {

std::optional<TodoCategory> categoryById(const QList<TodoCategory> &lists, const QString &id) {
    for (const auto &c : lists) {
        if (c.id == id) return c;
    }
    return std::nullopt;
}

QString displayNameForId(const QList<TodoCategory> &lists, const QString &id, const AppLocalizations &texts) {
    for (const auto &c : lists) {
        if (c.id == id) return c.name;
    }
    return missingListName(id, texts);
}

// The default list can be named before it exists, so its id gets its own text; other unknown ids
// share one general name.
QString missingListName(const QString &id, const AppLocalizations &texts) {
    return texts.text(id == kDefaultCategoryId ? QStringLiteral("defaultListName") : QStringLiteral("homeOtherList"));
}

QStringList ids(const QList<TodoCategory> &lists) {
    QStringList out;
    QSet<QString> seen;
    for (const auto &c : lists) {
        if (!seen.contains(c.id)) {
            seen.insert(c.id);
            out.append(c.id);
        }
    }
    return out;
}

}  // namespace TodoCategoryListX

QString hashCategoryPassword(const QString &passcode) {
    // The digest is taken over the UTF-8 bytes and written as 64 lower-case hex digits. Another
    // encoding or format would give the same passcode a different stored value.
    return QString::fromLatin1(QCryptographicHash::hash(passcode.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Replaces placeholder ids by the ids of real lists, creating those still needed, and keeps the
// order of the ids. An id that is not pending, or that no offered list has, passes through
// unchanged. When a list is refused it throws, and lists already created for earlier ids remain.
QStringList ListsController::ensurePendingLists(const QStringList &ids, const QList<TodoCategory> &offered) {
    const auto byName = [this](const QString &name, bool last) -> std::optional<QString> {
        std::optional<QString> found;
        for (const TodoCategory &list : m_categories) {
            if (list.name != name) continue;
            found = list.id;
            if (!last) break;
        }
        return found;
    };
    QStringList out;
    for (const QString &id : ids) {
        const TodoCategory *pending = nullptr;
        if (TodoCategory::isPendingId(id)) {
            for (const TodoCategory &list : offered)
                if (list.id == id) pending = &list;
        }
        if (!pending) {
            out.append(id);
            continue;
        }
        // Also catches a list made earlier in this loop, so two placeholders with one name end in
        // the same list.
        if (auto existing = byName(pending->name, false)) {
            out.append(*existing);
            continue;
        }
        if (!saveCategory(pending->iconId, pending->name, QString())) {
            // saveCategory() reports only false; the reason, a bad name or the list limit, is read
            // back from the error key it set.
            const auto code = appErrorCodeFromName(m_lastErrorKey.value_or(QString()));
            throw AppError(code.value_or(AppErrorCode::categoryNameInvalid));
        }
        // saveCategory may store the name trimmed.
        const auto created = byName(pending->name, true);
        if (!created) throw AppError(AppErrorCode::categoryNameInvalid);
        out.append(*created);
    }
    return out;
}

// Works on a copy and saves nothing: names without a list get a placeholder whose id is the
// pending prefix and the name, for ensurePendingLists() to settle later. Placeholders join the
// search at once, so "Work" and " Work " add one list, while its id appears twice in the result,
// once for each name.
ProposedTodoCategories mergeProposedTodoCategories(const QList<TodoCategory> &lists, const QString &iconId,
                                                   const QStringList &names) {
    ProposedTodoCategories result{lists, {}};
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty()) continue;
        std::optional<QString> id;
        for (const auto &c : result.categories) {
            if (c.name == name) {
                id = c.id;
                break;
            }
        }
        if (!id) {
            TodoCategory placeholder;
            placeholder.id = TodoCategory::kPendingIdPrefix + name;
            placeholder.name = name;
            placeholder.note = QString();
            placeholder.iconId = iconId;
            result.categories.append(placeholder);
            id = placeholder.id;
        }
        result.ids.append(*id);
    }
    return result;
}
