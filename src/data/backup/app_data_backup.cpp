#include "data/backup/app_data_backup.h"

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/app_error.h"

#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QStringDecoder>
#include <algorithm>

namespace {

// A value's text form as the version and interval rules read it: "2" for the text "2", "15.5" for
// the number 15.5, "null" for null; only a decimal integer form parses.
std::optional<std::int64_t> lenientInteger(const std::optional<JsonValue> &v) {
    if (!v) return std::nullopt;
    if (v->isInteger()) return v->toInteger();
    if (!v->isString()) return std::nullopt;  // reals, booleans, null, lists and objects never parse
    bool ok = false;
    // The text "15" gives 15, while "15.5" or "abc" leaves ok false and yields no value, so the
    // caller chooses the fallback.
    const qlonglong n = v->toString().toLongLong(&ok, 10);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

void writeSeeds(JsonWriter &w, const AppPaletteSeeds &seeds) {
    w.beginObject();
    // Each colour is stored as a JSON integer holding its ARGB value, not as a hex string.
    w.field("pageBackground", static_cast<std::int64_t>(seeds.pageBackground.toArgb32()));
    w.field("ink", static_cast<std::int64_t>(seeds.ink.toArgb32()));
    w.field("accent", static_cast<std::int64_t>(seeds.accent.toArgb32()));
    w.field("highlight", static_cast<std::int64_t>(seeds.highlight.toArgb32()));
    w.endObject();
}

}  // namespace

void AppDataBackup::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("format", kFormat);
    // This is the version the object holds, so a backup that was read keeps its own number when
    // written again.
    w.field("version", version);
    w.field("exportedAt", exportedAt.toUtc());
    w.key("todos");
    writeTodoList(w, todos);
    w.key("categories");
    w.beginArray();
    for (const TodoCategory &c : categories) c.writeJson(w);
    w.endArray();
    w.key("settings");
    // The object is written even when no setting is set. A member left out reads back as unset,
    // which keeps "never set" apart from an explicit false.
    w.beginObject();
    if (language) w.field("language", *language);
    if (colorSchemeId) w.field("colorSchemeId", *colorSchemeId);
    if (customPalette) {
        w.key("customPalette");
        writeSeeds(w, *customPalette);
    }
    if (reduceMotion) w.field("reduceMotion", *reduceMotion);
    if (fontFamilyId) w.field("fontFamilyId", *fontFamilyId);
    if (customFontFamily && !customFontFamily->isEmpty()) w.field("customFontFamily", *customFontFamily);
    if (fontScale) w.field("fontScale", *fontScale);
    if (ambientSound) w.field("ambientSound", *ambientSound);
    if (showsCompanionOverlay) w.field("showsCompanionOverlay", *showsCompanionOverlay);
    if (notificationsEnabled) w.field("notificationsEnabled", *notificationsEnabled);
    if (autoMinimizeOnFocusStart) w.field("autoMinimizeOnFocusStart", *autoMinimizeOnFocusStart);
    if (syncIntervalMinutes) w.field("syncIntervalMinutes", *syncIntervalMinutes);
    w.endObject();
    w.endObject();
}

QByteArray AppDataBackup::toJsonBytes() const {
    QByteArray out;
    out.reserve(todos.size() * 1600 + categories.size() * 600 + 1024);
    JsonWriter w(out, JsonWriter::Style::Indented);
    writeJson(w);
    return out;
}

// Goes through the text form so that writeJson stays the one place that names the members.
// QJsonObject does not keep the order in which they were written.
QJsonObject AppDataBackup::toJson() const {
    QByteArray out;
    JsonWriter w(out);
    writeJson(w);
    return QJsonDocument::fromJson(out).object();
}

