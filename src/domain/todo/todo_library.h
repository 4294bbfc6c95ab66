#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class Clock;
class JsonObject;

// The downloadable library of ready-made todos, grouped by profession. Readers trim every text
// and take the defaults only for an absent or null key; a value of the wrong type anywhere
// throws FormatError, so a half-broken document is never shown. Empty professions and items
// are kept: hiding them is the page's business.

struct TodoLibraryItem {
    QString title;
    QString note;               // the item's tags, see parseTodoLibraryTags
    QStringList subtaskTitles;  // trimmed, non-empty, at most 60 units each

    static constexpr qsizetype kMaxSubtaskTitleLength = 60;

    QStringList tags() const;
    // The tags a todo made from this item gets: its own, else the name of its profession.
    QStringList tagsIn(const QString &professionName) const;
    // New, open subtasks with ids "sub_<now in microseconds>_<index>", one time for the batch.
    QList<TodoSubtask> toSubtasks(const Clock &clock) const;
    QList<TodoSubtask> toSubtasks() const;

    static TodoLibraryItem fromJson(const JsonObject &o);
    friend bool operator==(const TodoLibraryItem &, const TodoLibraryItem &) = default;
};

struct TodoLibraryProfession {
    static inline const QString kDefaultIconId = QStringLiteral("list_alt");

    QString id;
    QString name;                     // also the tag of its items that have none
    QString iconId = kDefaultIconId;  // for lists proposed from its items; may be empty
    QList<TodoLibraryItem> items;

    static TodoLibraryProfession fromJson(const JsonObject &o);
    friend bool operator==(const TodoLibraryProfession &, const TodoLibraryProfession &) = default;
};

struct TodoLibraryDocument {
    QList<TodoLibraryProfession> professions;

    static TodoLibraryDocument fromJson(const JsonObject &o);
    static TodoLibraryDocument fromJson(const QJsonObject &o);
    friend bool operator==(const TodoLibraryDocument &, const TodoLibraryDocument &) = default;
};

// Subtasks added together from a template or a library item: "sub_<microseconds>_<index>".
QList<TodoSubtask> newSubtasksFromTitles(const QStringList &titles, const Clock &clock);

namespace todo_library {
inline constexpr qsizetype kMaxTagLength = 20;

// The note split at 、，,;；/｜|; parts trimmed, blank ones dropped, cut to 20 units, repeats
// after the first left out.
QStringList parseTodoLibraryTags(const QString &note);

// The first profession with the trimmed id moved to the front, the rest in order; unchanged for
// a blank id or one that matches nothing.
QList<TodoLibraryProfession> pinTodoLibraryProfessionFirst(QList<TodoLibraryProfession> professions, const QString &id);
}  // namespace todo_library
