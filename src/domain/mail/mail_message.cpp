/*
 * Turns one mail message into JSON and back, and maps its two enums to the names they are stored
 * under. toJson writes bytes with writeJson and parses them again, so both output forms come from
 * the same field list. Reading tries several key names for some fields and refuses the whole
 * message when the id, the creation time or the content is unusable. An unusable category, read
 * time or template name does not refuse it by itself: the field just keeps its default.
 */
#include "domain/mail/mail_message.h"

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

#include <QtCore/QLocale>
#include <initializer_list>
#include <string_view>

namespace {
// Indexed by the value of MailCategory, so the order here must follow the enum. Adding a category
// means changing both, plus the count of 3 in mailCategoryFromName.
const QString kCategoryNames[] = {QStringLiteral("system"), QStringLiteral("tobbin"), QStringLiteral("account")};
const QString kTemplateNames[] = {QStringLiteral("accountSignedIn")};

// Milliseconds since the epoch are accepted for years 1 to 9999 only: anything wider cannot be a
// publication time and would overflow the microsecond clock.
constexpr std::int64_t kMinMillis = -62135596800000LL;
constexpr std::int64_t kMaxMillis = 253402300799999LL;

// The first of the keys whose value is present and not null: only a missing or null value passes
// on to the next key.
std::optional<JsonValue> firstPresent(const JsonObject &o, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        const auto v = o.value(key);
        if (v && !v->isNull()) return v;
    }
    return std::nullopt;
}

// A string is parsed as a time, and an integer counts as milliseconds, so 1500 becomes 1500000
// microseconds. Other types and integers out of range give none. The range check has to come
// before the multiplication.
std::optional<Instant> toTime(const JsonValue &v) {
    if (v.isString()) return Instant::tryParse(v.toString().trimmed());
    if (v.isInteger()) {
        const std::int64_t ms = v.toInteger();
        if (ms < kMinMillis || ms > kMaxMillis) return std::nullopt;
        return Instant::fromMicrosLocal(ms * 1000);
    }
    return std::nullopt;
}

std::optional<QString> nonBlankText(const std::optional<JsonValue> &v) {
    if (!v || !v->isString()) return std::nullopt;
    const QString t = v->toString().trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Params are held as text, so each JSON type needs a text form: true becomes "true", a real number
// the shortest digits that read back as the same value, and an array or object its JSON text.
QString textForm(const JsonValue &v) {
    switch (v.type()) {
    case JsonType::String: return v.toString();
    case JsonType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonType::Integer: return QString::number(v.toInteger());
    case JsonType::Real: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: return QString::fromUtf8(writeJson(v.toQt()));
    }
}
}  // namespace

QString mailCategoryName(MailCategory category) { return kCategoryNames[static_cast<int>(category)]; }

std::optional<MailCategory> mailCategoryFromName(const QString &name) {
    for (int i = 0; i < 3; ++i)
        if (name == kCategoryNames[i]) return static_cast<MailCategory>(i);
    return std::nullopt;
}

QString systemMailTemplateName(SystemMailTemplate mailTemplate) {
    return kTemplateNames[static_cast<int>(mailTemplate)];
}

std::optional<SystemMailTemplate> systemMailTemplateFromName(const QString &name) {
    if (name == kTemplateNames[0]) return SystemMailTemplate::accountSignedIn;
    return std::nullopt;
}

MailCategory mailCategoryForTemplate(SystemMailTemplate mailTemplate) {
    switch (mailTemplate) {
    case SystemMailTemplate::accountSignedIn: return MailCategory::account;
    }
    return MailCategory::system;
}

MailMessage MailMessage::copyWith(std::optional<Instant> newReadAt, bool clearReadAt) const {
    MailMessage m = *this;
    // Passing none keeps the old read time, which is why removing it needs the separate flag.
    if (newReadAt) m.readAt = newReadAt;
    if (clearReadAt) m.readAt.reset();
    return m;
}

void MailMessage::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("id", id);
    w.field("category", mailCategoryName(category));
    w.field("createdAt", createdAt);
    if (mailTemplate) w.field("template", systemMailTemplateName(*mailTemplate));
    if (!params.isEmpty()) {
        w.key("params");
        w.beginObject();
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            w.key(it.key());
            w.value(it.value());
        }
        w.endObject();
    }
    if (title) w.field("title", *title);
    if (body) w.field("body", *body);
    if (readAt) w.field("readAt", *readAt);
    w.endObject();
}

QJsonObject MailMessage::toJson() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w);
    return JsonDocument::parse(bytes)->root().toObject().toQt();
}

std::optional<MailMessage> MailMessage::fromJson(const JsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    const JsonObject o = value.toObject();
    MailMessage m;

    const auto id = firstPresent(o, {"id", "mailId", "messageId"});
    // The type is checked only after the key is chosen: {"id": 7, "mailId": "a"} picks the number
    // 7, which is not text, and the message is refused without a look at "mailId".
    const auto idText = nonBlankText(id);
    if (!idText) return std::nullopt;
    m.id = *idText;

    const auto created = firstPresent(o, {"createdAt", "created_at", "publishedAt"});
    const auto createdAt = created ? toTime(*created) : std::nullopt;
    if (!createdAt) return std::nullopt;
    m.createdAt = *createdAt;

    // An unknown template name leaves mailTemplate unset, so such a mail survives only through its
    // own title or body.
    if (const auto t = nonBlankText(o.value("template"))) m.mailTemplate = systemMailTemplateFromName(*t);
    m.title = nonBlankText(o.value("title"));
    m.body = nonBlankText(firstPresent(o, {"body", "content"}));
    if (!m.mailTemplate && !m.title && !m.body) return std::nullopt;

    if (const auto c = nonBlankText(o.value("category")))
        m.category = mailCategoryFromName(*c).value_or(MailCategory::system);

    if (const auto params = o.value("params"); params && params->isObject()) {
        params->toObject().forEach([&](const QString &key, const JsonValue &v) {
            // A null param is left out rather than stored as text.
            if (!v.isNull()) m.params.insert(key, textForm(v));
        });
    }

    // A read time that cannot be parsed gives none, so the message counts as unread instead of
    // being refused.
    if (const auto read = firstPresent(o, {"readAt", "read_at"})) m.readAt = toTime(*read);
    return m;
}

std::optional<MailMessage> MailMessage::fromJson(const QJsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    const auto doc = JsonDocument::fromQt(value);
    return fromJson(doc->root());
}

QString MailMessage::localId(const QString &accountId, SystemMailTemplate mailTemplate) {
    const QString account = accountId.trimmed();
    const QString base = QStringLiteral("local:") + systemMailTemplateName(mailTemplate);
    return account.isEmpty() ? base : base + QLatin1Char(':') + account;
}