AppDataBackup AppDataBackup::fromJson(const JsonObject &o, const Instant &now) {
    // A file without a format tag is accepted; only a different tag is refused.
    if (const auto format = json::optionalString(o, "format"); format && *format != kFormat)
        throw StateError(kWrongFormatMessage);

    AppDataBackup b;
    b.version = lenientInteger(o.value("version")).value_or(1);
    if (b.version > kCurrentVersion) throw StateError(kTooNewMessage);

    const auto todos = o.value("todos");
    if (!todos || !todos->isArray()) throw StateError(kMissingTodosMessage);
    const JsonArray todoArray = todos->toArray();
    b.todos.reserve(todoArray.size());
    for (const JsonValue v : todoArray)
        if (v.isObject()) b.todos.append(Todo::fromJson(v.toObject()));

    if (const auto categories = o.value("categories"); categories && categories->isArray()) {
        for (const JsonValue v : categories->toArray()) {
            if (!v.isObject()) continue;
            TodoCategory c = TodoCategory::fromJson(v.toObject());
            if (!c.name.trimmed().isEmpty()) b.categories.append(std::move(c));
        }
    }

    std::optional<JsonObject> settings;
    if (const auto s = o.value("settings"); s && s->isObject()) settings = s->toObject();

    b.exportedAt = json::optionalInstant(o, "exportedAt").value_or(now).toUtc();

    if (settings) {
        const JsonObject &s = *settings;
        b.language = json::optionalString(s, "language");
        b.colorSchemeId = json::optionalString(s, "colorSchemeId");
        if (const auto seeds = s.value("customPalette")) b.customPalette = AppPaletteSeeds::fromJson(*seeds);
        b.reduceMotion = json::optionalBool(s, "reduceMotion");
        b.fontFamilyId = json::optionalString(s, "fontFamilyId");
        b.customFontFamily = json::optionalString(s, "customFontFamily");
        // A scale that is not a number is ignored and stays unset.
        if (const auto scale = s.value("fontScale"); scale && scale->isNumber()) b.fontScale = scale->toDouble();
        b.ambientSound = json::optionalBool(s, "ambientSound");
        b.showsCompanionOverlay = json::optionalBool(s, "showsCompanionOverlay");
        b.notificationsEnabled = json::optionalBool(s, "notificationsEnabled");
        b.autoMinimizeOnFocusStart = json::optionalBool(s, "autoMinimizeOnFocusStart");
        // Uses the same rule as the version: 15 and "15" both give 15, while 15.5 leaves the
        // interval unset.
        b.syncIntervalMinutes = lenientInteger(s.value("syncIntervalMinutes"));
    }
    return b;
}

AppDataBackup AppDataBackup::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

AppDataBackup AppDataBackup::fromFileBytes(const QByteArray &bytes, const Instant &now) {
    // Stateless makes a multi-byte sequence cut off at the end of the file count as an error
    // instead of being held for a further call. Decoding runs when the result is converted to a
    // QString, so hasError() must be read after that assignment.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) throw FormatError(QStringLiteral("The backup file is not UTF-8 text"));
    const auto doc = JsonDocument::parse(bytes);
    if (!doc->root().isObject()) throw StateError(kNotAnObjectMessage);
    return fromJson(doc->root().toObject(), now);
}

// Works through an index from id to position in the merged list. Positions stay valid because
// entries are only appended or replaced in place until the final sort, after which the index is no
// longer used.
QList<Todo> AppDataBackup::mergeTodos(const QList<Todo> &current, const QList<Todo> &imported) {
    QList<Todo> merged;
    merged.reserve(current.size() + imported.size());
    QHash<QString, qsizetype> indexById;
    indexById.reserve(current.size() + imported.size());
    // A repeated id keeps its first place and its last value, like a map filled in order.
    auto put = [&](const Todo &t) {
        const auto it = indexById.constFind(t.id);
        if (it == indexById.constEnd()) {
            indexById.insert(t.id, merged.size());
            merged.append(t);
        } else {
            merged[*it] = t;
        }
    };
    for (const Todo &t : current) put(t);
    for (const Todo &incoming : imported) {
        const auto it = indexById.constFind(incoming.id);
        if (it == indexById.constEnd()) {
            put(incoming);
            continue;
        }
        const Todo &existing = merged.at(*it);
        const bool newer = incoming.updatedAt.isAfter(existing.updatedAt);
        const bool deletedAtSameTime = incoming.updatedAt.isAtSameMomentAs(existing.updatedAt) &&
                                       incoming.deletedAt.has_value() && !existing.deletedAt.has_value();
        if (newer || deletedAtSameTime) merged[*it] = incoming;
    }
    // The sort must be stable so that equal sortOrder values keep merge order, current before
    // newly added. Current A(2), B(1) with imported C(1) gives B, C, A.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Todo &a, const Todo &b) { return a.sortOrder < b.sortOrder; });
    return merged;
}

QString AppDataBackup::suggestedFileName() const {
    const Instant::Fields f = exportedAt.toLocal().fields();
    // A local export time of 5 March 2024, 09:07 gives "quillmere-backup-20240305-0907.json".
    return QStringLiteral("quillmere-backup-%1%2%3-%4%5.json")
        .arg(f.year)
        .arg(f.month, 2, 10, QLatin1Char('0'))
        .arg(f.day, 2, 10, QLatin1Char('0'))
        .arg(f.hour, 2, 10, QLatin1Char('0'))
        .arg(f.minute, 2, 10, QLatin1Char('0'));
}
