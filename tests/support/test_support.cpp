/*
 * Catchers nest through one static pointer, so only the innermost records a message, while
 * waitUntil pumps the event loop between checks.
 */
#include "support/test_support.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

MessageCatcher *MessageCatcher::s_current = nullptr;

MessageCatcher::MessageCatcher() : m_outer(s_current) {
    s_current = this;
    m_previous = qInstallMessageHandler(&MessageCatcher::handler);
}

MessageCatcher::~MessageCatcher() {
    qInstallMessageHandler(m_previous);
    s_current = m_outer;  // a catcher within another hands the messages back to it
}

void MessageCatcher::handler(QtMsgType type, const QMessageLogContext &, const QString &msg) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (s_current) s_current->m_messages.append(msg);
    fprintf(stderr, "%s\n", qPrintable(msg));
}

bool waitUntil(const std::function<bool()> &predicate, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Checked before the deadline, so a state that already holds passes even with a timeout of 0.
    while (!predicate()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; without this pause the loop would
        // spin.
        QThread::msleep(1);
    }
    return true;
}
