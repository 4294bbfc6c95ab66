#pragma once

#include "core/instant.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

class Clock;
class JsonObject;
class JsonWriter;
struct Todo;

// A reusable todo: a title and its subtask titles.
struct TodoUserTemplate {
    static constexpr qsizetype kTitleMaxLength = 100;
    static constexpr qsizetype kSubtaskTitleMaxLength = 60;

    QString id;                 // "tpl_" and the creation time in microseconds
    QString title;              // trimmed, at most 100 units; a template without a title is never kept
    QStringList subtaskTitles;  // each trimmed, not empty, at most 60 units
    Instant createdAt;          // local time

    static QString generateId(const Clock &clock);
    static QString generateId();
    // Does not refuse an empty title; callers skip todos whose title is blank.
    static TodoUserTemplate fromTodo(const Todo &todo, const Instant &time, const Clock &clock);
    static TodoUserTemplate fromTodo(const Todo &todo, const Instant &time);

    // Keys: "id", "title", "subtaskTitles", "createdAt" (as held).
    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    // Lenient on values (a missing or blank id gets a new one, a missing or unparseable time gets
    // now); throws FormatError when "title", "createdAt" or "id" is neither text nor null,
    // "subtaskTitles" is neither an array nor null, or one of its elements is neither text nor null.
    static TodoUserTemplate fromJson(const JsonObject &o, const Clock &clock);
    static TodoUserTemplate fromJson(const JsonObject &o);
    static TodoUserTemplate fromJson(const QJsonObject &o);

    friend bool operator==(const TodoUserTemplate &, const TodoUserTemplate &) = default;
};

// The synced form of all templates (entity "todo_user_templates", record "default").
struct TodoUserTemplatesDocument {
    static constexpr qsizetype kMaxTemplates = 100;

    QList<TodoUserTemplate> templates;  // newest first, at most 100
    std::optional<Instant> updatedAt;

    // Keys: "templates", "updatedAt" (UTC, only when set).
    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    // Takes the object elements of "templates" with a title, stopping at 100; the time is kept as
    // written. Throws FormatError for a template with a value of the wrong type.
    static TodoUserTemplatesDocument fromJson(const JsonObject &o, const Clock &clock);
    static TodoUserTemplatesDocument fromJson(const JsonObject &o);
    static TodoUserTemplatesDocument fromJson(const QJsonObject &o);
};

// The stored form: a JSON array of templates.
QByteArray encodeTodoUserTemplateList(const QList<TodoUserTemplate> &templates);
