/*
 * Keeps a mailbox as an unchanging value behind a shared pointer: an operation reads the current
 * lists, builds new ones and returns a new MailboxData, or returns itself when there is nothing to
 * do. New mail and loaded JSON both pass through sortedMailbox and then trimmedMailbox, and that
 * order matters because trimming takes position as age. Deleting leaves the id behind as a
 * tombstone, which receiveAll checks before it adds a message. Changes of read state keep
 * positions and tombstones as they are.
 */
#include "domain/mail/mailbox_data.h"

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

#include <QtCore/QSet>

qsizetype unreadMailCount(const QList<MailMessage> &messages) {
    return std::count_if(messages.begin(), messages.end(), [](const MailMessage &m) { return !m.readAt; });
}

QList<MailMessage> sortedMailbox(QList<MailMessage> messages) {
    std::stable_sort(messages.begin(), messages.end(), [](const MailMessage &a, const MailMessage &b) {
        // Equal times fall through to the id, so two messages created in the same microsecond have
        // a fixed order whichever arrived first.
        if (a.createdAt.microsSinceEpoch() != b.createdAt.microsSinceEpoch()) return a.createdAt.isAfter(b.createdAt);
        return QString::compare(a.id, b.id) > 0;
    });
    return messages;
}

QList<MailMessage> trimmedMailbox(const QList<MailMessage> &sorted) {
    if (sorted.size() <= MailboxData::kMaxMessages) return sorted;
    qsizetype toDrop = sorted.size() - MailboxData::kMaxMessages;
    QList<bool> dropped(sorted.size(), false);
    // Both passes walk from the end, where the oldest messages are. With 203 messages of which 2
    // are read, this pass drops the 2 read ones and the next drops the oldest unread one.
    for (qsizetype i = sorted.size() - 1; i >= 0 && toDrop > 0; --i) {
        if (sorted[i].readAt) {
            dropped[i] = true;
            --toDrop;
        }
    }
    for (qsizetype i = sorted.size() - 1; i >= 0 && toDrop > 0; --i) {
        if (!dropped[i]) {
            dropped[i] = true;
            --toDrop;
        }
    }
    QList<MailMessage> out;
    out.reserve(MailboxData::kMaxMessages);
    for (qsizetype i = 0; i < sorted.size(); ++i)
        if (!dropped[i]) out.append(sorted[i]);
    return out;
}

QStringList capDeletedIds(const QStringList &ids) {
    if (ids.size() <= MailboxData::kMaxDeletedIds) return ids;
    // New ids are appended at the end, so a list of 302 loses its first two.
    return ids.mid(ids.size() - MailboxData::kMaxDeletedIds);
}

MailboxData::MailboxData() {
    // One shared instance, so two default mailboxes pass isSameAs by pointer alone.
    static const auto empty = std::make_shared<const Data>();
    m_data = empty;
}

MailboxData::MailboxData(QList<MailMessage> messages, QStringList deletedIds)
    : m_data(std::make_shared<const Data>(Data{std::move(messages), std::move(deletedIds)})) {}

std::optional<MailMessage> MailboxData::byId(const QString &id) const {
    for (const MailMessage &m : messages())
        if (m.id == id) return m;
    return std::nullopt;
}

qsizetype MailboxData::unreadCount() const { return unreadMailCount(messages()); }

MailboxData MailboxData::receiveAll(const QList<MailMessage> &incoming) const {
    const QSet<QString> tombstones(deletedIds().begin(), deletedIds().end());
    QSet<QString> known;
    for (const MailMessage &m : messages()) known.insert(m.id);
    QList<MailMessage> added;
    for (const MailMessage &m : incoming) {
        if (tombstones.contains(m.id) || known.contains(m.id)) continue;
        // Adding the id at once also catches a repeat inside the same batch: the first copy wins.
        // A message already held is left alone, together with its read time.
        known.insert(m.id);
        added.append(m);
    }
    if (added.isEmpty()) return *this;
    // Messages dropped by trimming get no tombstone, since the deleted ids are passed on
    // unchanged.
    return MailboxData(trimmedMailbox(sortedMailbox(messages() + added)), deletedIds());
}

