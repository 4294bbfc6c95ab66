/*
 * Builds the entries of a list page's more menu from the page's target string, the lists store and
 * the settings, and carries out the actions that need no page of their own. Nothing is cached:
 * entries() rebuilds the rows through entryList() at each read, so the work lies in emitting
 * entriesChanged whenever an input moves. The target decides which entries appear, through
 * supportsGroups() and pinTarget(). The controllers are held by QPointer and may be null, so the
 * methods test them before use.
 */
#include "features/todos/lists/todo_list_menu_model.h"

#include "features/todos/lists/todo_list_printing.h"
#include "features/todos/lists/todo_search_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"

namespace {
using l10n::texts;
}  // namespace

// Chains targetChanged into entriesChanged, which is why setTarget() and setCanOpenEditor() emit
// only targetChanged. The locale is followed as well, since the labels are translated when the
// entries are built.
TodoListMenuModel::TodoListMenuModel(QObject *parent) : QObject(parent) {
    connect(this, &TodoListMenuModel::targetChanged, this, &TodoListMenuModel::entriesChanged);
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TodoListMenuModel::entriesChanged);
}

// Stops following the old controller before taking the new one. The new pointer is stored before
// the signals go out, so whoever reads the entries in answer sees the new settings.
void TodoListMenuModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    m_settingsFollower.follow(
        settings,
        {&SettingsController::expandTodoSubtasksChanged, &SettingsController::pinnedListWidgetGuideSeenChanged,
         &SettingsController::tobbinNameChanged, &SettingsController::languageChanged},
        this, &TodoListMenuModel::entriesChanged);
    emit settingsChanged();
    emit entriesChanged();
}

void TodoListMenuModel::setTodos(TodoController *todos) {
    if (todos == m_todos) return;
    m_todos = todos;
    emit todosChanged();
}

void TodoListMenuModel::setTarget(const QString &target) {
    if (target == m_target) return;
    m_target = target;
    emit targetChanged();
}

void TodoListMenuModel::setCanOpenEditor(bool can) {
    if (can == m_canOpenEditor) return;
    m_canOpenEditor = can;
    emit targetChanged();
}

// The three smart targets are answered before the store is looked at, so "today" gives
// "smart_list:today" even with no lists set. A target such as "orphan", or "cat:" without an id,
// gives none.
std::optional<QString> TodoListMenuModel::pinTarget() const {
    if (m_target == u"tobbin" || m_target == u"today" || m_target == u"important")
        return QStringLiteral("smart_list:") + m_target;
    if (!supportsGroups() || !m_listStore) return std::nullopt;
    const auto list = TodoCategoryListX::categoryById(m_listStore->categories(), listId());
    if (!list || list->isPrivate()) return std::nullopt;
    return list->id;
}

// The target is tested first so that a page which cannot be pinned does not count as pinned when
// the store has no pin either.
bool TodoListMenuModel::pinned() const {
    const auto target = pinTarget();
    return target && m_listStore && m_listStore->pinnedListId() == target;
}

// The button opens the menu whether or not the list is pinned: the page shows the pin by the title.
QString TodoListMenuModel::buttonToolTip() const {
    return texts().text(QStringLiteral("homeMore"));
}

QList<TodoListMenuModel::Entry> TodoListMenuModel::entryList() const {
    const AppLocalizations &t = texts();
    const bool isPinned = pinned();
    // Stricter than supportsGroups(), which only needs an id after "cat:": the list must also be
    // found in the store. Creating a group is offered on the first condition, editing on the
    // second.
    const bool listExists =
        supportsGroups() && m_listStore && TodoCategoryListX::categoryById(m_listStore->categories(), listId());
    // Entries must be appended in section order, as nothing sorts them later. For "today" the
    // sections run 1, 1, 2, 3, 3, 3: search, refresh, expand subtasks, share, print, pin.
    QList<Entry> out{
        {1, QStringLiteral("search"), QStringLiteral("list-search"), QStringLiteral("search"),
         t.text(QStringLiteral("listMenuSearch"))},
        {1, QStringLiteral("refresh"), QStringLiteral("list-refresh"), QStringLiteral("sync"),
         t.text(QStringLiteral("listMenuRefresh"))},
    };
    if (supportsGroups())
        out.append({2, QStringLiteral("createGroup"), QStringLiteral("list-create-group"),
                    QStringLiteral("create_new_folder"), t.text(QStringLiteral("listMenuCreateGroup"))});
    out.append({2, QStringLiteral("expandSubtasks"), QStringLiteral("list-expand-subtasks"),
                QStringLiteral("account_tree"), t.text(QStringLiteral("listMenuExpandSubtasks")),
                m_settings && m_settings->expandTodoSubtasks()});
    out.append({3, QStringLiteral("share"), QStringLiteral("list-share"), QStringLiteral("share"),
                t.text(QStringLiteral("listMenuShare"))});
    out.append({3, QStringLiteral("print"), QStringLiteral("list-print"), QStringLiteral("print"),
                t.text(QStringLiteral("listMenuPrint"))});
    // A private list has no pin target, so it gets no pin entry, yet it can still get the edit
    // entry below.
    if (pinTarget())
        out.append({3, QStringLiteral("pin"), QStringLiteral("list-pin"), QStringLiteral("push_pin"),
                    t.text(isPinned ? QStringLiteral("listMenuUnpin") : QStringLiteral("listMenuPin")), isPinned});
    if (m_canOpenEditor && listExists)
        out.append({4, QStringLiteral("edit"), QStringLiteral("list-edit"), QStringLiteral("edit"),
                    t.text(QStringLiteral("listMenuEdit"))});
    if (m_target == u"tobbin")
        out.append(
            {4, QStringLiteral("tobbinSettings"), QStringLiteral("list-tobbin-settings"), QStringLiteral("settings"),
             t.text(QStringLiteral("homeTobbinSettingsTooltip"),
                    {{QStringLiteral("name"), m_settings ? tobbinNameOf(t, *m_settings) : t.tobbinDefaultName()}})});
    return out;
}

