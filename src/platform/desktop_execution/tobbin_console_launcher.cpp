/*
 * Turns a workspace path, a provider and an id into a command that opens a worker console or
 * continues an agent session. Text from outside is checked first, then made into cmd tokens on
 * Windows or a plain argument list elsewhere, and the process starter runs the result. Without a
 * terminal emulator the program is started detached and its output goes to a file under the
 * mailbox's logs folder. A worker started that way can then be followed to its end, using the pid
 * and output offset recorded at launch. Failures travel as StateError, and the free function at
 * the end turns them into a message for the screens.
 */
#include "platform/desktop_execution/tobbin_console_launcher.h"

#include "core/app_error.h"
#include "platform/desktop_execution/tobbin_mailbox_ids.h"
#include "platform/desktop_execution/tobbin_process_starter.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"
#include "platform/desktop_execution/tobbin_worker_script.h"
#include "platform/desktop_execution/tobbin_workspace_access.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace {

// Also the answer for an id that is present but malformed, not just for a missing one.
const QString kNoSessionId = QStringLiteral("没有会话 ID，无法打开 Agent。");
const QString kNoWorkspace = QStringLiteral("未配置工作区目录。");
const QString kUnusableWorkspace = QStringLiteral("工作区路径含有双引号、百分号或换行，无法用于命令行，请换一个目录。");
const QString kNoConsole = QStringLiteral("无法打开命令行窗口。");
const QString kNoPwsh = QStringLiteral("未找到 PowerShell 7（pwsh），无法启动 Worker。");
const QString kWorkerEndedAtOnce = QStringLiteral("Worker 刚启动就停止了，请查看工作区 .tobbin/logs 里的控制台输出。");

const QString kUnusableConsoleWorkspace =
    QStringLiteral("工作区路径含有引号、%、!、^、&、|、<、> 或控制字符，无法用于命令行，请换一个目录。");

// Agents issue ids of this form; anything else could end the quotes, expand in cmd or read as an
// option.
QString checkedSessionId(const QString &sessionId) {
    // The trimmed copy is both what is checked and what is returned, so callers must go on with
    // the return value, not their own argument. The leading "-" needs its own test because "-" is
    // an allowed character inside an id.
    const QString trimmed = sessionId.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')) || !TobbinMailboxIds::isValidSessionId(trimmed))
        throw StateError(kNoSessionId);
    return trimmed;
}

// cmd expands %…% even inside quotes and a line break ends its command: such a path cannot be
// passed safely, so it is refused before anything starts.
QString checkedWorkspacePath(const QString &workspacePath) {
    const QString trimmed = workspacePath.trimmed();
    if (trimmed.isEmpty()) throw StateError(kNoWorkspace);
    // Trimming comes first, so a line break at the end of the path is dropped, while one in the
    // middle is refused.
    static const QRegularExpression unusable(QStringLiteral("[\"%\\r\\n]"));
    if (trimmed.contains(unusable)) throw StateError(kUnusableWorkspace);
    return trimmed;
}

// The agent session's console parses the path twice (the outer cmd, then the kept-open one), and
// the outer one sees it outside quotes: every character either level could act on is refused.
QString checkedConsoleWorkspacePath(const QString &workspacePath) {
    // Quotes, percent signs and line breaks are refused here with the first check's message; the
    // loop adds the rest. A folder named R&D therefore passes for a worker but is refused for an
    // agent session.
    const QString trimmed = checkedWorkspacePath(workspacePath);
    static const QString special = QStringLiteral("!^&|<>");
    for (const QChar c : trimmed) {
        if (special.contains(c) || c.category() == QChar::Other_Control) throw StateError(kUnusableConsoleWorkspace);
    }
    return trimmed;
}

QString mailboxPath(const QString &workspacePath) { return TobbinSessionMailbox::workspaceRoot(workspacePath); }

}  // namespace

// Only a reference is kept: the starter must outlive the launcher and every task of it that is
// still running.
TobbinConsoleLauncher::TobbinConsoleLauncher(TobbinProcessStarter &starter) : m_starter(starter) {}

