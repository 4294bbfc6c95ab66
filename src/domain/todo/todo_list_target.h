#pragma once

#include "domain/todo/todo_category.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QString>
#include <optional>

class AppLocalizations;

// What a list pane shows: one user list, a smart list or Other (todos whose lists are gone).
enum class TodoListTargetKind { category, tobbin, orphan, today, important, recentlyUpdated };

// "TodoListTargetKind." followed by the value's name.
QString todoListTargetKindText(TodoListTargetKind kind);

// A list pane's identity, and the selection of the split layout. Its storage id is what the
// settings keep across restarts ("cat:" + list id, or the smart list's name); every target but a
// list target without an id survives the trip.
struct TodoListTarget {
    TodoListTargetKind kind = TodoListTargetKind::category;
    std::optional<QString> categoryId;  // only for `category`

    static TodoListTarget category(std::optional<QString> id) { return {TodoListTargetKind::category, std::move(id)}; }
    static TodoListTarget tobbin() { return {TodoListTargetKind::tobbin, std::nullopt}; }
    static TodoListTarget orphan() { return {TodoListTargetKind::orphan, std::nullopt}; }
    static TodoListTarget today() { return {TodoListTargetKind::today, std::nullopt}; }
    static TodoListTarget important() { return {TodoListTargetKind::important, std::nullopt}; }
    static TodoListTarget recentlyUpdated() { return {TodoListTargetKind::recentlyUpdated, std::nullopt}; }

    // None for none, empty text, "cat:" alone and any other unknown text; the rest after "cat:"
    // is taken untrimmed; the smart-list names match exactly.
    static std::optional<TodoListTarget> fromStorage(const std::optional<QString> &text);

    QString storageId() const;
    // Smart lists always; a list target when a list with exactly its id exists (privacy,
    // collapse and name play no part).
    bool isResolvable(const QList<TodoCategory> &lists) const;
    // The pane's title: the list's name (even blank), else its raw id, else empty; the smart lists'
    // own titles.
    QString title(const AppLocalizations &localizations, const QList<TodoCategory> &lists,
                  const QString &supervisorName, int recentlyUpdatedWindowMinutes) const;
    // "TodoListTarget(" + storage id + ")", for logs.
    QString toString() const;

    friend bool operator==(const TodoListTarget &, const TodoListTarget &) = default;
};

inline size_t qHash(const TodoListTarget &target, size_t seed = 0) {
    return qHashMulti(seed, static_cast<int>(target.kind), target.categoryId.value_or(QString()),
                      target.categoryId.has_value());
}
