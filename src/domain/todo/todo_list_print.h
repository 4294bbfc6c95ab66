#pragma once

#include "domain/todo/todo_category.h"
#include "domain/todo/todo.h"
#include "l10n/app_localizations.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <optional>

struct TodoListPrintDocument {
    QString html;
    int rowCount = 0;  // todo and subtask rows; headings are not counted
};

// "&", "<", ">" and the double quote as entities; everything else (the apostrophe too) as it is.
QString escapeHtml(const QString &text);

// The print layout of a list: its unfinished, undeleted todos with a title and their open
// subtasks, under the list's group headings when groups are given (built-in groups added, the
// completed group left out). Every text from the user is escaped; the built-in group names and the
// fallback title are in the language of `texts`.
TodoListPrintDocument buildTodoListPrintHtml(const std::optional<QList<TodoListGroup>> &groups, const QString &listName,
                                             const QList<Todo> &todos,
                                             const AppLocalizations &texts = AppLocalizations::chinese());
