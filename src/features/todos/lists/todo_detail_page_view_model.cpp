#include "features/todos/lists/todo_detail_page_view_model.h"

#include "core/todo_list_icons.h"
#include "domain/todo/recently_updated_list_title.h"
#include "features/todos/lists/todo_card_rules.h"
#include "domain/todo/todo_list_target.h"
#include "l10n/app_localizations.h"
#include "l10n/stored_texts.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"

TodoDetailPageViewModel::TodoDetailPageViewModel(QObject *parent) : QObject(parent) {
    connect(&m_rows, &TodoDetailListModel::todosChanged, this, [this] {
        emit todosChanged();
        emit pageChanged();
    });
    connect(&m_rows, &TodoDetailListModel::workersChanged, this, &TodoDetailPageViewModel::workersChanged);
    connect(&m_rows, &TodoDetailListModel::settingsChanged, this, [this] {
        // The new controller's settings are followed before the change is announced, so the page
        // already listens to it when others react.
        followSettings();
        emit settingsChanged();
        emit pageChanged();
    });
    connect(&m_rows, &TodoDetailListModel::listsChanged, this, [this] {
        // The title, icon and lock come from the categories and the pin from the pinned id, so
        // both signals lead to pageChanged.
        m_listsFollower.follow(m_rows.lists(),
                               {&ListsController::categoriesChanged, &ListsController::pinnedListIdChanged}, this,
                               [this] { emit pageChanged(); });
        emit listsChanged();
        emit pageChanged();
    });
    // The kind, category id, group support and list choice notify through targetChanged; the title
    // line notifies through pageChanged, so a new target needs both.
    connect(&m_rows, &TodoDetailListModel::targetChanged, this, [this] {
        emit targetChanged();
        emit pageChanged();
    });
    connect(&m_rows, &TodoDetailListModel::searchChanged, this, &TodoDetailPageViewModel::searchChanged);
    // The title and the worker name are built from localized texts, so a language switch must have
    // them read again.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TodoDetailPageViewModel::pageChanged);
}

const AppLocalizations &TodoDetailPageViewModel::texts() const { return LocalizationState::instance()->current(); }

void TodoDetailPageViewModel::followSettings() {
    // These are the settings that page properties are built from: the window goes into the title
    // of the recently updated page, the others into expandSubtasks and tobbinName. A property that
    // starts to read another setting needs its signal here.
    m_settingsFollower.follow(m_rows.settings(),
                              {&SettingsController::recentlyUpdatedWindowMinutesChanged,
                               &SettingsController::expandTodoSubtasksChanged, &SettingsController::tobbinNameChanged},
                              this, [this] { emit pageChanged(); });
}

void TodoDetailPageViewModel::setFallbackTitle(const QString &title) {
    // Setting the same title again emits nothing, which keeps bindings from running for no change.
    if (title == m_fallbackTitle) return;
    m_fallbackTitle = title;
    emit fallbackTitleChanged();
    emit pageChanged();
}

// ---- title line ----------------------------------------------------------------------------------

QString TodoDetailPageViewModel::tobbinName() const {
    return settings() ? tobbinNameOf(texts(), *settings()) : texts().tobbinDefaultName();
}

QString TodoDetailPageViewModel::title() const {
    // While no settings controller is set, the window counts as 120 minutes.
    const int window = settings() ? settings()->recentlyUpdatedWindowMinutes() : 120;
    const ListKind pageKind = kind();
    // The order decides which title wins. The recently updated title comes first because it
    // depends on the window, then the name of an existing user list.
    if (pageKind == ListKinds::RecentlyUpdated) return recentlyUpdatedListTitle(texts(), window);
    if (const std::optional<TodoCategory> list = m_rows.currentList()) return list->name;
    // A non-empty fallback goes before the target's own title, even on a built-in page such as
    // Today. Without a resolved kind it is returned even when empty, since there is no target to
    // name.
    if (!m_fallbackTitle.isEmpty() || pageKind == ListKinds::None) return m_fallbackTitle;
    const std::optional<TodoListTarget> target = TodoListTarget::fromStorage(m_rows.target());
    return target
               ? target->title(texts(), lists() ? lists()->categories() : QList<TodoCategory>(), tobbinName(), window)
               : QString();
}

QString TodoDetailPageViewModel::titleIcon() const {
    switch (kind()) {
    case ListKinds::Tobbin: return QStringLiteral("auto_awesome");
    case ListKinds::Today: return QStringLiteral("today");
    case ListKinds::Important: return QStringLiteral("priority_high");
    case ListKinds::RecentlyUpdated: return QStringLiteral("history");
    case ListKinds::Orphan: return QStringLiteral("folder_off");
    case ListKinds::None:
    // These two kinds have no fixed icon and go on to the list's own; without a list the lookup
    // gets no id.
    case ListKinds::Category: break;
    }
    const std::optional<TodoCategory> list = m_rows.currentList();
    return TodoListIcons::dataFor(list ? std::optional<QString>(list->iconId) : std::nullopt).materialName;
}

bool TodoDetailPageViewModel::locked() const {
    const std::optional<TodoCategory> list = m_rows.currentList();
    return list && list->isPrivate();
}

bool TodoDetailPageViewModel::pinned() const {
    const std::optional<TodoCategory> list = m_rows.currentList();
    // A private list shows no pin even when it is the pinned one, so the lock and the pin never
    // appear together.
    return list && !list->isPrivate() && lists() && lists()->pinnedListId() == list->id;
}

