#pragma once

#include "application/state/settings_follower.h"
#include "application/state/models/archived_todo_list_model.h"
#include "application/state/models/todo_roles.h"
#include "domain/todo/todo_category.h"

#include <QtCore/QDateTime>
#include <QtCore/QIdentityProxyModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class ListsController;
class SettingsController;

// The archive's rows with what a row of the sheet shows besides the todo roles: the list's name,
// "Archived " + time and the row's accessible label.
class ArchiveSheetRowsModel : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TodoArchiveSheetViewModel")

public:
    enum Role { ListNameRole = TodoRoles::Last + 1, ArchivedTextRole, AccessibleLabelRole };

    using QIdentityProxyModel::QIdentityProxyModel;
    void setLists(const QList<TodoCategory> &lists);
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QHash<QString, QString> m_listNames;
};

// The cold-archive sheet: the count line, the rows newest first, and the empty state. It keeps
// nothing; restore and delete go back to the page that opened it.
class TodoArchiveSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/lists_controller.h")
    Q_MOC_INCLUDE("application/state/settings_controller.h")

    Q_PROPERTY(ColdArchiveController *archive READ archive WRITE setArchive NOTIFY inputsChanged)
    // The lists that name each todo's list (followed while the sheet lives: the sheet's content is
    // built with the page, before the sheet opens).
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY inputsChanged)
    // Whether auto-archiving is on, for the full note.
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY inputsChanged)
    Q_PROPERTY(ArchiveSheetRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    // While the archive is full and auto-archiving is on, why a restore leaves the count as it was:
    // the sweep fills the freed place with the next completed todo that is due. Empty otherwise.
    Q_PROPERTY(QString fullNote READ fullNote NOTIFY countChanged)

public:
    explicit TodoArchiveSheetViewModel(QObject *parent = nullptr);

    ColdArchiveController *archive() const { return m_source.archive(); }
    void setArchive(ColdArchiveController *archive);
    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);
    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    ArchiveSheetRowsModel *rows() { return &m_rows; }
    int count() const { return m_source.count(); }
    QString countText() const;
    QString fullNote() const;

signals:
    void inputsChanged();
    void countChanged();

private:
    ArchivedTodoListModel m_source;
    ArchiveSheetRowsModel m_rows;
    QPointer<ListsController> m_listStore;
    SettingsFollower m_listsFollower;
    QPointer<SettingsController> m_settings;
    SettingsFollower m_settingsFollower;
    QMetaObject::Connection m_fullConnection;
};
