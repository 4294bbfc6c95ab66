#pragma once

#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/todo_controller.h"
#include "features/todos/lists/todo_detail_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;

// A list detail page around its rows: the title line, the in-page search, where a new todo
// starts, and the group header's actions (the card menu's actions are TodoCardActionsModel's).
// The controllers and the target are the rows' own (`rows`); this model follows them.
class TodoDetailPageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TodoDetailListModel *rows READ rows CONSTANT)
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY todosChanged)
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(TobbinWorkersController *workers READ workers WRITE setWorkers NOTIFY workersChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
    // The title used when no list name resolves.
    Q_PROPERTY(QString fallbackTitle READ fallbackTitle WRITE setFallbackTitle NOTIFY fallbackTitleChanged)
    // The in-page search: while searching, the rows are the page's todos whose titles match
    // `searchQuery`, open ones then completed ones under a divider, one flat list that cannot be
    // dragged; `noMatches` when a non-blank query matches nothing.
    Q_PROPERTY(bool searching READ searching WRITE setSearching NOTIFY searchChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchChanged)

    // What kind of page (ListKind); None before a target resolves.
    Q_PROPERTY(ListKinds::Kind kind READ kind NOTIFY targetChanged)
    Q_PROPERTY(QString categoryId READ categoryId NOTIFY targetChanged)
    Q_PROPERTY(bool supportsGroups READ supportsGroups NOTIFY targetChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(QString titleIcon READ titleIcon NOTIFY pageChanged)
    // The list shown is private: a lock follows the title.
    Q_PROPERTY(bool locked READ locked NOTIFY pageChanged)
    // The list shown is the pinned one: a pin follows the title.
    Q_PROPERTY(bool pinned READ pinned NOTIFY pageChanged)
    Q_PROPERTY(bool expandSubtasks READ expandSubtasks NOTIFY pageChanged)
    Q_PROPERTY(QString tobbinName READ tobbinName NOTIFY pageChanged)
    // Where a new todo starts, and whether the editor offers the list choice.
    Q_PROPERTY(QString newTodoListId READ newTodoListId NOTIFY pageChanged)
    Q_PROPERTY(bool offerListChoice READ offerListChoice NOTIFY targetChanged)

public:
    explicit TodoDetailPageViewModel(QObject *parent = nullptr);

    TodoDetailListModel *rows() { return &m_rows; }
    TodoController *todos() const { return m_rows.todos(); }
    void setTodos(TodoController *todos) { m_rows.setTodos(todos); }
    SettingsController *settings() const { return m_rows.settings(); }
    void setSettings(SettingsController *settings) { m_rows.setSettings(settings); }
    ListsController *lists() const { return m_rows.lists(); }
    void setLists(ListsController *lists) { m_rows.setLists(lists); }
    TobbinWorkersController *workers() const { return m_rows.workers(); }
    void setWorkers(TobbinWorkersController *workers) { m_rows.setWorkers(workers); }
    QString target() const { return m_rows.target(); }
    void setTarget(const QString &target) { m_rows.setTarget(target); }
    const QString &fallbackTitle() const { return m_fallbackTitle; }
    void setFallbackTitle(const QString &title);
    bool searching() const { return m_rows.searching(); }
    void setSearching(bool searching) { m_rows.setSearching(searching); }
    QString searchQuery() const { return m_rows.searchQuery(); }
    void setSearchQuery(const QString &query) { m_rows.setSearchQuery(query); }

    ListKind kind() const { return m_rows.kind(); }
    QString categoryId() const { return m_rows.categoryId(); }
    bool supportsGroups() const { return m_rows.supportsGroups(); }
    QString title() const;
    QString titleIcon() const;
    bool locked() const;
    bool pinned() const;
    bool expandSubtasks() const { return m_rows.expandSubtasks(); }
    QString tobbinName() const;
    QString newTodoListId() const;
    bool offerListChoice() const { return !supportsGroups(); }
    // The kind a target names, known before the target is set (`kind` follows the set one).
    Q_INVOKABLE static ListKind kindOf(const QString &target) { return ListKinds::ofStorageId(target); }

    // ---- groups ----------------------------------------------------------------------------------
    // The header menu's entries by action name, dividers as "-".
    Q_INVOKABLE QStringList groupMenuEntries(const QString &groupId) const;
    Q_INVOKABLE QString groupName(const QString &groupId) const;
    Q_INVOKABLE QString groupSortMode(const QString &groupId) const;
    // The delete dialog's text, with the count of the group's live todos.
    Q_INVOKABLE QString groupDeleteMessage(const QString &groupId) const;
    Q_INVOKABLE void toggleGroupCollapsed(const QString &groupId);
    Q_INVOKABLE void setGroupSortMode(const QString &groupId, const QString &mode);
    Q_INVOKABLE void moveGroup(const QString &groupId, bool up);
    // The refusal's text, or "" when it was stored (or nothing was shown to refuse).
    Q_INVOKABLE QString createGroup(const QString &name);
    Q_INVOKABLE QString renameGroup(const QString &groupId, const QString &name);
    Q_INVOKABLE QString deleteGroup(const QString &groupId);
    // The trimmed name when it is 1 to 40 units long, else "" (the dialog's own check).
    Q_INVOKABLE static QString normalizedGroupName(const QString &text);

signals:
    void todosChanged();
    void settingsChanged();
    void listsChanged();
    void workersChanged();
    void targetChanged();
    void fallbackTitleChanged();
    void searchChanged();
    void pageChanged();

private:
    const AppLocalizations &texts() const;
    void followSettings();
    QString listsError(const QString &fallback = {}) const;

    TodoDetailListModel m_rows;
    SettingsFollower m_settingsFollower;
    SettingsFollower m_listsFollower;
    QString m_fallbackTitle;
};