QStringList TobbinConsoleLauncher::workerLaunchArgs(TobbinAgentProvider provider, const QString &workerId) {
    QStringList args = {QStringLiteral("--interval"), QStringLiteral("5"), QStringLiteral("--showlog")};
    // An unusable id is left out without an error, and the worker starts with no --worker-id at
    // all.
    if (const auto id = TobbinMailboxIds::sanitizedWorkerId(workerId)) args << QStringLiteral("--worker-id") << *id;
    args << QStringLiteral("--provider") << tobbinAgentProviderName(provider);
    return args;
}

QStringList TobbinConsoleLauncher::windowsConsoleLaunchArguments(const QString &scriptPath,
                                                                 const QStringList &arguments) {
    // Started by "start" directly, the launcher would run under cmd /k's quote rule, which drops
    // the quotes around a path holding & ( ) @ ^ | < > and splits it there. Through cmd /s /c the
    // new console takes off just the outer pair. The outer pair is escaped (^") so that this cmd
    // keeps the path itself inside quotes; the arguments after it are plain words. /v:off keeps a
    // "!" literal whatever the registry says.
    const QString command = windowsCmdQuoted(scriptPath) + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    // start takes a first quoted token as the window title, so the empty pair fills that place.
    // For C:\a b\w.cmd the last token is ^""C:\a b\w.cmd" --interval 5 …^", and the new console is
    // left with "C:\a b\w.cmd" --interval 5 … once its outer pair is gone.
    return {QStringLiteral("/v:off"), QStringLiteral("/c"),
            QStringLiteral("start"),  QStringLiteral("\"\""),
            QStringLiteral("cmd"),    QStringLiteral("/d"),
            QStringLiteral("/v:off"), QStringLiteral("/s"),
            QStringLiteral("/c"),     QStringLiteral("^\"") + command + QStringLiteral("^\"")};
}

QString TobbinConsoleLauncher::windowsCmdQuoted(const QString &text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString TobbinConsoleLauncher::interactiveAgentCliWindowsCommand(TobbinAgentProvider provider, const QString &sessionId,
                                                                 const QString &workspacePath) {
    // cmd can read a forward slash as the start of a switch, so the path goes in with backslashes.
    const QString w = windowsCmdQuoted(QString(workspacePath).replace(QLatin1Char('/'), QLatin1Char('\\')));
    const QString s = windowsCmdQuoted(sessionId);
    // The steps are chained with &&, so an agent never starts in the wrong folder when cd fails.
    // /d lets cd change the drive too.
    const QString prefix = QStringLiteral("set PATH=%USERPROFILE%\\.local\\bin;%PATH% && cd /d ") + w;
    if (provider == TobbinAgentProvider::codex) return prefix + QStringLiteral(" && codex resume ") + s;
    const QString rest = QStringLiteral(" --force --trust --workspace ") + w;
    // The parentheses keep the || inside: without them a failed cd would fall through to the
    // second agent. That second name runs when where does not find cursor-agent, and also when
    // cursor-agent ends with a non-zero exit code.
    return prefix + QStringLiteral(" && (where cursor-agent >nul 2>nul && cursor-agent --resume ") + s + rest +
           QStringLiteral(" || agent --resume ") + s + rest + QLatin1Char(')');
}

QStringList TobbinConsoleLauncher::windowsKeepAliveConsoleArguments(const QString &command) {
    // Unquoted, the outer cmd would run everything after the first "&&" itself, hidden; quoted, it
    // hands the whole command to the new console, whose /s takes off just the outer quotes.
    return {QStringLiteral("/c"),
            QStringLiteral("start"),
            QStringLiteral("\"\""),
            QStringLiteral("cmd"),
            QStringLiteral("/s"),
            QStringLiteral("/k"),
            QLatin1Char('"') + command + QLatin1Char('"')};
}

bool TobbinConsoleLauncher::opensConsole() const {
    // These are the conditions by which launchWorker picks a console over the background; the two
    // must stay in step.
    return m_starter.isWindows() || m_starter.terminalCommand().has_value();
}

QCoro::Task<QString> TobbinConsoleLauncher::launchWorkerInTerminal(QString workspacePath, TobbinAgentProvider provider,
                                                                   QString workerId) {
    const TobbinWorkerLaunch launch = co_await launchWorker(std::move(workspacePath), provider, std::move(workerId));
    co_return launch.path;
}

QCoro::Task<TobbinWorkerLaunch> TobbinConsoleLauncher::launchWorker(QString workspacePath, TobbinAgentProvider provider,
                                                                    QString workerId) {
    // Checked before the export, so a refused path leaves no scripts written.
    const QString workspace = checkedWorkspacePath(workspacePath);
    const QString mailbox = mailboxPath(workspace);
    const QString launcherPath = co_await TobbinWorkerScript::exportWorkerScript(mailbox, provider);
    const QStringList args = workerLaunchArgs(provider, workerId);
    if (m_starter.isWindows()) {
        const QStringList cmdArguments = windowsConsoleLaunchArguments(QDir::toNativeSeparators(launcherPath), args);
        // start does not wait for the console it opens, so success here means that the window
        // opened, not that the worker keeps running.
        co_await openWindowsConsole(cmdArguments);
        co_return TobbinWorkerLaunch{.path = launcherPath};
    }
    const QString pwsh = m_starter.findExecutable(QStringLiteral("pwsh"));
    if (pwsh.isEmpty()) throw StateError(kNoPwsh);
    const QString scriptPath = mailbox + QLatin1Char('/') + TobbinWorkerScript::kScriptName;
    // PowerShell hands everything after -File and the script path to the script, so its own
    // options must stand before them and the worker's arguments last.
    const QStringList pwshArgs = QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                                             QStringLiteral("Bypass"), QStringLiteral("-File"), scriptPath} +
                                 args;
    // The id becomes part of the file name, so workers with different ids do not share an output
    // file: w1 gives worker.w1.console.txt, no usable id gives worker.console.txt.
    const auto id = TobbinMailboxIds::sanitizedWorkerId(workerId);
    const QString outputName =
        QStringLiteral("worker") + (id ? QLatin1Char('.') + *id : QString()) + QStringLiteral(".console.txt");
    if (m_starter.terminalCommand()) {
        openUnixConsole(pwsh, pwshArgs, workspace, outputName);
        co_return TobbinWorkerLaunch{.path = scriptPath};
    }
    // No terminal: the script runs in the background with its output in the mailbox logs. A
    // script that ended at once did not start the worker, whatever the start itself said.
    TobbinWorkerLaunch launch{.path = scriptPath, .inBackground = true};
    launch.outputFile = mailboxPath(workspace) + QStringLiteral("/logs/") + outputName;
    // Measured before the start, or the new run's first lines would count as old output. A file
    // that does not exist yet has size 0.
    launch.outputStart = QFileInfo(launch.outputFile).size();
    const std::optional<qint64> pid =
        co_await m_starter.startDetachedFollowed(pwsh, pwshArgs, workspace, launch.outputFile);
    if (!pid) throw StateError(kWorkerEndedAtOnce);
    launch.pid = *pid;
    co_return launch;
}

