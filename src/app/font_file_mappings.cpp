#include "app/font_file_mappings.h"

#include "core/background_job.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRunnable>
#include <QtCore/QThreadPool>
#include <QtQuick/QQuickWindow>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <algorithm>
#include <optional>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace font_file_mappings {

namespace {

bool isFontFile(const QByteArray &path) {
    const QByteArray lower = path.toLower();
    for (const char *suffix : {".ttf", ".ttc", ".otf", ".otc"}) {
        if (lower.endsWith(suffix)) return true;
    }
    return false;
}

// A mapping's line in maps, and its first line in smaps: "start-end perms offset dev inode path",
// the path possibly with blanks. Only read-only private mappings of font files count: a writable one
// may hold the process's own copies of pages (find() also leaves out a read-only one that holds
// some, as one made read-only after a write would). Every other line of a mapping in smaps begins
// with a field name and a colon.
std::optional<Mapping> parseFontMapping(const QByteArray &line, bool *isMapping) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    *isMapping = fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':');
    if (!*isMapping || fields.size() < 6 || fields[1] != "r--p") return std::nullopt;
    Mapping mapping;
    mapping.path = fields.mid(5).join(' ');
    if (!mapping.path.startsWith('/') || !isFontFile(mapping.path)) return std::nullopt;
    const QList<QByteArray> range = fields[0].split('-');
    bool startOk = false;
    bool endOk = false;
    mapping.start = range.value(0).toULongLong(&startOk, 16);
    mapping.end = range.value(1).toULongLong(&endOk, 16);
    if (!startOk || !endOk || mapping.end <= mapping.start) return std::nullopt;
    return mapping;
}

QList<QByteArray> readLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().split('\n');
}

}  // namespace

QList<Mapping> find() {
#if defined(Q_OS_LINUX)
    QList<Mapping> found;
    std::optional<Mapping> current;
    bool ownPages = false;
    const auto keep = [&] {
        if (current && !ownPages) found.append(*current);
    };
    for (const QByteArray &line : readLines(QStringLiteral("/proc/self/smaps"))) {
        bool isMapping = false;
        std::optional<Mapping> next = parseFontMapping(line, &isMapping);
        if (isMapping) {
            keep();
            current = std::move(next);
            ownPages = false;
        } else if (line.startsWith("Anonymous:")) {
            // A private file mapping's written pages are counted here, not as the file's.
            ownPages = line.mid(10).trimmed().split(' ').value(0).toLongLong() != 0;
        }
    }
    keep();
    return found;
#else
    return {};
#endif
}

qint64 release(const QList<Mapping> &found) {
    qint64 released = 0;
#if defined(Q_OS_LINUX)
    if (found.isEmpty()) return 0;
    // maps, unlike smaps, does not count pages: cheap enough for the render thread.
    for (const QByteArray &line : readLines(QStringLiteral("/proc/self/maps"))) {
        bool isMapping = false;
        const std::optional<Mapping> now = parseFontMapping(line, &isMapping);
        if (!now) continue;
        const bool same = std::any_of(found.cbegin(), found.cend(), [&](const Mapping &m) {
            return m.start == now->start && m.end == now->end && m.path == now->path;
        });
        if (same && madvise(reinterpret_cast<void *>(now->start), now->end - now->start, MADV_DONTNEED) == 0)
            released += static_cast<qint64>(now->end - now->start);
    }
#endif
    return released;
}

namespace {

QCoro::Task<> releaseWhenDue(QPointer<QQuickWindow> window, std::chrono::milliseconds after) {
    auto due = QCoro::sleepFor(after);
    co_await due;
    if (!window) co_return;
    auto finding = startBackgroundJob(*QThreadPool::globalInstance(), [] { return find(); });
    co_await finding.done;
    QList<Mapping> found = finding.take();
    if (!window || found.isEmpty()) co_return;
    window->scheduleRenderJob(QRunnable::create([found = std::move(found)] { release(found); }),
                              QQuickWindow::BeforeSynchronizingStage);
    window->update();
}

}  // namespace

void releaseLater(QQuickWindow *window, std::chrono::milliseconds after) { releaseWhenDue(window, after); }

}  // namespace font_file_mappings
