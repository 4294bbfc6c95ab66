#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

// Collects every message, debug lines included, while it lives (background steps report their
// failures as one debug line each; failures that lose data as warnings).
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
    // The lines written as warnings in one logging category, e.g. "quillmere.storage".
    QStringList warnings(const QString &category) const {
        QStringList out;
        for (const Line &line : m_details)
            if (line.type == QtWarningMsg && line.category == category) out << line.text;
        return out;
    }
    void clear() {
        m_lines.clear();
        m_details.clear();
    }

private:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg) {
        if (!s_current) return;
        s_current->m_lines.append(msg);
        s_current->m_details.append({type, QString::fromUtf8(context.category), msg});
    }
    inline static DebugLogCatcher *s_current = nullptr;
    QtMessageHandler m_previous;
    DebugLogCatcher *m_outer = nullptr;
    QStringList m_lines;
    QList<Line> m_details;
};
