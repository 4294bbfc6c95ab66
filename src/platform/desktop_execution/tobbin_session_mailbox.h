#pragma once

#include <QtCore/QString>
#include <optional>

// The address of one workspace mailbox: the root ".tobbin" folder, or the mailbox of one agent
// session under ".tobbin/sessions/<segment>", where a task that continues that session waits.
// Paths always use forward slashes.
class TobbinSessionMailbox {
public:
    static inline const QString kInbox = QStringLiteral("inbox");
    static inline const QString kRunning = QStringLiteral("running");
    static inline const QString kResults = QStringLiteral("results");
    static inline const QString kLogs = QStringLiteral("logs");
    static inline const QString kControl = QStringLiteral("control");
    static inline const QString kSessions = QStringLiteral("sessions");

    TobbinSessionMailbox(QString directoryPath, std::optional<QString> sessionId)
        : m_directoryPath(std::move(directoryPath)), m_sessionId(std::move(sessionId)) {}

    // The workspace path + "/.tobbin".
    static QString workspaceRoot(const QString &workspacePath);
    // The session's mailbox when the trimmed session id is not empty, else the root mailbox.
    // The id is checked first (TobbinMailboxIds::requireSessionId): an invalid id is refused.
    static TobbinSessionMailbox forWorkspace(const QString &workspacePath, const std::optional<QString> &sessionId);

    // Base64url of the trimmed id's UTF-8, without "=".
    static QString encodeSessionSegment(const QString &sessionId);
    // The session id a folder name stands for; a name that is not Base64url of UTF-8 names itself.
    static QString decodeSessionSegment(const QString &segment);

    // Control file names, from the trimmed task id.
    static QString interruptFlagName(const QString &taskId);
    static QString steerFlagName(const QString &taskId);

    const QString &directoryPath() const { return m_directoryPath; }
    const std::optional<QString> &sessionId() const { return m_sessionId; }
    bool isRoot() const { return !m_sessionId; }
    QString folderPath(const QString &folder) const { return m_directoryPath + QLatin1Char('/') + folder; }
    QString inboxPath() const { return folderPath(kInbox); }

    friend bool operator==(const TobbinSessionMailbox &, const TobbinSessionMailbox &) = default;

private:
    QString m_directoryPath;
    std::optional<QString> m_sessionId;
};
