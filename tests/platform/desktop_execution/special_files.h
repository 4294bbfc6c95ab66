#pragma once

#include "support/test_support.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QCoro/QCoroTask>
#include <exception>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// What a cloned repository can carry into a mailbox: FIFOs and links.
namespace special_files {

inline void makeFifo(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

inline void makeLink(const QString &target, const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
}

// Every entry below the folder with its bytes (folders and links by kind), so any change shows.
inline QStringList treeOf(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
        out.append(path + (info.isSymLink() ? " link" : info.isDir() ? " dir" : " " + bytes));
    }
    out.sort();
    return out;
}

// A reader stuck opening a FIFO waits for a writer: opening each for writing once lets it go on.
inline void releaseFifos(const QStringList &fifos) {
    for (const QString &fifo : fifos) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
}

namespace detail {
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error, bool *done) {
    try {
        *value = co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
}  // namespace detail

// Runs the call to its end, but a call stuck on a FIFO fails the test instead of hanging the suite.
// The bound is generous on purpose: it only tells a hang from a slow machine.
template <typename T>
T runWithoutHanging(QCoro::Task<T> task, const QStringList &fifos) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto settling = detail::settle(std::move(task), &value, &error, &done);
    if (!waitUntil([&] { return done; }, 60000)) {
        ADD_FAILURE() << "the call blocked on a special file";
        releaseFifos(fifos);
        waitUntil([&] { return done; }, 60000);
    }
    if (error) std::rethrow_exception(error);
    if (!value) throw std::runtime_error("the call never finished");
    return std::move(*value);
}

}  // namespace special_files
