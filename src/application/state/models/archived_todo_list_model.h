#pragma once

#include "application/state/cold_archive_controller.h"
#include "application/state/models/list_model_base.h"
#include "domain/todo/todo.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

// The current owner's cold archive, newest archive time first, as rows with the TodoRoles id,
// title, categoryId and archivedAt (the archive time, else the update time). Following an archive
// makes it read its rows, never all of its todos.
class ArchivedTodoListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ColdArchiveController *archive READ archive WRITE setArchive NOTIFY archiveChanged)

public:
    explicit ArchivedTodoListModel(QObject *parent = nullptr);

    ColdArchiveController *archive() const { return m_archive; }
    void setArchive(ColdArchiveController *archive);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void archiveChanged();

private:
    void refresh();

    QPointer<ColdArchiveController> m_archive;
    QMetaObject::Connection m_connection;
    QList<ArchivedTodoRow> m_rows;
};
