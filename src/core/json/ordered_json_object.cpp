#include "core/json/ordered_json_object.h"

#include "core/app_error.h"
#include "core/json/json_reader.h"

#include <QtCore/QJsonDocument>

OrderedJsonObject::OrderedJsonObject(const QJsonObject &object)
    : m_text(QJsonDocument(object).toJson(QJsonDocument::Compact)) {}

OrderedJsonObject OrderedJsonObject::fromObject(const JsonObject &object) {
    return written([&](JsonWriter &w) {
        w.beginObject();
        object.forEach([&](const QString &key, const JsonValue &member) {
            w.key(key);
            w.value(member);
        });
        w.endObject();
    });
}

OrderedJsonObject OrderedJsonObject::fromJsonText(const QByteArray &utf8) {
    const auto doc = JsonDocument::parse(utf8);
    if (!doc->root().isObject()) throw FormatError(QStringLiteral("expected a JSON object"));
    return fromObject(doc->root().toObject());
}

// Read with our reader and put together member by member: Qt's reader files its keys by comparing
// them in their UTF-8 and UTF-16 forms, which order a lone surrogate differently, so beside a key
// holding one, a key such as an emoji was sorted where no look-up finds it.
QJsonObject OrderedJsonObject::toQt() const { return JsonDocument::parse(m_text)->root().toObject().toQt(); }

QStringList OrderedJsonObject::keys() const {
    const auto doc = JsonDocument::parse(m_text);
    QStringList out;
    doc->root().toObject().forEach([&](const QString &key, const JsonValue &) { out.append(key); });
    return out;
}

bool OrderedJsonObject::contains(const QString &key) const {
    // Keys compared decoded: the writer escapes some characters, so a key's bytes can differ.
    const auto doc = JsonDocument::parse(m_text);
    bool found = false;
    doc->root().toObject().forEach([&](const QString &k, const JsonValue &) { found = found || k == key; });
    return found;
}

QJsonValue OrderedJsonObject::value(const QString &key) const {
    // Only the member asked for is converted; a later member of the same key wins, as in toQt().
    const auto doc = JsonDocument::parse(m_text);
    QJsonValue out(QJsonValue::Undefined);
    doc->root().toObject().forEach([&](const QString &k, const JsonValue &member) {
        if (k == key) out = member.toQt();
    });
    return out;
}
