#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <optional>

// What the settings pages ask of the application root: the backup file, the cold archive's
// restore and delete, and the account flow. The root hands one instance to the settings page,
// which passes it on; tests give a fake. Failures are raised to the caller, which reports them.
class SettingsRootActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the application root")

public:
    using QObject::QObject;

    // The written file's path, or none when the user cancelled the save dialog.
    virtual QCoro::Task<std::optional<QString>> exportData() = 0;
    // The number of todo records after the merge (deletion marks included), or none when the
    // user cancelled the open dialog.
    virtual QCoro::Task<std::optional<int>> importData() = 0;
    virtual QCoro::Task<> restoreArchived(Todo todo) = 0;
    virtual QCoro::Task<> deleteArchived(Todo todo) = 0;
    // The account entry's tap: the window runs the account flow (sign-in when needed, then the
    // account page).
    Q_INVOKABLE void requestOpenAccount() { emit accountRequested(); }

signals:
    void accountRequested();
};
