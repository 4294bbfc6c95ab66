#pragma once

#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/todo_controller.h"
#include "application/state/todo_user_template_controller.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;

// The card menu's actions that do not go to the supervisor, for every page that shows todo
// cards (TodoCardActions): where a todo may move, and keeping it as a template.
class TodoCardActionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY todosChanged)
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // Where "Add to Templates" keeps a todo; without it the entry does nothing.
    Q_PROPERTY(TodoUserTemplateController *templates READ templates WRITE setTemplates NOTIFY templatesChanged)
    // The supervisor's display name, for the menu's texts.
    Q_PROPERTY(QString tobbinName READ tobbinName NOTIFY tobbinNameChanged)

public:
    explicit TodoCardActionsModel(QObject *parent = nullptr);

    TodoController *todos() const { return m_todos; }
    void setTodos(TodoController *todos);
    ListsController *lists() const { return m_lists; }
    void setLists(ListsController *lists);
    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    TodoUserTemplateController *templates() const { return m_templates; }
    void setTemplates(TodoUserTemplateController *templates);
    QString tobbinName() const;

    // {id, name} of every list a todo may move into.
    Q_INVOKABLE QVariantList moveOptions() const;
    Q_INVOKABLE QString listIdOf(const QString &todoId) const;
    // "Added n to My Templates" or "Couldn’t add to templates".
    Q_INVOKABLE QString templatesAddedText(int count) const;
    // Keeps the todo as a template; the outcome comes as message() unless the model is gone by then.
    Q_INVOKABLE void addToTemplates(const QString &todoId);

signals:
    void todosChanged();
    void listsChanged();
    void settingsChanged();
    void templatesChanged();
    void tobbinNameChanged();
    void message(const QString &text);

private:
    static QCoro::Task<> runAddToTemplates(QPointer<TodoCardActionsModel> self,
                                           QPointer<TodoUserTemplateController> templates, Todo todo);
    static const AppLocalizations &texts();

    QPointer<TodoController> m_todos;
    QPointer<ListsController> m_lists;
    QPointer<SettingsController> m_settings;
    SettingsFollower m_settingsFollower;
    QPointer<TodoUserTemplateController> m_templates;
};
