#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

// Blocking file helpers of the worker service. Paths use forward slashes.
namespace TobbinMailboxFiles {
// Names of the regular files directly in the folder whose name ends with the suffix (exactly, or
// in any letter case), in listing order; a missing folder gives none.
QStringList fileNamesEndingWith(const QString &folderPath, const QString &suffix,
                                Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Names of the folders directly in the folder, in listing order.
QStringList folderNames(const QString &folderPath);
bool isFile(const QString &path);
// The file's text as strict UTF-8; none when it cannot be opened or read or is not UTF-8.
std::optional<QString> readText(const QString &path);
// Writes `bytes` to `temporaryPath` (flushed) and renames it over `finalPath`, so a reader of the
// final name sees the old file or the whole new one. StateError on failure.
void writeThenRename(const QString &temporaryPath, const QString &finalPath, const QByteArray &bytes);
// Writes the file in place (flushed). StateError on failure.
void writeDirectly(const QString &path, const QByteArray &bytes);
// Deletes the file when it exists. StateError when it exists and cannot be deleted.
void removeIfExists(const QString &path);
// Creates the folder with missing parents. StateError on failure.
void makeFolder(const QString &path);
}  // namespace TobbinMailboxFiles