QCoro::Task<TobbinConsoleLauncher::BackgroundEnd> TobbinConsoleLauncher::waitForBackgroundEnd(TobbinWorkerLaunch launch) {
    // A launch that is not in the background returns before its pid is looked at, as that pid was
    // never set.
    if (!launch.inBackground || !co_await m_starter.waitForEnd(launch.pid)) co_return BackgroundEnd{};
    // Its tail only: a worker that ran for days may have printed megabytes.
    QFile file(launch.outputFile);
    QByteArray printed;
    // Reading starts at the later of the run's own start and 64 KiB before the end. With a start
    // of 1000, a file of 5000 bytes is read from 1000 and one of 200000 from 134464. If the file
    // cannot be opened or has not grown, the end is still reported, with an empty last line.
    if (file.open(QIODevice::ReadOnly) && file.size() > launch.outputStart &&
        file.seek(std::max(launch.outputStart, file.size() - 64 * 1024)))
        printed = file.readAll();
    co_return BackgroundEnd{true, lastPrintedLine(printed)};
}

QString TobbinConsoleLauncher::lastPrintedLine(const QByteArray &output) {
    static const QRegularExpression colourCodes(QStringLiteral("\x1b\\[[0-9;?]*[A-Za-z]"));
    // Splitting at a lone carriage return as well means a progress line redrawn in place counts by
    // its latest state. The empty pieces that "\r\n" leaves are skipped below.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const QStringList lines = QString::fromUtf8(output).remove(colourCodes).split(lineBreak);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = it->trimmed();
        // Done before the empty test, so a line made up of control characters alone does not count
        // as the last one.
        line.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (line.isEmpty()) continue;
        // 299 characters and the ellipsis make exactly 300.
        return line.size() > 300 ? line.left(299) + QChar(0x2026) : line;
    }
    return {};
}

