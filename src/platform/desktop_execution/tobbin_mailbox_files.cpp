#include "platform/desktop_execution/tobbin_mailbox_files.h"

#include "core/app_error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <filesystem>
#include <system_error>

namespace TobbinMailboxFiles {

QStringList fileNamesEndingWith(const QString &folderPath, const QString &suffix, Qt::CaseSensitivity cs) {
    QStringList out;
    const QDir folder(folderPath);
    if (!folder.exists()) return out;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : names) {
        if (name.endsWith(suffix, cs)) out.append(name);
    }
    return out;
}

QStringList folderNames(const QString &folderPath) {
    const QDir folder(folderPath);
    if (!folder.exists()) return {};
    return folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
}

bool isFile(const QString &path) { return QFileInfo(path).isFile(); }

std::optional<QString> readText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

void writeDirectly(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        throw StateError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
}

void writeThenRename(const QString &temporaryPath, const QString &finalPath, const QByteArray &bytes) {
    writeDirectly(temporaryPath, bytes);
    // std::filesystem::rename replaces an existing target on every platform (QFile::rename does not).
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporaryPath.toStdU16String()),
                            std::filesystem::path(finalPath.toStdU16String()), error);
    if (error) {
        QFile::remove(temporaryPath);
        throw StateError(QStringLiteral("Cannot rename %1 to %2: %3")
                             .arg(temporaryPath, finalPath, QString::fromLocal8Bit(error.message().c_str())));
    }
}

void removeIfExists(const QString &path) {
    QFile file(path);
    if (!file.exists()) return;
    if (!file.remove() && file.exists()) {
        throw StateError(QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString()));
    }
}

void makeFolder(const QString &path) {
    if (QFileInfo(path).isDir()) return;
    if (!QDir().mkpath(path)) throw StateError(QStringLiteral("Cannot create folder ") + path);
}

}  // namespace TobbinMailboxFiles
