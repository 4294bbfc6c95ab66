#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtQml/QQmlEngine>
#include <QCoro/QCoroTask>
#include <functional>

// Runs a coroutine to completion on a local event loop; exceptions reach the caller.
template <typename T>
T runTask(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
}
inline void runTask(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }

// Collects every Qt warning, critical and fatal message while it lives.
class MessageCatcher {
public:
    MessageCatcher();
    ~MessageCatcher();
    const QStringList &messages() const { return m_messages; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg);
    QtMessageHandler m_previous;
    QStringList m_messages;
    static MessageCatcher *s_current;
};

// Processes events until the predicate holds or the time runs out.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000);
