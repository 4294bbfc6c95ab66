#pragma once

#include "domain/mail/mail_message.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <memory>
#include <optional>

class JsonValue;
class JsonWriter;

// One owner's mailbox: at most 200 messages, newest first, and at most 300 ids of deleted
// messages (tombstones, oldest first) that are never received again.
//
// Immutable and shared. An operation that changes nothing returns the very same mailbox
// (isSameAs is true), so a caller can skip saving and notifying.
class MailboxData {
public:
    static constexpr qsizetype kMaxMessages = 200;
    static constexpr qsizetype kMaxDeletedIds = 300;

    MailboxData();  // the empty mailbox
    // Takes the lists as they are: callers that build a mailbox from outside data use fromJson.
    MailboxData(QList<MailMessage> messages, QStringList deletedIds);

    const QList<MailMessage> &messages() const { return m_data->messages; }
    const QStringList &deletedIds() const { return m_data->deletedIds; }
    bool isEmpty() const { return m_data->messages.isEmpty(); }  // tombstones do not count
    bool isSameAs(const MailboxData &other) const { return m_data == other.m_data; }
    std::optional<MailMessage> byId(const QString &id) const;
    qsizetype unreadCount() const;

    MailboxData receiveAll(const QList<MailMessage> &incoming) const;
    MailboxData deleteMails(const QStringList &ids) const;
    MailboxData markRead(const QString &id, bool read, const Instant &now) const;
    MailboxData markAllRead(const Instant &now) const;
    MailboxData clearRead() const;

    // "messages" (always), "deletedIds" (only when not empty).
    void writeJson(JsonWriter &w) const;
    QByteArray toJsonBytes() const;
    QJsonObject toJson() const;
    // Never fails: a value that is not an object gives the empty mailbox, unusable messages and
    // tombstones are dropped one by one; the rest is sorted, trimmed to 200 and capped to 300.
    static MailboxData fromJson(const JsonValue &value);
    static MailboxData fromJson(const QJsonValue &value);

    friend bool operator==(const MailboxData &a, const MailboxData &b) {
        return a.isSameAs(b) || (a.messages() == b.messages() && a.deletedIds() == b.deletedIds());
    }

private:
    struct Data {
        QList<MailMessage> messages;
        QStringList deletedIds;
    };
    explicit MailboxData(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
    std::shared_ptr<const Data> m_data;
};

qsizetype unreadMailCount(const QList<MailMessage> &messages);
// Newest first: by createdAt descending, then id descending in code-unit order.
QList<MailMessage> sortedMailbox(QList<MailMessage> messages);
// Keeps 200 of a sorted list: read messages go first, oldest first, unread ones only when the
// read ones are not enough.
QList<MailMessage> trimmedMailbox(const QList<MailMessage> &sorted);
// The last 300 ids.
QStringList capDeletedIds(const QStringList &ids);
