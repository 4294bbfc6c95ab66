#include "app/root_screen_services.h"

#include "app/quillmere_app_state.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "l10n/app_localizations.h"

#include <QtCore/QSet>

namespace {

const QString kSmartTobbin = QStringLiteral("smart_list:tobbin");
const QString kSmartToday = QStringLiteral("smart_list:today");
const QString kSmartImportant = QStringLiteral("smart_list:important");

}  // namespace

RootScreenServices::RootScreenServices(QuillmereAppState *root) : m_root(root) {}

RootScreenServices::~RootScreenServices() = default;

QCoro::QmlTask RootScreenServices::syncNow() {
    if (!m_root) return ScreenServices::syncNow();
    return m_root->syncNowFromScreen();
}

// ---- backup and cold archive -------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> RootScreenServices::exportData() {
    if (!m_root) co_return std::nullopt;
    // The task stays in this coroutine's frame until the await ends. The root pointer is not
    // touched after the await, so the one test above is enough.
    auto work = m_root->exportAppData();
    co_return co_await work;
}

QCoro::Task<std::optional<int>> RootScreenServices::importData(ImportCheck check) {
    if (!m_root) co_return std::nullopt;
    auto work = m_root->importAppData(std::move(check));
    co_return co_await work;
}

QCoro::Task<> RootScreenServices::restoreArchived(Todo todo) {
    if (!m_root) co_return;
    auto work = m_root->restoreColdArchivedTodo(std::move(todo));
    co_await work;
}

QCoro::Task<> RootScreenServices::deleteArchived(Todo todo) {
    if (!m_root) co_return;
    auto work = m_root->deleteColdArchivedTodo(std::move(todo));
    co_await work;
}

// ---- adding from the library and templates -----------------------------------------------------------------------

QString RootScreenServices::addedToMessage(const QString &todoId, const QString &fallback) {
    if (!m_root) return {};
    const auto todo = m_root->todoController()->todoById(todoId);
    if (!todo) return {};
    const QList<TodoCategory> &lists = m_root->listsController()->categories();
    // A template's todo falls back to the first list's name.
    const QString name = !fallback.isEmpty() ? fallback : lists.isEmpty() ? QString() : lists.first().name;
    return addedToText(m_root->currentL10n(), *todo, lists, name);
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

// ---- pinned widget --------------------------------------------------------------------------------------------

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
    if (!m_root) return {};
    const SettingsController *settings = m_root->settingsController();
    const TodoController *todos = m_root->todoController();
    const QList<TodoCategory> &lists = m_root->listsController()->categories();
    PinnedWidgetPublication out;
    // Filled before the early returns below, so a widget with nothing to list still has its texts.
    out.texts = {texts.pinnedWidgetEmptyHint(), texts.pinnedWidgetOpenLabel(), texts.pinnedWidgetEmptyTodos(),
                 texts.aboutAppName()};
    const QString pinned = m_root->listsController()->pinnedListId().value_or(QString());
    if (pinned.isEmpty()) return out;
    // Each branch that recognises the pinned id sets both of these together, so testing the title
    // also vouches for the filter dereferenced further down.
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
    // The pinned id matches no list, or a private one: the result carries the texts but no list
    // id, title or items.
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
