#pragma once

#include "domain/todo/todo.h"
#include "domain/todo/todo_category.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>
#include <optional>

// Sends the open todos to the printer under `title`, under the list's group headings when
// `groups` are given. `report` receives what the user should read: that there is nothing to print,
// or the print service's failure; it is not called once `context` is gone.
void printOpenTodos(QObject *context, const std::optional<QList<TodoListGroup>> &groups, const QString &title,
                    const QList<Todo> &todos, std::function<void(const QString &)> report);
