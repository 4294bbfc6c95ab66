#include "domain/todo/todo_user_template.h"

#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/utf16_text.h"
#include "domain/todo/todo.h"

// The id is the clock's reading in microseconds, such as "tpl_1700000000000000"; the same reading
// gives the same id.
QString TodoUserTemplate::generateId(const Clock &clock) {
    return QStringLiteral("tpl_") + QString::number(clock.nowUtc().microsSinceEpoch());
}

QString TodoUserTemplate::generateId() { return generateId(*Clock::system()); }

// `time` becomes createdAt while the id comes from `clock`, so the two can name different moments.
TodoUserTemplate TodoUserTemplate::fromTodo(const Todo &todo, const Instant &time, const Clock &clock) {
    TodoUserTemplate t;
    t.id = generateId(clock);
    // Trimming comes before the cut, so leading spaces don't use up any of the 100 units.
    t.title = truncateUtf16(todo.title.trimmed(), kTitleMaxLength);
    for (const TodoSubtask &s : todo.subtasks) {
        const QString title = s.title.trimmed();
        if (!title.isEmpty()) t.subtaskTitles.append(truncateUtf16(title, kSubtaskTitleMaxLength));
    }
    t.createdAt = time;
    return t;
}

TodoUserTemplate TodoUserTemplate::fromTodo(const Todo &todo, const Instant &time) {
    return fromTodo(todo, time, *Clock::system());
}

void TodoUserTemplate::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("id", id);
    w.field("title", title);
    w.key("subtaskTitles");
    w.beginArray();
    for (const QString &s : subtaskTitles) w.value(s);
    w.endArray();
    w.field("createdAt", createdAt);
    w.endObject();
}

// Writes the text form and parses it again, which keeps writeJson the single definition of keys
// and values.
QJsonObject TodoUserTemplate::toJson() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w);
    return JsonDocument::parse(bytes)->root().toObject().toQt();
}

TodoUserTemplate TodoUserTemplate::fromJson(const JsonObject &o, const Clock &clock) {
    TodoUserTemplate t;
    // A missing or null list leaves subtaskTitles empty; another type fails here, before the other
    // keys are read.
    if (const auto subtasks = o.value("subtaskTitles"); subtasks && !subtasks->isNull()) {
        if (!subtasks->isArray()) json::fail("subtaskTitles", "an array or null", subtasks);
        for (const JsonValue v : subtasks->toArray()) {
            // Nulls and blank texts are skipped without an error: ["a", null, "  "] gives just
            // "a".
            if (v.isNull()) continue;
            if (!v.isString()) json::fail("subtaskTitles", "texts or nulls", v);
            const QString title = v.toString().trimmed();
            if (!title.isEmpty()) t.subtaskTitles.append(truncateUtf16(title, kSubtaskTitleMaxLength));
        }
    }
    t.title = truncateUtf16(json::optionalString(o, "title").value_or(QString()).trimmed(), kTitleMaxLength);
    const auto created = json::optionalString(o, "createdAt");
    const auto parsed = created ? Instant::tryParse(*created) : std::nullopt;
    t.createdAt = parsed ? *parsed : clock.now();
    const QString id = json::optionalString(o, "id").value_or(QString()).trimmed();
    // A generated id isn't written back to the source, so reading the same id-less JSON later
    // gives a different id.
    t.id = id.isEmpty() ? generateId(clock) : id;
    return t;
}

TodoUserTemplate TodoUserTemplate::fromJson(const JsonObject &o) { return fromJson(o, *Clock::system()); }

TodoUserTemplate TodoUserTemplate::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

void TodoUserTemplatesDocument::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.key("templates");
    w.beginArray();
    for (const TodoUserTemplate &t : templates) t.writeJson(w);
    w.endArray();
    if (updatedAt) w.field("updatedAt", updatedAt->toUtc());
    w.endObject();
}

QJsonObject TodoUserTemplatesDocument::toJson() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w);
    return JsonDocument::parse(bytes)->root().toObject().toQt();
}

TodoUserTemplatesDocument TodoUserTemplatesDocument::fromJson(const JsonObject &o, const Clock &clock) {
    TodoUserTemplatesDocument doc;
    // A missing "templates" or one of another type gives an empty document rather than an error,
    // unlike "subtaskTitles" inside a template.
    if (const auto templates = o.value("templates"); templates && templates->isArray()) {
        for (const JsonValue v : templates->toArray()) {
            // The limit counts kept templates, not elements: after three skipped elements, the
            // 103rd can still be the hundredth kept. Checking before parsing means that a
            // malformed element beyond the limit can't throw.
            if (doc.templates.size() >= kMaxTemplates) break;
            if (!v.isObject()) continue;
            TodoUserTemplate t = TodoUserTemplate::fromJson(v.toObject(), clock);
            // The title is tested after the whole template has been parsed, so a value of the
            // wrong type throws even in a template that would be dropped for its blank title.
            if (!t.title.isEmpty()) doc.templates.append(std::move(t));
        }
    }
    // An unparseable time leaves updatedAt unset; no current time is put in its place, as happens
    // for a template's createdAt.
    if (const auto updated = o.value("updatedAt"); updated && updated->isString())
        doc.updatedAt = Instant::tryParse(updated->toString());
    return doc;
}

TodoUserTemplatesDocument TodoUserTemplatesDocument::fromJson(const JsonObject &o) {
    return fromJson(o, *Clock::system());
}

TodoUserTemplatesDocument TodoUserTemplatesDocument::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

QByteArray encodeTodoUserTemplateList(const QList<TodoUserTemplate> &templates) { return encodeJsonArray(templates); }