MailboxData MailboxData::deleteMails(const QStringList &ids) const {
    if (ids.isEmpty()) return *this;
    const QSet<QString> wanted(ids.begin(), ids.end());
    // Collects only ids that are really held, so asking to delete an unknown id leaves no
    // tombstone.
    QStringList removed;
    QList<MailMessage> kept;
    for (const MailMessage &m : messages()) {
        if (wanted.contains(m.id))
            removed.append(m.id);
        else
            kept.append(m);
    }
    if (removed.isEmpty()) return *this;
    QStringList tombstones = deletedIds();
    QSet<QString> present(tombstones.begin(), tombstones.end());
    for (const QString &id : removed) {
        // An id already on the list keeps its old place, so it gets no later turn under the cap.
        if (present.contains(id)) continue;
        present.insert(id);
        tombstones.append(id);
    }
    return MailboxData(std::move(kept), capDeletedIds(tombstones));
}

MailboxData MailboxData::markRead(const QString &id, bool read, const Instant &now) const {
    const auto &list = messages();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id != id) continue;
        // Marking a read message as read again ends here, so the first read time is kept.
        if (list[i].isRead() == read) return *this;
        QList<MailMessage> next = list;
        next[i] = read ? list[i].copyWith(now) : list[i].copyWith(std::nullopt, true);
        return MailboxData(std::move(next), deletedIds());
    }
    return *this;
}

MailboxData MailboxData::markAllRead(const Instant &now) const {
    if (unreadCount() == 0) return *this;
    QList<MailMessage> next = messages();
    for (MailMessage &m : next)
        if (!m.readAt) m.readAt = now;
    return MailboxData(std::move(next), deletedIds());
}

// Goes through deleteMails, so cleared messages leave tombstones and receiveAll refuses them for
// as long as those ids stay within the cap.
MailboxData MailboxData::clearRead() const {
    QStringList readIds;
    for (const MailMessage &m : messages())
        if (m.readAt) readIds.append(m.id);
    if (readIds.isEmpty()) return *this;
    return deleteMails(readIds);
}

void MailboxData::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.key("messages");
    w.beginArray();
    for (const MailMessage &m : messages()) m.writeJson(w);
    w.endArray();
    if (!deletedIds().isEmpty()) {
        w.key("deletedIds");
        w.beginArray();
        for (const QString &id : deletedIds()) w.value(id);
        w.endArray();
    }
    w.endObject();
}

QByteArray MailboxData::toJsonBytes() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w);
    return bytes;
}

QJsonObject MailboxData::toJson() const { return JsonDocument::parse(toJsonBytes())->root().toObject().toQt(); }

MailboxData MailboxData::fromJson(const JsonValue &value) {
    if (!value.isObject()) return MailboxData();
    const JsonObject o = value.toObject();
    QList<MailMessage> messages;
    if (const auto list = o.value("messages"); list && list->isArray()) {
        for (const JsonValue v : list->toArray())
            if (auto m = MailMessage::fromJson(v)) messages.append(std::move(*m));
    }
    QStringList deleted;
    if (const auto list = o.value("deletedIds"); list && list->isArray()) {
        for (const JsonValue v : list->toArray()) {
            if (!v.isString()) continue;
            const QString id = v.toString().trimmed();
            if (!id.isEmpty()) deleted.append(id);
        }
    }
    return MailboxData(trimmedMailbox(sortedMailbox(std::move(messages))), capDeletedIds(deleted));
}

MailboxData MailboxData::fromJson(const QJsonValue &value) {
    const auto doc = JsonDocument::fromQt(value);
    return fromJson(doc->root());
}
