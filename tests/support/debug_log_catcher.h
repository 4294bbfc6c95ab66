#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

// Collects every message, debug lines included, while it lives (background steps report their
// failures as one debug line each).
class DebugLogCatcher {
public:
    DebugLogCatcher() : m_previous(qInstallMessageHandler(&DebugLogCatcher::handler)) {
        m_outer = s_current;
        s_current = this;
    }
    ~DebugLogCatcher() {
        s_current = m_outer;
        qInstallMessageHandler(m_previous);
    }
    DebugLogCatcher(const DebugLogCatcher &) = delete;
    DebugLogCatcher &operator=(const DebugLogCatcher &) = delete;

    const QStringList &lines() const { return m_lines; }
    int countStartingWith(const QString &prefix) const {
        int n = 0;
        for (const QString &line : m_lines) n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg) {
        if (s_current) s_current->m_lines.append(msg);
    }
    inline static DebugLogCatcher *s_current = nullptr;
    QtMessageHandler m_previous;
    DebugLogCatcher *m_outer = nullptr;
    QStringList m_lines;
};
