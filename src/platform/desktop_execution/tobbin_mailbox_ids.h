#pragma once

#include <QtCore/QString>
#include <optional>

// Ids that end up in mailbox file and folder names. Task ids and session ids arrive from synced
// records and from files other processes wrote, so each is checked before a path is built from it:
// an id that could climb out of its folder ("..", a slash, a drive letter) or expand in a shell
// ("%PATH%") is refused, never joined.
namespace TobbinMailboxIds {
// Todo ids are decimal digits.
bool isValidTaskId(const QString &id);
// Letters A-Z and a-z, digits, ".", "_" and "-"; not empty. The id is taken as it is (not trimmed).
bool isValidWorkerId(const QString &id);
// Letters, digits, ".", "_", ":" and "-"; 1 to 128 characters.
bool isValidSessionId(const QString &id);

// The trimmed id, or ArgumentError naming what was refused.
QString requireTaskId(const QString &id);
QString requireSessionId(const QString &id);
// The trimmed id when it is a valid worker id, else none.
std::optional<QString> sanitizedWorkerId(const std::optional<QString> &id);
}  // namespace TobbinMailboxIds
