#pragma once

#include "core/app_error.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/QQmlEngine>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

namespace test_support_detail {
// QCoro::waitFor never returns when the task throws after it suspended, so failures are caught
// inside the coroutine and rethrown once the loop is done.
template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr *error) {
    try {
        T value = co_await task;
        co_return std::optional<T>(std::move(value));
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> catchingVoid(QCoro::Task<> task, std::exception_ptr *error) {
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}
}  // namespace test_support_detail

// Runs a coroutine to completion on a local event loop; exceptions reach the caller.
template <typename T>
T runTask(QCoro::Task<T> &&task) {
    std::exception_ptr error;
    auto wrapped = test_support_detail::catching<T>(std::move(task), &error);
    std::optional<T> value = QCoro::waitFor(wrapped);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}
inline void runTask(QCoro::Task<> &&task) {
    std::exception_ptr error;
    auto wrapped = test_support_detail::catchingVoid(std::move(task), &error);
    QCoro::waitFor(wrapped);
    if (error) std::rethrow_exception(error);
}

// Collects every Qt warning, critical and fatal message while it lives.
class MessageCatcher {
public:
    MessageCatcher();
    ~MessageCatcher();
    const QStringList &messages() const { return m_messages; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg);
    QtMessageHandler m_previous;
    MessageCatcher *m_outer;
    QStringList m_messages;
    static MessageCatcher *s_current;
};

// Processes events until the predicate holds or the time runs out. The time is a ceiling, not a
// wait: it passes only when the state never comes, and on two loaded cores a sync pass or a sheet's
// first frames take many seconds.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 30000);

// The code of the AppError a call raises, or none when it raises nothing.
template <typename F>
std::optional<AppErrorCode> appErrorOf(F &&call) {
    try {
        call();
    } catch (const AppError &e) {
        return e.code();
    }
    return std::nullopt;
}

// The ids of records in their order, to compare a list of records in one line.
template <typename Record>
QStringList idsOf(const QList<Record> &records) {
    QStringList ids;
    for (const Record &r : records) ids << r.id;
    return ids;
}
