#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

// Blocking file helpers of the worker service. Paths use forward slashes.
//
// A workspace is any folder the user picks, often a cloned repository, so its mailbox can hold
// whatever a repository can: a FIFO (opening one for reading blocks), a link to a device or to a
// file or folder anywhere else. The readers therefore take a file only when it is a regular file
// inside the mailbox root (`root`: the workspace's ".tobbin" folder) with no link on its way, and
// only up to a size cap.
namespace TobbinMailboxFiles {
// Task, result and heartbeat files hold a few KB (a task carries the todo's note and the system
// prompt); 1 MiB leaves a wide margin and still bounds what a stray file can cost.
inline constexpr qint64 kRecordCap = qint64(1) << 20;
// How paths compare on this system's file systems.
inline constexpr Qt::CaseSensitivity kPathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif
// Logs and conversation files carry whole agent transcripts, megabytes on a long task.
inline constexpr qint64 kLogCap = qint64(128) << 20;

// The first folder from the mailbox root (".tobbin") down to `folderPath`, both included, that
// holds something other than a real folder (a link, a junction, a file), as its path; none when
// each is a real folder or missing. Nothing in or below such a folder is a mailbox file, and no
// writer enters it.
std::optional<QString> firstBlockedFolder(const QString &folderPath);
// Names of the mailbox files (see isFile) directly in the folder whose name ends with the suffix
// (exactly, or in any letter case), in listing order; a missing folder gives none.
QStringList fileNamesEndingWith(const QString &root, const QString &folderPath, const QString &suffix,
                                Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Names of the folders directly in the folder, in listing order.
QStringList folderNames(const QString &folderPath);
// True when the path names a regular file inside the root, with no link on its way below it.
bool isFile(const QString &root, const QString &path);
// The file's bytes; none when it is no mailbox file (see isFile), holds more than `maxBytes` or
// cannot be read. Never blocks on a special file.
std::optional<QByteArray> readBytes(const QString &root, const QString &path, qint64 maxBytes);
// The file's text as strict UTF-8; none when readBytes gives none or the bytes are not UTF-8.
std::optional<QString> readText(const QString &root, const QString &path, qint64 maxBytes = kRecordCap);
// A log's text: bytes that are not UTF-8 become replacement characters, so an agent's stray
// output never hides the rest of its log. None when readBytes gives none.
std::optional<QString> readLogText(const QString &root, const QString &path, qint64 maxBytes = kLogCap);
// What a log that exists but cannot be read raises (a fixed text; the screens translate it).
inline const QString kUnreadableLogMessage = QStringLiteral("无法读取执行日志。");
// The writers below never follow a link: every folder from the workspace down to the file
// (".tobbin" and below) is entered only when it is a real folder, and a file is written only when
// its name holds a regular file or nothing. A link, FIFO or folder planted at any of those names
// is refused with a StateError that says so; the file it points to is never touched.
//
// Writes `bytes` to `temporaryPath` (created afresh, in the same folder) and renames it over
// `finalPath`, so a reader of the final name sees the old file or the whole new one, and a hard
// link standing at the final name loses that name without its other names seeing the write.
// Nothing here writes into an existing file.
void writeThenRename(const QString &temporaryPath, const QString &finalPath, const QByteArray &bytes);
// Creates the file with `bytes` when nothing (not even a dangling link) stands at its name; true
// when it wrote.
bool writeIfMissing(const QString &path, const QByteArray &bytes);
// Deletes the file when it exists (a link there is removed, never its target); nothing when a
// folder on its way is missing or no real folder. StateError when it exists and cannot be deleted.
void removeIfExists(const QString &path);
// Creates the folder with missing parents. StateError on failure or when a link stands on the way.
void makeFolder(const QString &path);
}  // namespace TobbinMailboxFiles
