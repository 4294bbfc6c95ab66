#include "platform/desktop_execution/tobbin_mailbox_files.h"

#include "core/app_error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <algorithm>
#include <filesystem>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <memory>
#include <system_error>
#include <utility>

namespace {

using TobbinMailboxFiles::kPathCase;

// The mailbox root as its path names it and as it really is, both absolute and clean; empty when
// the root itself is a link (it leads out of the workspace: nothing in it is read) or missing.
struct MailboxRoot {
    QString given;
    QString real;
};

MailboxRoot rootOf(const QString &root) {
    const QFileInfo info(root);
    if (info.isSymLink()) return {};
    return {QDir::cleanPath(info.absoluteFilePath()), info.canonicalFilePath()};
}

// Where a mailbox file really is; none for anything else. The worker never makes links, so a link
// is refused outright, at the file or at a folder on its way below the root (one to another mailbox
// file or folder would be read twice, as two records); isFile() then turns away a FIFO, a device or
// a folder without anything being opened.
std::optional<QString> resolve(const MailboxRoot &root, const QFileInfo &info) {
    if (root.real.isEmpty() || info.isSymLink() || !info.isFile()) return std::nullopt;
    const QString given = QDir::cleanPath(info.absoluteFilePath());
    QString below;
    for (const QString &prefix : {root.given, root.real}) {
        if (given.startsWith(prefix + QLatin1Char('/'), kPathCase)) {
            below = given.mid(prefix.size());
            break;
        }
    }
    const QString real = info.canonicalFilePath();
    if (below.isEmpty() || real.compare(root.real + below, kPathCase) != 0) return std::nullopt;
    return real;
}

// A folder on the way to a file is missing, or holds something other than a real folder (a link,
// a file): nothing of the mailbox's can be there, so a delete has nothing to do.
class MissingFolder : public StateError {
public:
    using StateError::StateError;
};
class BlockedFolder : public StateError {
public:
    using StateError::StateError;
};

// Where a path's mailbox begins: the last ".tobbin" folder on it (session folders and the folders
// inside a mailbox never carry that name). Everything below the folder that holds it is the
// workspace's, which a repository may have filled; the workspace itself is the user's choice.
// For a path with no mailbox on it, only the file's own name is guarded.
std::pair<QString, QStringList> splitAtMailbox(const QString &folderPath) {
    static const QString kMarker = QStringLiteral("/.tobbin");
    qsizetype at = folderPath.lastIndexOf(kMarker + QLatin1Char('/'));
    if (at < 0 && folderPath.endsWith(kMarker)) at = folderPath.size() - kMarker.size();
    if (at < 0) return {folderPath, {}};
    const QString base = at == 0 ? QStringLiteral("/") : folderPath.left(at);
    return {base, folderPath.mid(at + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)};
}

QString refusal(const QString &path) {
    return QStringLiteral("Refused to write %1: a link or special file stands on its way").arg(path);
}

[[noreturn]] void refuseLink(const QString &path) { throw StateError(refusal(path)); }

#ifdef Q_OS_UNIX
QByteArray nameBytes(const QString &name) { return QFile::encodeName(name); }

// The folder holding `path`, opened one step at a time without following a link or entering
// anything but a folder below the workspace, so every later call on it stays inside the mailbox
// even if a folder on the way is swapped for a link meanwhile.
class GuardedFolder {
public:
    GuardedFolder(const QString &path, bool create) {
        const auto [base, steps] = splitAtMailbox(QFileInfo(path).path());
        // The workspace is the user's own choice, so its path is taken as it is.
        if (create) QDir().mkpath(base);
        m_fd = ::open(nameBytes(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0) throw MissingFolder(QStringLiteral("Cannot open folder ") + base);
        for (const QString &step : steps) {
            if (step == QLatin1String(".")) continue;
            if (step == QLatin1String("..")) refuseLink(path);
            const QByteArray name = nameBytes(step);
            if (create && ::mkdirat(m_fd, name.constData(), 0755) != 0 && errno != EEXIST)
                throw StateError(QStringLiteral("Cannot create folder %1 in %2").arg(step, base));
            const int next = ::openat(m_fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (next < 0) {
                const int error = errno;
                ::close(m_fd);
                m_fd = -1;
                if (error == ENOENT) throw MissingFolder(QStringLiteral("Cannot open folder ") + step);
                throw BlockedFolder(refusal(path));
            }
            ::close(m_fd);
            m_fd = next;
        }
    }
    ~GuardedFolder() {
        if (m_fd >= 0) ::close(m_fd);
    }
    GuardedFolder(const GuardedFolder &) = delete;
    GuardedFolder &operator=(const GuardedFolder &) = delete;

    // A new regular file at the name, opened for writing; StateError when anything stands there.
    // Nothing is ever written into an existing file: it could be a hard link whose other names lie
    // outside the mailbox.
    int createFile(const QString &name, const QString &path) const {
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
        const int fd = ::openat(m_fd, nameBytes(name).constData(), flags, 0644);
        if (fd < 0) {
            if (errno == ELOOP || errno == EEXIST || errno == ENXIO || errno == EISDIR) refuseLink(path);
            throw StateError(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            refuseLink(path);
        }
        return fd;
    }
    bool exists(const QString &name) const {
        struct stat st {};
        return ::fstatat(m_fd, nameBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    bool holdsRegularFileOrNothing(const QString &name) const {
        struct stat st {};
        if (::fstatat(m_fd, nameBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
        return S_ISREG(st.st_mode);
    }
    // Removes a leftover file or link at the name (a link is removed, never its target).
    void removeStale(const QString &name, const QString &path) const {
        struct stat st {};
        if (::fstatat(m_fd, nameBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) refuseLink(path);
        remove(name);
    }
    void remove(const QString &name) const { ::unlinkat(m_fd, nameBytes(name).constData(), 0); }
    void removeIfExists(const QString &name, const QString &path) const {
        if (::unlinkat(m_fd, nameBytes(name).constData(), 0) != 0 && errno != ENOENT)
            throw StateError(QStringLiteral("Cannot delete %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    }
    void rename(const QString &from, const QString &to, const QString &path) const {
        if (::renameat(m_fd, nameBytes(from).constData(), m_fd, nameBytes(to).constData()) != 0) {
            const QString error = QString::fromLocal8Bit(strerror(errno));
            remove(from);
            throw StateError(QStringLiteral("Cannot rename %1 into place: %2").arg(path, error));
        }
    }

private:
    int m_fd = -1;
};

void writeAll(int fd, const QByteArray &bytes, const QString &path) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    const int error = errno;
    ::close(fd);
    if (done != bytes.size())
        throw StateError(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
}
#else
// Without *at() calls: each folder on the way and the name itself are checked for links (and
// junctions) before the write, which keeps out what a repository ships, if not a live race.
class GuardedFolder {
public:
    GuardedFolder(const QString &path, bool create) : m_folder(QFileInfo(path).path()) {
        const auto [base, steps] = splitAtMailbox(m_folder);
        if (create) QDir().mkpath(base);
        QString at = base;
        for (const QString &step : steps) {
            if (step == QLatin1String(".")) continue;
            if (step == QLatin1String("..")) refuseLink(path);
            at += QLatin1Char('/') + step;
            const QFileInfo info(at);
            if (info.isSymLink() || info.isJunction()) throw BlockedFolder(refusal(path));
            if (!info.exists()) {
                if (!create) throw MissingFolder(QStringLiteral("Cannot open folder ") + at);
                if (!QDir().mkdir(at)) throw StateError(QStringLiteral("Cannot create folder ") + at);
            } else if (!info.isDir()) {
                throw BlockedFolder(refusal(path));
            }
        }
    }
    QString pathOf(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    std::unique_ptr<QFile> createFile(const QString &name, const QString &path) const {
        if (exists(name)) refuseLink(path);
        auto file = std::make_unique<QFile>(pathOf(name));
        if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw StateError(QStringLiteral("Cannot write %1: %2").arg(path, file->errorString()));
        return file;
    }
    bool exists(const QString &name) const {
        const QFileInfo info(pathOf(name));
        return info.exists() || info.isSymLink();
    }
    bool holdsRegularFileOrNothing(const QString &name) const {
        const QFileInfo info(pathOf(name));
        if (info.isSymLink() || info.isJunction()) return false;
        return !info.exists() || info.isFile();
    }
    void removeStale(const QString &name, const QString &path) const {
        const QFileInfo info(pathOf(name));
        if (!info.exists() && !info.isSymLink()) return;
        if (!info.isSymLink() && !info.isFile()) refuseLink(path);
        remove(name);
    }
    void remove(const QString &name) const { QFile::remove(pathOf(name)); }
    void removeIfExists(const QString &name, const QString &path) const {
        QFile file(pathOf(name));
        if (!file.exists() && !QFileInfo(pathOf(name)).isSymLink()) return;
        if (!file.remove()) throw StateError(QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString()));
    }
    void rename(const QString &from, const QString &to, const QString &path) const {
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(pathOf(from).toStdU16String()),
                                std::filesystem::path(pathOf(to).toStdU16String()), error);
        if (error) {
            remove(from);
            throw StateError(QStringLiteral("Cannot rename %1 into place: %2")
                                 .arg(path, QString::fromLocal8Bit(error.message().c_str())));
        }
    }

private:
    QString m_folder;
};

void writeAll(std::unique_ptr<QFile> file, const QByteArray &bytes, const QString &path) {
    if (file->write(bytes) != bytes.size() || !file->flush())
        throw StateError(QStringLiteral("Cannot write %1: %2").arg(path, file->errorString()));
}
#endif

}  // namespace

namespace TobbinMailboxFiles {

QStringList fileNamesEndingWith(const QString &root, const QString &folderPath, const QString &suffix,
                                Qt::CaseSensitivity cs) {
    QStringList out;
    const QDir folder(folderPath);
    if (!folder.exists()) return out;
    const MailboxRoot mailboxRoot = rootOf(root);
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.endsWith(suffix, cs) && resolve(mailboxRoot, entry)) out.append(name);
    }
    return out;
}

QStringList folderNames(const QString &folderPath) {
    const QDir folder(folderPath);
    if (!folder.exists()) return {};
    return folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
}

std::optional<QString> firstBlockedFolder(const QString &folderPath) {
    const auto [base, steps] = splitAtMailbox(QDir::cleanPath(folderPath));
    QString at = base;
    for (const QString &step : steps) {
        at += QLatin1Char('/') + step;
        const QFileInfo info(at);
        if (info.isSymLink() || info.isJunction() || (info.exists() && !info.isDir())) return at;
        if (!info.exists()) break;
    }
    return std::nullopt;
}

bool isFile(const QString &root, const QString &path) { return resolve(rootOf(root), QFileInfo(path)).has_value(); }

std::optional<QByteArray> readBytes(const QString &root, const QString &path, qint64 maxBytes) {
    const auto real = resolve(rootOf(root), QFileInfo(path));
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
    const qint64 size = st.st_size;
#else
    file.setFileName(*real);
    const qint64 size = file.size();
    if (size > maxBytes || !file.open(QIODevice::ReadOnly)) return std::nullopt;
#endif
    // read(n) allocates n bytes up front, so ask for the size found rather than the cap. One byte
    // more tells a file that grew since it was checked.
    QByteArray bytes = file.read(std::min(size, maxBytes) + 1);
    if (bytes.size() > size && bytes.size() <= maxBytes) bytes += file.read(maxBytes + 1 - bytes.size());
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

void writeThenRename(const QString &temporaryPath, const QString &finalPath, const QByteArray &bytes) {
    const GuardedFolder folder(finalPath, false);
    const QString temporaryName = QFileInfo(temporaryPath).fileName();
    const QString finalName = QFileInfo(finalPath).fileName();
    if (QFileInfo(temporaryPath).path() != QFileInfo(finalPath).path())
        throw StateError(QStringLiteral("Cannot write %1: the temporary file is in another folder").arg(finalPath));
    // A leftover temporary file (or a link planted at its name) is removed, never written through;
    // the new one is created exclusively, so nothing can stand in its place meanwhile.
    folder.removeStale(temporaryName, temporaryPath);
    writeAll(folder.createFile(temporaryName, temporaryPath), bytes, temporaryPath);
    // rename() would replace a link at the final name rather than follow it, but whatever a
    // repository planted there is left alone and the write refused.
    if (!folder.holdsRegularFileOrNothing(finalName)) {
        folder.remove(temporaryName);
        throw StateError(QStringLiteral("Refused to write %1: a link or special file stands there").arg(finalPath));
    }
    folder.rename(temporaryName, finalName, finalPath);
}

bool writeIfMissing(const QString &path, const QByteArray &bytes) {
    const GuardedFolder folder(path, false);
    const QString name = QFileInfo(path).fileName();
    if (folder.exists(name)) return false;
    writeAll(folder.createFile(name, path), bytes, path);
    return true;
}

void removeIfExists(const QString &path) {
    std::optional<GuardedFolder> folder;
    try {
        folder.emplace(path, false);
    } catch (const MissingFolder &) {
        return;
    } catch (const BlockedFolder &) {
        return;
    }
    folder->removeIfExists(QFileInfo(path).fileName(), path);
}

void makeFolder(const QString &path) { GuardedFolder(path + QStringLiteral("/."), true); }

}  // namespace TobbinMailboxFiles
