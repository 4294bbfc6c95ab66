#pragma once

#include "application/state/models/todo_list_model.h"
#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/todo_controller.h"
#include "core/instant.h"

#include <QtCore/QPointer>
#include <QtCore/QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

// One list as a screen shows it: the open or the completed todos of a list target, in view
// order, over a TodoListModel. The target is a list target's storage id: "cat:" + a list id, or
// one of the smart lists "tobbin", "orphan" (todos none of whose lists exists), "today",
// "important" (importance 5) and "recentlyUpdated" (created, then updated, then completed within
// the settings' window); empty shows every todo (the global search). Every target but a single
// list leaves out the todos of private lists not unlocked in this run (PrivateListUnlocks). Rows follow the source
// model row by row; the rules are those of TodoController's view queries.
//
// Today and the recently-updated window are taken at the time of the last refresh(): call it
// when the day or the window's edge may have moved (the screens do so on their own timer).
class TodoListViewModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TodoListModel *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
    // The completed part of the list instead of the open one.
    Q_PROPERTY(bool completed READ completed WRITE setCompleted NOTIFY completedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit TodoListViewModel(QObject *parent = nullptr);

    TodoListModel *source() const { return m_source; }
    void setSource(TodoListModel *source);
    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    const QString &target() const { return m_target; }
    void setTarget(const QString &target);
    bool completed() const { return m_completed; }
    void setCompleted(bool completed);
    int count() const { return rowCount(); }

    // The ids of the rows in their shown order (what TodoController::reorder takes).
    Q_INVOKABLE QStringList ids() const;
    Q_INVOKABLE QString idAt(int row) const;
    // Takes the time afresh and applies the rules to every row again.
    Q_INVOKABLE void refresh();

signals:
    void sourceChanged();
    void settingsChanged();
    void targetChanged();
    void completedChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    enum class Kind { all, list, tobbin, orphan, today, important, recentlyUpdated, none };
    void readSettings();
    const Todo &todoAt(const QModelIndex &sourceIndex) const;
    int recentRank(const Todo &todo) const;

    QPointer<TodoListModel> m_source;
    QPointer<SettingsController> m_settings;
    SettingsFollower m_settingsFollower;
    QString m_target;
    bool m_completed = false;
    Kind m_kind = Kind::all;
    TodoViewFilter m_filter;
    QSet<QString> m_listIds;
    QSet<QString> m_lockedListIds;  // private lists not unlocked in this run
    int m_windowMinutes = 120;
    Instant m_now;
};
