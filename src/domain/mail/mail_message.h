#pragma once

#include "core/instant.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <optional>

class JsonValue;
class JsonWriter;

// What a message is about. Stored by value name; an unknown name reads as system.
enum class MailCategory { system, tobbin, account };
// The messages the application makes itself. Stored by value name.
enum class SystemMailTemplate { accountSignedIn };

QString mailCategoryName(MailCategory category);
std::optional<MailCategory> mailCategoryFromName(const QString &name);
QString systemMailTemplateName(SystemMailTemplate mailTemplate);
std::optional<SystemMailTemplate> systemMailTemplateFromName(const QString &name);
MailCategory mailCategoryForTemplate(SystemMailTemplate mailTemplate);

using MailParams = QMap<QString, QString>;

// One system mail. Every message has a template, a title or a body.
struct MailMessage {
    QString id;
    MailCategory category = MailCategory::system;
    Instant createdAt;
    std::optional<SystemMailTemplate> mailTemplate;  // "template" in JSON
    MailParams params;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<Instant> readAt;  // none: unread

    bool isRead() const { return readAt.has_value(); }

    // A copy with a new read time, or without one (the clear flag wins).
    MailMessage copyWith(std::optional<Instant> readAt, bool clearReadAt = false) const;

    // Keys: "id", "category", "createdAt" (as held), then only when set "template", "params" (when
    // not empty), "title", "body", "readAt".
    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    // Lenient: server mails come in several older shapes ("mailId", "messageId", "created_at",
    // "publishedAt" in milliseconds, "content", "read_at"). None when the value is not a usable message.
    static std::optional<MailMessage> fromJson(const JsonValue &value);
    static std::optional<MailMessage> fromJson(const QJsonValue &value);

    // "local:<template>:<trimmed account id>", or "local:<template>" for an empty account id.
    static QString localId(const QString &accountId, SystemMailTemplate mailTemplate);

    friend bool operator==(const MailMessage &, const MailMessage &) = default;
};

// What a local message is made from.
struct SystemMailDraft {
    SystemMailTemplate mailTemplate = SystemMailTemplate::accountSignedIn;
    MailParams params;
    QString account;
};
