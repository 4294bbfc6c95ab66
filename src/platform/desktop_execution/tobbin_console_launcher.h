#pragma once

#include "domain/tobbin/tobbin_worker.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class TobbinProcessStarter;

// A worker console that was opened. Without a terminal the script runs in the background: `pid`
// names it (0 when the starter cannot follow it) and what it prints goes to `outputFile`, after
// the `outputStart` bytes that were there before.
struct TobbinWorkerLaunch {
    QString path;  // what was started: the launcher on Windows, the script elsewhere
    bool inBackground = false;
    qint64 pid = 0;
    QString outputFile;
    qint64 outputStart = 0;
};

// Opens the consoles of the supervisor on this desktop: a worker serving a workspace, and an agent
// session continued interactively. On Windows through cmd's "start"; elsewhere with PowerShell 7 in
// the desktop's terminal emulator, or detached with its output in the mailbox's "logs" folder when
// there is none.
//
// Text from outside (workspace paths, session ids, worker ids) reaches a command line only after
// the checks below: a session id of 1 to 128 letters, digits, ".", "_", ":" and "-", not starting
// with "-"; a workspace path without a double quote, a percent sign or a line break, and for an
// agent session also without "!", "^", "&", "|", "<", ">" or any control character; a worker id
// that names a heartbeat file.
class TobbinConsoleLauncher {
public:
    explicit TobbinConsoleLauncher(TobbinProcessStarter &starter);

    // "--interval", "5", "--showlog", then "--worker-id" and the trimmed id when it is usable, then
    // "--provider" and the provider's name.
    static QStringList workerLaunchArgs(TobbinAgentProvider provider, const QString &workerId);
    // cmd's tokens that open a new console running the launcher at `scriptPath` with `arguments`
    // (plain words, as workerLaunchArgs makes them): start "" cmd /d /v:off /s /c ""<path>" …",
    // the outer pair of quotes escaped for this cmd. The path must have passed the checks of
    // launchWorkerInTerminal.
    static QStringList windowsConsoleLaunchArguments(const QString &scriptPath, const QStringList &arguments);
    // One double-quoted cmd token, inner double quotes doubled.
    static QString windowsCmdQuoted(const QString &text);
    // The command a kept-open cmd console runs to continue the session in the workspace. The
    // session id and workspace path must have passed the checks (see openAgentCliInTerminal).
    static QString interactiveAgentCliWindowsCommand(TobbinAgentProvider provider, const QString &sessionId,
                                                     const QString &workspacePath);
    // cmd's tokens that open a new console running `command` and staying open: the command goes
    // quoted, so that only the new console splits it at its "&&".
    static QStringList windowsKeepAliveConsoleArguments(const QString &command);

    // Whether a worker started here gets a console window: cmd's on Windows, a terminal emulator's
    // elsewhere. Without one it runs in the background (launchWorker).
    bool opensConsole() const;
    // Exports the scripts and opens a worker console for the workspace; answers the path of what was
    // started (the launcher on Windows, the script elsewhere). Throws StateError when the path is
    // unusable or the console cannot be opened.
    QCoro::Task<QString> launchWorkerInTerminal(QString workspacePath, TobbinAgentProvider provider, QString workerId);
    // The same, telling how the worker runs.
    QCoro::Task<TobbinWorkerLaunch> launchWorker(QString workspacePath, TobbinAgentProvider provider, QString workerId);
    // For a worker started in the background: completes once it has ended (`followed`), with the
    // last line it printed since its start, where the script says why it stopped. Completes at once
    // without `followed` for a worker in a terminal or one the starter cannot follow.
    struct BackgroundEnd {
        bool followed = false;
        QString lastLine;
    };
    QCoro::Task<BackgroundEnd> waitForBackgroundEnd(TobbinWorkerLaunch launch);
    // The last non-blank line of what a program printed, without terminal colour codes, at most
    // 300 characters.
    static QString lastPrintedLine(const QByteArray &output);
    // Opens a console in which the agent continues the session. Throws StateError for a missing or
    // unusable session id or workspace path, and when the console cannot be opened.
    QCoro::Task<> openAgentCliInTerminal(QString workspacePath, TobbinAgentProvider provider, QString sessionId);

private:
    QCoro::Task<> openWindowsConsole(QStringList cmdArguments);
    void openUnixConsole(const QString &program, const QStringList &arguments, const QString &workspacePath,
                         const QString &outputName);
    QString agentProgram(TobbinAgentProvider provider) const;

    TobbinProcessStarter &m_starter;
};

// What the screens' "Open Session" runs: the agent session continued in a console of the worker's
// workspace (a blank path refused first, as every workspace access does), through `starter`, or
// the desktop's own when none. Answers the failure's message, or none when the console opened.
QCoro::Task<std::optional<QString>> openAgentSessionConsole(std::shared_ptr<TobbinProcessStarter> starter,
                                                            std::optional<QString> workspacePath,
                                                            TobbinAgentProvider provider, QString sessionId);
