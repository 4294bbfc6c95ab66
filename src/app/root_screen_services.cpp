#include "app/root_screen_services.h"

#include "app/quillmere_app_state.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_error.h"
#include "domain/todo/todo_library.h"
#include "l10n/app_localizations.h"

#include <QtCore/QSet>

namespace {

const QString kSmartTobbin = QStringLiteral("smart_list:tobbin");
const QString kSmartToday = QStringLiteral("smart_list:today");
const QString kSmartImportant = QStringLiteral("smart_list:important");

}  // namespace

RootScreenServices::RootScreenServices(QuillmereAppState &root) : m_root(root) {}

RootScreenServices::~RootScreenServices() = default;

// ---- adding from the library and templates -----------------------------------------------------------------------

ProposedTodoCategories RootScreenServices::proposeListsForLibraryItem(const QList<TodoCategory> &lists,
                                                                      const TodoLibraryProfession &profession,
                                                                      const TodoLibraryItem &item) {
    return mergeProposedTodoCategories(lists, profession.iconId, item.tagsIn(profession.name));
}

QString RootScreenServices::ensureCategoryByName(const QString &name, const QString &iconId) {
    ListsController *listStore = m_root.listsController();
    for (const TodoCategory &list : listStore->categories())
        if (list.name == name) return list.id;
    if (!listStore->saveCategory(iconId, name, QString())) {
        const auto code = appErrorCodeFromName(listStore->lastErrorKey().value_or(QString()));
        throw AppError(code.value_or(AppErrorCode::categoryNameInvalid));
    }
    const QList<TodoCategory> &lists = listStore->categories();
    for (auto it = lists.crbegin(); it != lists.crend(); ++it)
        if (it->name == name) return it->id;
    // saveCategory may store the name trimmed.
    throw AppError(AppErrorCode::categoryNameInvalid);
}

QStringList RootScreenServices::ensureSelectedCategoryIds(const QStringList &ids, const QList<TodoCategory> &offered) {
    QStringList out;
    for (const QString &id : ids) {
        const TodoCategory *pending = nullptr;
        if (TodoCategory::isPendingId(id)) {
            for (const TodoCategory &list : offered)
                if (list.id == id) pending = &list;
        }
        out.append(pending ? ensureCategoryByName(pending->name, pending->iconId) : id);
    }
    return out;
}

QString RootScreenServices::addedToText(const AppLocalizations &texts, const Todo &todo,
                                        const QList<TodoCategory> &lists, const QString &fallback) {
    QString names;
    for (const QString &id : todo.membershipCategoryIds()) {
        for (const TodoCategory &list : lists) {
            if (list.id == id) {
                names += QStringLiteral("「") + list.name + QStringLiteral("」");
                break;
            }
        }
    }
    if (names.isEmpty()) names = fallback;
    return texts.pick(QStringLiteral("已加入") + names, QStringLiteral("Added to ") + names);
}

// ---- pinned widget and sign-in prompt ----------------------------------------------------------------------------

QList<Todo> RootScreenServices::withoutPrivateTodos(const QList<Todo> &todos, const QList<TodoCategory> &lists) {
    QSet<QString> hidden;
    for (const TodoCategory &list : lists)
        if (list.isPrivate()) hidden.insert(list.id);
    if (hidden.isEmpty()) return todos;
    QList<Todo> out;
    for (const Todo &todo : todos) {
        bool open = !hidden.contains(todo.categoryId);
        for (const QString &id : todo.membershipCategoryIds()) open = open && !hidden.contains(id);
        if (open) out.append(todo);
    }
    return out;
}

PinnedWidgetPublication RootScreenServices::pinnedWidgetContent(const AppLocalizations &texts) const {
    const SettingsController *settings = m_root.settingsController();
    const TodoController *todos = m_root.todoController();
    const QList<TodoCategory> &lists = m_root.listsController()->categories();
    PinnedWidgetPublication out;
    out.texts = {texts.pinnedWidgetEmptyHint(), texts.pinnedWidgetOpenLabel(), texts.pinnedWidgetEmptyTodos(),
                 texts.aboutAppName()};
    const QString pinned = m_root.listsController()->pinnedListId().value_or(QString());
    if (pinned.isEmpty()) return out;
    std::optional<TodoViewFilter> filter;
    std::optional<QString> title;
    if (pinned == kSmartTobbin) {
        filter = TodoViewFilter{.isTobbinTask = true};
        title = texts.text(QStringLiteral("homeTobbinList"),
                           {{QStringLiteral("name"), settings->tobbinDisplayName(texts.tobbinDefaultName())}});
    } else if (pinned == kSmartToday) {
        filter = TodoViewFilter{.onlyToday = true};
        title = texts.homeTodayList();
    } else if (pinned == kSmartImportant) {
        filter = TodoViewFilter{.minImportance = 5};
        title = texts.homeImportantList();
    } else {
        for (const TodoCategory &list : lists) {
            // A private list is never shown outside the app.
            if (list.id == pinned && !list.isPrivate()) {
                filter = TodoViewFilter{.categoryId = list.id};
                title = list.name;
            }
        }
    }
    if (!title) return out;
    const bool listOfItsOwn = filter->categoryId.has_value();
    const QList<Todo> active =
        listOfItsOwn ? todos->activeTodos(*filter) : withoutPrivateTodos(todos->activeTodos(*filter), lists);
    const QList<Todo> completed =
        listOfItsOwn ? todos->completedInList(*filter) : withoutPrivateTodos(todos->completedInList(*filter), lists);
    out.listId = pinned;
    out.title = title;
    if (pinned == kSmartTobbin || listOfItsOwn) {
        const TodoProgress progress = todos->listProgress(*filter);
        out.doneCount = progress.done;
        out.totalCount = progress.total;
    } else {
        out.doneCount = static_cast<int>(completed.size());
        out.totalCount = static_cast<int>(active.size() + completed.size());
    }
    out.items = PinnedWidgetContent::items(active, completed);
    return out;
}

bool RootScreenServices::shouldPromptSignInAfterOnboarding() const {
    return m_root.shouldPromptSignInAfterOnboarding();
}