QCoro::Task<> TobbinConsoleLauncher::openAgentCliInTerminal(QString workspacePath, TobbinAgentProvider provider,
                                                            QString sessionId) {
    // Both checks run before anything is started, and on every platform. With both values bad, the
    // session's message is the one shown.
    const QString session = checkedSessionId(sessionId);
    const QString workspace = checkedConsoleWorkspacePath(workspacePath);
    if (m_starter.isWindows()) {
        const QStringList cmdArguments =
            windowsKeepAliveConsoleArguments(interactiveAgentCliWindowsCommand(provider, session, workspace));
        co_await openWindowsConsole(cmdArguments);
        co_return;
    }
    QStringList args;
    if (provider == TobbinAgentProvider::codex) {
        // codex gets no workspace argument; it relies on the working directory passed to
        // openUnixConsole.
        args = {QStringLiteral("resume"), session};
    } else {
        args = {QStringLiteral("--resume"),    session,  QStringLiteral("--force"), QStringLiteral("--trust"),
                QStringLiteral("--workspace"), workspace};
    }
    // Without a terminal the session's output file goes into this folder, so it is created first;
    // mkpath succeeds when it already exists.
    QDir().mkpath(mailboxPath(workspace) + QStringLiteral("/logs"));
    openUnixConsole(agentProgram(provider), args, workspace, QStringLiteral("agent-session.console.txt"));
}

QCoro::Task<> TobbinConsoleLauncher::openWindowsConsole(QStringList cmdArguments) {
    const QString cmd = QStringLiteral("cmd");
    const TobbinProcessRun run = co_await m_starter.run(cmd, cmdArguments);
    if (run.exitCode == 0) co_return;
    const QString error = run.errorOutput.trimmed();
    // cmd's own error text is preferred; the fixed message stands in when it printed nothing.
    throw StateError(error.isEmpty() ? kNoConsole : error);
}

void TobbinConsoleLauncher::openUnixConsole(const QString &program, const QStringList &arguments,
                                            const QString &workspacePath, const QString &outputName) {
    if (const auto terminal = m_starter.terminalCommand()) {
        // The first entry is the terminal program and the rest are its own options, so {term, -e}
        // with program p and argument a starts term with -e p a. The list must not be empty. No
        // output file is given, since the terminal shows the output.
        m_starter.startDetached(terminal->first(), terminal->mid(1) + QStringList{program} + arguments, workspacePath,
                                {});
        return;
    }
    const QString output = mailboxPath(workspacePath) + QStringLiteral("/logs/") + outputName;
    m_starter.startDetached(program, arguments, workspacePath, output);
}

QString TobbinConsoleLauncher::agentProgram(TobbinAgentProvider provider) const {
    // The order is the preference, the same as in the Windows command: cursor-agent first, then
    // agent. When neither is found, the error names the first.
    const QStringList names = provider == TobbinAgentProvider::codex
                                  ? QStringList{QStringLiteral("codex")}
                                  : QStringList{QStringLiteral("cursor-agent"), QStringLiteral("agent")};
    for (const QString &name : names) {
        const QString path = m_starter.findExecutable(name);
        if (!path.isEmpty()) return path;
    }
    throw StateError(QStringLiteral("未找到 ") + names.first() +
                     QStringLiteral("，请先启动一次 Worker 完成安装与登录。"));
}

QCoro::Task<std::optional<QString>> openAgentSessionConsole(std::shared_ptr<TobbinProcessStarter> starter,
                                                            std::optional<QString> workspacePath,
                                                            TobbinAgentProvider provider, QString sessionId) {
    // The shared pointer is a by-value parameter and so lives in the coroutine's frame, which
    // keeps the starter alive for the launcher across the await below.
    if (!starter) starter = std::make_shared<QtProcessStarter>();
    try {
        // Inside the try, so that a refused path also comes back as a message instead of an
        // exception.
        const QString path = TobbinWorkspaceAccess(workspacePath).requirePath();
        TobbinConsoleLauncher launcher(*starter);
        auto open = launcher.openAgentCliInTerminal(path, provider, sessionId);
        co_await open;
    } catch (const QuillmereException &e) {
        co_return e.message();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}
