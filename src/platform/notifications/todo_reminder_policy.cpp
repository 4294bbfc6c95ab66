#include "platform/notifications/todo_reminder_policy.h"

#include "domain/todo/todo.h"

namespace todo_reminder_policy {

namespace {
const QString kPayloadPrefix = QStringLiteral("todo:");
}

bool shouldScheduleTodoReminder(const Todo &todo, const Instant &now) {
    if (todo.deletedAt) return false;
    if (todo.status == TodoStatus::completed || todo.status == TodoStatus::archived) return false;
    return todo.reminderAt && todo.reminderAt->isAfter(now);
}

int notificationIdForTodo(const QString &key) {
    // 64-bit FNV-1a over the UTF-8 bytes: fixed for ever, unlike qHash, which is seeded per process.
    std::uint64_t hash = 14695981039346656037ULL;
    const auto mix = [&hash](const QByteArray &bytes) {
        for (const char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
    };
    mix(QByteArrayLiteral("todo_reminder"));
    mix(QByteArrayLiteral("\x1f"));
    mix(key.toUtf8());
    // Fold the high half in so every byte of the key reaches the kept bits.
    const std::uint64_t folded = hash ^ (hash >> 31) ^ (hash >> 62);
    return static_cast<int>(folded & 0x7fffffffULL);
}

QString reminderPayloadForTodo(const QString &todoId) { return kPayloadPrefix + todoId; }

std::optional<QString> todoIdFromReminderPayload(const QString &payload) {
    if (!payload.startsWith(kPayloadPrefix)) return std::nullopt;
    const QString id = payload.mid(kPayloadPrefix.size());
    if (id.isEmpty()) return std::nullopt;
    return id;
}

}  // namespace todo_reminder_policy