// Turns each entry into a map for QML; these key strings are what the view reads, so renaming one
// means changing the view too.
QVariantList TodoListMenuModel::entries() const {
    QVariantList out;
    for (const Entry &e : entryList())
        out.append(QVariantMap{{QStringLiteral("section"), e.section},
                               {QStringLiteral("action"), e.action},
                               {QStringLiteral("key"), e.key},
                               {QStringLiteral("icon"), e.icon},
                               {QStringLiteral("label"), e.label},
                               {QStringLiteral("checked"), e.checked}});
    return out;
}

void TodoListMenuModel::toggleExpandSubtasks() {
    if (m_settings) m_settings->setExpandTodoSubtasks(!m_settings->expandTodoSubtasks());
}

// False covers several outcomes: nothing to pin, just unpinned, the store refused the pin, or the
// guide was already seen. Without settings the guide counts as not seen, so a successful pin
// returns true.
bool TodoListMenuModel::togglePin() {
    const auto target = pinTarget();
    if (!target || !m_listStore) return false;
    if (pinned()) {
        m_listStore->setPinnedListId(std::nullopt);
        return false;
    }
    return m_listStore->setPinnedListId(target) && !(m_settings && m_settings->pinnedListWidgetGuideSeen());
}

void TodoListMenuModel::markPinGuideSeen() {
    if (m_settings) m_settings->markPinnedListWidgetGuideSeen();
}

// Empty also comes back when the page has no groups, no store is set, or the store refuses without
// leaving an error key.
QString TodoListMenuModel::createGroup(const QString &name) {
    if (!supportsGroups() || !m_listStore) return {};
    if (m_listStore->addTodoGroup(listId(), name)) return {};
    const auto key = m_listStore->lastErrorKey();
    return key ? localizedAppError(texts(), *key, *key) : QString();
}

QStringList TodoListMenuModel::pageTodoIds(bool withCompleted) const {
    // Stops before a filter is built when there is no target or a list target lacks its id, so
    // neither yields any ids.
    if (!m_todos || m_target.isEmpty() || m_target == u"cat:") return {};
    const TodoViewFilter filter =
        TodoSearch::pageFilter(m_target, m_listStore ? m_listStore->categories() : QList<TodoCategory>());
    QList<Todo> shown = m_todos->activeTodos(filter);
    if (withCompleted) shown += m_todos->completedInList(filter);
    QStringList out;
    for (const Todo &todo : shown) out.append(todo.id);
    return out;
}

void TodoListMenuModel::printOpen(const QString &title, const QStringList &openTodoIds) {
    if (!m_todos) return;
    QList<Todo> open;
    for (const QString &id : openTodoIds)
        if (const auto todo = m_todos->todoById(id)) open.append(*todo);
    // Stays unset on smart lists, which print without group headings. A user list always sets it,
    // falling back to the default groups when the list is not in the store.
    std::optional<QList<TodoListGroup>> groups;
    if (supportsGroups()) {
        const auto list =
            m_listStore ? TodoCategoryListX::categoryById(m_listStore->categories(), listId()) : std::nullopt;
        groups = list ? list->effectiveGroups() : TodoListGroup::ensureDefaults({});
    }
    // Printing can finish after this model is gone, so the callback holds a guarded pointer rather
    // than a bare this.
    printOpenTodos(this, groups, title, open, [self = QPointer(this)](const QString &text) {
        if (self) emit self->message(text);
    });
}

QString TodoListMenuModel::syncingText() const { return texts().text(QStringLiteral("listSyncing")); }
QString TodoListMenuModel::syncDoneText() const { return texts().text(QStringLiteral("listSyncDone")); }
QString TodoListMenuModel::syncFailedText(const QString &failure) const {
    return texts().text(QStringLiteral("listSyncFailed"), {{QStringLiteral("error"), failure}});
}

// Stores the new controller before any signal, since pinned() and entryList() read it as soon as
// entriesChanged arrives. The follower then repeats entriesChanged for changes to the categories,
// the last error and the pin.
void TodoListMenuModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listStore = lists;
    m_listsFollower.follow<ListsController>(lists,
                                            {&ListsController::categoriesChanged, &ListsController::lastErrorKeyChanged,
                                             &ListsController::pinnedListIdChanged},
                                            this, [this] { emit entriesChanged(); });
    emit entriesChanged();
    emit listsChanged();
}