QString TodoDetailPageViewModel::newTodoListId() const {
    if (supportsGroups()) return categoryId();
    if (lists() && !lists()->categories().isEmpty()) return lists()->categories().first().id;
    if (todos()) {
        const QStringList used = todos()->categoryIds();
        if (!used.isEmpty()) return used.first();
    }
    return kDefaultCategoryId;
}

// ---- groups --------------------------------------------------------------------------------------

QStringList TodoDetailPageViewModel::groupMenuEntries(const QString &groupId) const {
    const QList<TodoListGroup> all = m_rows.groups();
    const QList<TodoListGroup> active = TodoListGroupListX::activeGroups(all);
    const std::optional<TodoListGroup> group = TodoListGroupListX::groupById(all, groupId);
    if (!group || !supportsGroups()) return {};
    // The place among the active groups decides the moves and stays -1 for a group that is not
    // active, which then gets neither. Of three active groups the first gets only moveDown, the
    // middle one both and the last only moveUp; a single group gets none.
    qsizetype at = -1;
    for (qsizetype i = 0; i < active.size(); ++i)
        if (active.at(i).id == groupId) at = i;
    const bool completed = group->isCompleted();
    QStringList out;
    if (!completed) out << QStringLiteral("createTodo") << QStringLiteral("-");
    out << QStringLiteral("sortByImportance") << QStringLiteral("sortByUpdatedAt") << QStringLiteral("-")
        << QStringLiteral("rename");
    if (!completed && at >= 1) out << QStringLiteral("moveUp");
    if (!completed && at >= 0 && at < active.size() - 1) out << QStringLiteral("moveDown");
    if (group->isCustom()) out << QStringLiteral("-") << QStringLiteral("delete");
    return out;
}

QString TodoDetailPageViewModel::groupName(const QString &groupId) const {
    const std::optional<TodoListGroup> group = TodoListGroupListX::groupById(m_rows.groups(), groupId);
    // The stored name is turned into display text in the current language; an unknown group gives
    // an empty name.
    return group ? l10n::storedTextForDisplay(texts(), group->name) : QString();
}

QString TodoDetailPageViewModel::groupSortMode(const QString &groupId) const {
    const std::optional<TodoListGroup> group = TodoListGroupListX::groupById(m_rows.groups(), groupId);
    return group ? todoGroupSortModeName(group->sortMode) : QString();
}

QString TodoDetailPageViewModel::groupDeleteMessage(const QString &groupId) const {
    qsizetype n = 0;
    if (todos())
        for (const Todo &todo : todos()->todos())
            if (!todo.isDeleted() && todo.groupId == groupId) ++n;
    const QString name = groupName(groupId);
    if (n == 0) return texts().text(QStringLiteral("groupDeleteEmpty"), {{QStringLiteral("name"), name}});
    return texts().text(QStringLiteral("groupDeleteWithTodos"),
                        {{QStringLiteral("name"), name}, {QStringLiteral("n"), QString::number(n)}});
}

void TodoDetailPageViewModel::toggleGroupCollapsed(const QString &groupId) {
    const std::optional<TodoListGroup> group = TodoListGroupListX::groupById(m_rows.groups(), groupId);
    // The new state is the opposite of the stored one, so a group that is not found cannot be
    // toggled.
    if (lists() && supportsGroups() && group) lists()->setTodoGroupCollapsed(categoryId(), groupId, !group->collapsed);
}

void TodoDetailPageViewModel::setGroupSortMode(const QString &groupId, const QString &mode) {
    if (!lists() || !supportsGroups()) return;
    // Only "updatedAt" selects that mode; every other text, an unknown one included, means
    // importance.
    lists()->setTodoGroupSortMode(categoryId(), groupId,
                                  mode == u"updatedAt" ? TodoGroupSortMode::updatedAt : TodoGroupSortMode::importance);
}

void TodoDetailPageViewModel::moveGroup(const QString &groupId, bool up) {
    if (lists() && supportsGroups()) lists()->moveTodoGroup(categoryId(), groupId, up);
}

QString TodoDetailPageViewModel::listsError(const QString &fallback) const {
    // The error key is optional and is read only after this check; without a key the caller's
    // fallback is the answer.
    if (!lists() || !lists()->lastErrorKey()) return fallback;
    return localizedAppError(texts(), *lists()->lastErrorKey());
}

QString TodoDetailPageViewModel::createGroup(const QString &name) {
    if (!lists() || !supportsGroups()) return {};
    // The controller's answer decides the result, and the error key is read only after a refusal.
    return lists()->addTodoGroup(categoryId(), name) ? QString() : listsError();
}

QString TodoDetailPageViewModel::renameGroup(const QString &groupId, const QString &name) {
    if (!lists() || !supportsGroups()) return {};
    return lists()->renameTodoGroup(categoryId(), groupId, name) ? QString() : listsError();
}

QString TodoDetailPageViewModel::deleteGroup(const QString &groupId) {
    const std::optional<TodoListGroup> group = TodoListGroupListX::groupById(m_rows.groups(), groupId);
    if (!lists() || !supportsGroups() || (group && !group->isCustom())) return {};
    // The todos leave the group first, so they stay in the default group even when the list is gone.
    if (todos()) todos()->clearGroupId(groupId);
    return lists()->deleteTodoGroup(categoryId(), groupId) ? QString() : listsError();
}

QString TodoDetailPageViewModel::normalizedGroupName(const QString &text) {
    return TodoListGroup::normalizeName(text).value_or(QString());
}
