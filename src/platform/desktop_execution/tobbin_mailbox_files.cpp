#include "platform/desktop_execution/tobbin_mailbox_files.h"

#include "core/app_error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <filesystem>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <system_error>

namespace {

using TobbinMailboxFiles::kPathCase;

QString realRootOf(const QString &root) {
    const QString real = QFileInfo(root).canonicalFilePath();
    return real.isEmpty() ? QString() : real + QLatin1Char('/');
}

// Where a mailbox file really is; none for anything else. isFile() follows links, so a FIFO, a
// device, a folder or a dangling link fails it without anything being opened.
std::optional<QString> resolve(const QString &realRoot, const QFileInfo &info) {
    if (realRoot.isEmpty() || !info.isFile()) return std::nullopt;
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(realRoot, kPathCase)) return std::nullopt;
    return real;
}

}  // namespace

namespace TobbinMailboxFiles {

QStringList fileNamesEndingWith(const QString &root, const QString &folderPath, const QString &suffix,
                                Qt::CaseSensitivity cs) {
    QStringList out;
    const QDir folder(folderPath);
    if (!folder.exists()) return out;
    const QString realRoot = realRootOf(root);
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.endsWith(suffix, cs) && resolve(realRoot, entry)) out.append(name);
    }
    return out;
}

QStringList folderNames(const QString &folderPath) {
    const QDir folder(folderPath);
    if (!folder.exists()) return {};
    return folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
}

bool isFile(const QString &root, const QString &path) {
    return resolve(realRootOf(root), QFileInfo(path)).has_value();
}

std::optional<QByteArray> readBytes(const QString &root, const QString &path, qint64 maxBytes) {
    const auto real = resolve(realRootOf(root), QFileInfo(path));
    if (!real) return std::nullopt;
    QFile file;
#ifdef Q_OS_UNIX
    // The file can change between the check and the open: opening without blocking and checking
    // the opened file again keeps a FIFO swapped in meanwhile from stalling the poll.
    const int fd = ::open(QFile::encodeName(*real).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#else
    file.setFileName(*real);
    if (file.size() > maxBytes || !file.open(QIODevice::ReadOnly)) return std::nullopt;
#endif
    // One byte past the cap tells a file that grew since it was checked.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBytes) return std::nullopt;
    return bytes;
}

std::optional<QString> readText(const QString &root, const QString &path, qint64 maxBytes) {
    const auto bytes = readBytes(root, path, maxBytes);
    if (!bytes) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

std::optional<QString> readLogText(const QString &root, const QString &path, qint64 maxBytes) {
    const auto bytes = readBytes(root, path, maxBytes);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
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
