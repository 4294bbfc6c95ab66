/*
 * Checks ids character by character against a short list of permitted characters. The validity
 * tests judge the id exactly as given, while the require and sanitize functions trim it first,
 * test the trimmed text and return that same text, so a caller uses precisely what was tested.
 */
#include "platform/desktop_execution/tobbin_mailbox_ids.h"

#include "core/app_error.h"

namespace {

constexpr qsizetype kMaxSessionIdLength = 128;

// Compares code units because QChar's own letter and digit tests would also accept accented
// letters and digits of other scripts.
bool isAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

template <typename Allowed>
bool allOf(const QString &id, Allowed allowed) {
    // The loop would accept an empty id, as it has no character to refuse.
    if (id.isEmpty()) return false;
    for (const QChar c : id) {
        if (!allowed(c)) return false;
    }
    return true;
}

}  // namespace

namespace TobbinMailboxIds {

bool isValidTaskId(const QString &id) {
    return allOf(id, [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; });
}

bool isValidWorkerId(const QString &id) {
    return allOf(id, [](QChar c) { return isAsciiLetterOrDigit(c) || c == u'.' || c == u'_' || c == u'-'; });
}

// 128 characters pass and 129 fail, before any character is looked at.
bool isValidSessionId(const QString &id) {
    return id.size() <= kMaxSessionIdLength && allOf(id, [](QChar c) {
               return isAsciiLetterOrDigit(c) || c == u'.' || c == u'_' || c == u':' || c == u'-';
           });
}

QString requireTaskId(const QString &id) {
    const QString trimmed = id.trimmed();
    if (!isValidTaskId(trimmed)) throw ArgumentError(QStringLiteral("Invalid task id: ") + id);
    return trimmed;
}

QString requireSessionId(const QString &id) {
    const QString trimmed = id.trimmed();
    if (!isValidSessionId(trimmed)) throw ArgumentError(QStringLiteral("Invalid session id: ") + id);
    return trimmed;
}

std::optional<QString> sanitizedWorkerId(const std::optional<QString> &id) {
    if (!id) return std::nullopt;
    const QString trimmed = id->trimmed();
    if (!isValidWorkerId(trimmed)) return std::nullopt;
    return trimmed;
}

}  // namespace TobbinMailboxIds
