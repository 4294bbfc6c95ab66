#pragma once

#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/todo_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The more menu of a list page: which entries each kind of list offers, in four sections (search
// and refresh; create group and expand subtasks; share, print and pin; edit and the supervisor's
// settings), the pin target and state, and the menu's own actions on the settings. The page opens
// the search, the share preview, the list editor and the worker settings itself.
class TodoListMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY todosChanged)
    // The page's list target storage id ("cat:" + id, "tobbin", "orphan", "today", "important").
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
    // The page can open the list editor.
    Q_PROPERTY(bool canOpenEditor READ canOpenEditor WRITE setCanOpenEditor NOTIFY targetChanged)
    // [{section, action, key, icon, label, checked}], in order.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY entriesChanged)
    Q_PROPERTY(QString buttonToolTip READ buttonToolTip NOTIFY entriesChanged)

public:
    struct Entry {
        int section = 1;
        QString action;  // search, refresh, createGroup, expandSubtasks, share, print, pin, edit, tobbinSettings
        QString key;
        QString icon;
        QString label;
        bool checked = false;
    };

    explicit TodoListMenuModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);
    TodoController *todos() const { return m_todos; }
    void setTodos(TodoController *todos);
    const QString &target() const { return m_target; }
    void setTarget(const QString &target);
    bool canOpenEditor() const { return m_canOpenEditor; }
    void setCanOpenEditor(bool can);

    QList<Entry> entryList() const;
    QVariantList entries() const;
    // "smart_list:" + the smart list on the supervisor's list, Today and Important; a user list's
    // id when the list exists and is not private; none elsewhere.
    std::optional<QString> pinTarget() const;
    bool pinned() const;
    QString buttonToolTip() const;
    // A user list's page (groups can be made there; the list need not exist).
    bool supportsGroups() const { return m_target.startsWith(u"cat:") && m_target.size() > 4; }

    Q_INVOKABLE void toggleExpandSubtasks();
    // Pins or unpins; true when the list was pinned and the one-time guide is due.
    Q_INVOKABLE bool togglePin();
    Q_INVOKABLE void markPinGuideSeen();
    // Adds a group to the user list: "" when added, else the refusal's words.
    Q_INVOKABLE QString createGroup(const QString &name);
    // The ids of the page's open todos in its order, then, when asked, its completed ones (never
    // narrowed by a search): Print takes the open ones, Share all.
    Q_INVOKABLE QStringList pageTodoIds(bool withCompleted) const;
    // Prints the open todos with these ids (the page's, in its order) under `title`; what is
    // there to say arrives as message().
    Q_INVOKABLE void printOpen(const QString &title, const QStringList &openTodoIds);
    // The refresh entry's words: a manual sync already running, done, or failed with `failure`.
    Q_INVOKABLE QString syncingText() const;
    Q_INVOKABLE QString syncDoneText() const;
    Q_INVOKABLE QString syncFailedText(const QString &failure) const;

signals:
    void listsChanged();
    void settingsChanged();
    void todosChanged();
    void targetChanged();
    void entriesChanged();
    void message(const QString &text);

private:
    QString listId() const { return supportsGroups() ? m_target.mid(4) : QString(); }

    QPointer<SettingsController> m_settings;
    QPointer<ListsController> m_listStore;
    SettingsFollower m_listsFollower;
    QPointer<TodoController> m_todos;
    SettingsFollower m_settingsFollower;
    QString m_target;
    bool m_canOpenEditor = false;
};
