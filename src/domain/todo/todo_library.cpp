#include "domain/todo/todo_library.h"

#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/utf16_text.h"

#include <QtCore/QSet>
#include <algorithm>
#include <functional>

namespace {
// The fallback stands in only when there is no text at all. A blank text is still a text: an
// "iconId" of two spaces gives an empty id, not the default icon.
QString trimmedText(const JsonObject &o, std::string_view key, const QString &fallback = QString()) {
    const auto text = json::optionalString(o, key);
    return text ? text->trimmed() : fallback;
}

// Unlike json::optionalArray, a value of another type is an error, not an absent list.
std::optional<JsonArray> listOrNone(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || v->isNull()) return std::nullopt;
    if (!v->isArray()) json::fail(key, "a list or null", v);
    return v->toArray();
}

// An absent or null list gives an empty one. T has to be named at the call, because it cannot be
// deduced from a function pointer passed as std::function.
template <typename T>
QList<T> objectsOf(const JsonObject &o, std::string_view key, const std::function<T(const JsonObject &)> &read) {
    QList<T> out;
    if (const auto list = listOrNone(o, key)) {
        for (const JsonValue v : *list) out.append(read(json::expectObject(v, key)));
    }
    return out;
}

QStringList subtaskTitlesOf(const JsonObject &o) {
    static constexpr std::string_view kKey = "subtaskTitles";
    QStringList out;
    const auto list = listOrNone(o, kKey);
    if (!list) return out;
    for (const JsonValue v : *list) {
        // Null entries and blank titles are passed over, while an entry of another type is an
        // error.
        if (v.isNull()) continue;
        if (!v.isString()) json::fail(kKey, "a list of texts", v);
        const QString title = v.toString().trimmed();
        // Trimming comes before the cut, so surrounding spaces do not use up the 60 units.
        if (!title.isEmpty()) out.append(truncateUtf16(title, TodoLibraryItem::kMaxSubtaskTitleLength));
    }
    return out;
}

bool isTagSeparator(QChar c) {
    static const QString kSeparators = QStringLiteral("、，,;；/｜|");
    return kSeparators.contains(c);
}
}  // namespace

QStringList TodoLibraryItem::tags() const { return todo_library::parseTodoLibraryTags(note); }

QStringList TodoLibraryItem::tagsIn(const QString &professionName) const {
    const QStringList own = tags();
    if (!own.isEmpty() || professionName.trimmed().isEmpty()) return own;
    return {professionName.trimmed()};
}

QList<TodoSubtask> TodoLibraryItem::toSubtasks(const Clock &clock) const {
    return newSubtasksFromTitles(subtaskTitles, clock);
}

QList<TodoSubtask> TodoLibraryItem::toSubtasks() const { return toSubtasks(*Clock::system()); }

TodoLibraryItem TodoLibraryItem::fromJson(const JsonObject &o) {
    return TodoLibraryItem{trimmedText(o, "title"), trimmedText(o, "note"), subtaskTitlesOf(o)};
}

TodoLibraryProfession TodoLibraryProfession::fromJson(const JsonObject &o) {
    return TodoLibraryProfession{trimmedText(o, "id"), trimmedText(o, "name"), trimmedText(o, "iconId", kDefaultIconId),
                                 objectsOf<TodoLibraryItem>(o, "items", &TodoLibraryItem::fromJson)};
}

TodoLibraryDocument TodoLibraryDocument::fromJson(const JsonObject &o) {
    return TodoLibraryDocument{objectsOf<TodoLibraryProfession>(o, "professions", &TodoLibraryProfession::fromJson)};
}

TodoLibraryDocument TodoLibraryDocument::fromJson(const QJsonObject &o) {
    const auto document = JsonDocument::fromQt(o);
    return fromJson(document->root().toObject());
}

QList<TodoSubtask> newSubtasksFromTitles(const QStringList &titles, const Clock &clock) {
    // The clock is read once, and the index tells the ids of a batch apart: two titles at
    // microsecond 1700 get "sub_1700_0" and "sub_1700_1". Between batches only the clock reading
    // differs. Titles are taken as given, without trimming or dropping blank ones.
    const QString stamp =
        QStringLiteral("sub_") + QString::number(clock.nowUtc().microsSinceEpoch()) + QLatin1Char('_');
    QList<TodoSubtask> out;
    out.reserve(titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i) out.append(TodoSubtask{stamp + QString::number(i), titles[i], false});
    return out;
}

namespace todo_library {
QStringList parseTodoLibraryTags(const QString &note) {
    QStringList tags;
    QSet<QString> seen;
    qsizetype start = 0;
    // Runs one step past the last character so that the end of the note closes the final part like
    // a separator. For "a,b" the part "a" is taken at i = 1 and "b" at i = 3; the size check keeps
    // note[3] from being read.
    for (qsizetype i = 0; i <= note.size(); ++i) {
        if (i < note.size() && !isTagSeparator(note[i])) continue;
        const QString tag = truncateUtf16(note.mid(start, i - start).trimmed(), kMaxTagLength);
        start = i + 1;
        // The comparison uses the cut tag, so two long parts that differ only after unit 20 count
        // as repeats.
        if (tag.isEmpty() || seen.contains(tag)) continue;
        seen.insert(tag);
        tags.append(tag);
    }
    return tags;
}

QList<TodoLibraryProfession> pinTodoLibraryProfessionFirst(QList<TodoLibraryProfession> professions,
                                                           const QString &id) {
    const QString wanted = id.trimmed();
    if (wanted.isEmpty() || professions.size() <= 1) return professions;
    const auto match = std::find_if(professions.cbegin(), professions.cend(),
                                    [&](const TodoLibraryProfession &p) { return p.id == wanted; });
    // The offset is worked out before move changes the list, since the iterators may not be used
    // afterwards. With the id "c", the order a, b, c becomes c, a, b.
    if (match != professions.cend()) professions.move(match - professions.cbegin(), 0);
    return professions;
}
}  // namespace todo_library
