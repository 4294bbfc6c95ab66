#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

// The kinds of list target a screen opens: a user list, the supervisor's list and the smart lists.
// Screens pass these; the storage ids ("cat:<id>", "tobbin", ...) stay with the view models.
class ListKinds : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ListKind)
    QML_UNCREATABLE("ListKind only names the kinds of list targets")

public:
    enum Kind { None, Category, Tobbin, Orphan, Today, Important, RecentlyUpdated };
    Q_ENUM(Kind)

    // The target's storage id: "cat:" + listId for a user list, "" for None.
    static QString storageId(Kind kind, const QString &listId = {});
    // The kind a storage id names; None for one that names nothing.
    static Kind ofStorageId(const QString &storageId);
};
using ListKind = ListKinds::Kind;
