#pragma once

#include "application/state/todo_controller.h"

#include <QtCore/QList>
#include <QtCore/QObject>

// Runs `onChange` after each of the controller's row signals: for a view that reads the whole list
// again after any change of it (`changed` also comes after a refused edit).
template <typename Slot>
QList<QMetaObject::Connection> connectTodoRows(TodoController *todos, const QObject *receiver, Slot onChange) {
    const auto one = [onChange](const QString &) { onChange(); };
    return {QObject::connect(todos, &TodoController::todoInserted, receiver, one),
            QObject::connect(todos, &TodoController::todoUpdated, receiver, one),
            QObject::connect(todos, &TodoController::todoRemoved, receiver, one),
            QObject::connect(todos, &TodoController::todosReset, receiver, onChange)};
}

inline void disconnectTodoRows(QList<QMetaObject::Connection> &connections) {
    for (const QMetaObject::Connection &connection : std::as_const(connections)) QObject::disconnect(connection);
    connections.clear();
}
