/*
 * Declares a flat model that needs two inputs, a settings controller and a list id, which may be
 * set in either order because each setter rebuilds the rows.
 */
#pragma once

#include "application/state/models/list_model_base.h"
#include "application/state/settings_controller.h"
#include "domain/todo/todo_category.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

// The groups of one list, built-in ones included, in their order (the completed group last).
class TodoGroupListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString listId READ listId WRITE setListId NOTIFY listIdChanged)

public:
    // Starts above Qt::UserRole to stay clear of Qt's own roles; a new entry also needs a case in
    // data() and a name in roleNames().
    enum Role {
        Id = Qt::UserRole + 1,
        Name,
        SortOrder,
        Collapsed,
        SortMode,  // "importance", ...
        IsDefault,
        IsCompleted,
        IsCustom,
    };

    explicit TodoGroupListModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    const QString &listId() const { return m_listId; }
    void setListId(const QString &listId);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void settingsChanged();
    void listIdChanged();

private:
    void refresh();

    // Not owned; QPointer turns null when the controller is destroyed, which refresh() treats as
    // having no groups.
    QPointer<SettingsController> m_settings;
    QMetaObject::Connection m_connection;
    QString m_listId;
    QList<TodoListGroup> m_rows;
};
