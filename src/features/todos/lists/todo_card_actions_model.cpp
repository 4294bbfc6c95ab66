#include "features/todos/lists/todo_card_actions_model.h"

#include "features/todos/lists/todo_card_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

TodoCardActionsModel::TodoCardActionsModel(QObject *parent) : QObject(parent) {
    // The name is built from localized texts, so a change of language can change it without any
    // change in the settings.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TodoCardActionsModel::tobbinNameChanged);
}

const AppLocalizations &TodoCardActionsModel::texts() { return LocalizationState::instance()->current(); }

void TodoCardActionsModel::setTodos(TodoController *todos) {
    if (todos == m_todos) return;
    m_todos = todos;
    emit todosChanged();
}

void TodoCardActionsModel::setLists(ListsController *lists) {
    if (lists == m_lists) return;
    m_lists = lists;
    emit listsChanged();
}

void TodoCardActionsModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    m_settingsFollower.follow(settings, {&SettingsController::tobbinNameChanged}, this,
                              [this] { emit tobbinNameChanged(); });
    emit settingsChanged();
    // Another controller may hold another name without having signalled anything, so bindings are
    // told here as well.
    emit tobbinNameChanged();
}

void TodoCardActionsModel::setTemplates(TodoUserTemplateController *templates) {
    if (templates == m_templates) return;
    m_templates = templates;
    emit templatesChanged();
}

QString TodoCardActionsModel::tobbinName() const {
    return m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
}

QVariantList TodoCardActionsModel::moveOptions() const {
    QVariantList out;
    if (!m_lists) return out;
    for (const TodoCategory &list : TodoCardRules::categoryOptions(m_lists->categories()))
        out.append(QVariantMap{{QStringLiteral("id"), list.id}, {QStringLiteral("name"), list.name}});
    return out;
}

QString TodoCardActionsModel::listIdOf(const QString &todoId) const {
    const std::optional<Todo> todo = m_todos ? m_todos->todoById(todoId) : std::nullopt;
    return todo ? todo->categoryId : QString();
}

QString TodoCardActionsModel::templatesAddedText(int count) const {
    // Zero counts as failure: nothing added shows the failed text, while 2 shows the added text
    // with n = 2.
    if (count > 0)
        return texts().text(QStringLiteral("detailTemplatesAdded"), {{QStringLiteral("n"), QString::number(count)}});
    return texts().text(QStringLiteral("detailTemplatesFailed"));
}

void TodoCardActionsModel::addToTemplates(const QString &todoId) {
    const std::optional<Todo> todo = m_todos ? m_todos->todoById(todoId) : std::nullopt;
    if (!todo || !m_templates) return;
    // The returned task is dropped here; QCoro lets the coroutine run to its end without it.
    runAddToTemplates(this, m_templates, *todo);
}

QCoro::Task<> TodoCardActionsModel::runAddToTemplates(QPointer<TodoCardActionsModel> self,
                                                      QPointer<TodoUserTemplateController> templates, Todo todo) {
    // A QCoro task starts at once, so this still runs inside addToTemplates(), which has just
    // checked the pointer.
    auto adding = templates->addFromTodos({todo});
    const int added = co_await adding;
    if (self) emit self->message(self->templatesAddedText(added));
}
