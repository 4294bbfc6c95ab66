/*
 * Runs programs through QProcess, either waiting for their exit or detached from the application.
 * The base class builds its checked and followed starts on startDetached, so a starter that
 * overrides nothing else still answers that the program runs. QtProcessStarter turns this round:
 * its checked start relies on the followed one, which on Unix yields the process id that
 * waitForEnd then polls. Elsewhere the followed start answers 0, an id for which waitForEnd
 * returns false at once.
 */
#include "platform/desktop_execution/tobbin_process_starter.h"

#include "core/app_error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#endif

bool QtProcessStarter::isWindows() const {
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

// The search path wins; ~/.local/bin is tried only when it has no match, as a desktop session may
// start without that folder on its path.
QString QtProcessStarter::findExecutable(const QString &name) const {
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    return QStandardPaths::findExecutable(name, {QDir::homePath() + QStringLiteral("/.local/bin")});
}

std::optional<QStringList> QtProcessStarter::terminalCommand() const {
    if (isWindows()) return std::nullopt;
    // One of the two variables is enough, for an X11 or a Wayland session.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return std::nullopt;
    // Each of these takes the command as separate arguments after its option.
    static const QList<QStringList> terminals = {
        {QStringLiteral("x-terminal-emulator"), QStringLiteral("-e")},
        {QStringLiteral("gnome-terminal"), QStringLiteral("--")},
        {QStringLiteral("konsole"), QStringLiteral("-e")},
        {QStringLiteral("xfce4-terminal"), QStringLiteral("-x")},
        {QStringLiteral("xterm"), QStringLiteral("-e")},
    };
    // The list order is the preference, and the first installed emulator is taken. With only
    // konsole in /usr/bin the answer is "/usr/bin/konsole" and "-e", ready for the command to be
    // appended.
    for (const QStringList &terminal : terminals) {
        const QString path = QStandardPaths::findExecutable(terminal.first());
        if (!path.isEmpty()) return QStringList{path} + terminal.mid(1);
    }
    return std::nullopt;
}

QCoro::Task<TobbinProcessRun> QtProcessStarter::run(QString program, QStringList arguments) {
    // The coroutine frame owns the process, which therefore survives each suspension and is
    // released when the run is over.
    auto process = std::make_unique<QProcess>();
#ifdef Q_OS_WIN
    // Native arguments reach cmd without further quoting, which would otherwise be applied on top
    // of the caller's own. The name must be exactly "cmd".
    if (program == QLatin1String("cmd"))
        process->setNativeArguments(arguments.join(QLatin1Char(' ')));
    else
        process->setArguments(arguments);
#else
    process->setArguments(arguments);
#endif
    process->setProgram(program);
    co_await qCoro(process.get()).start();
    TobbinProcessRun outcome;
    if (process->state() == QProcess::NotRunning) {
        outcome.exitCode = -1;
        outcome.errorOutput = process->errorString();
        co_return outcome;
    }
    // -1 lifts the time limit, so the coroutine stays suspended for as long as the program runs.
    co_await qCoro(process.get()).waitForFinished(-1);
    // The exit code means something only after a normal exit; a crash is reported as -1.
    outcome.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    outcome.errorOutput = QString::fromLocal8Bit(process->readAllStandardError());
    co_return outcome;
}

QCoro::Task<bool> TobbinProcessStarter::startDetachedAndCheck(QString program, QStringList arguments,
                                                              QString workingDirectory, QString outputFile) {
    // A failed start leaves by exception, so reaching the next line is all this version knows
    // about success.
    startDetached(std::move(program), std::move(arguments), std::move(workingDirectory), std::move(outputFile));
    co_return true;
}

QCoro::Task<std::optional<qint64>> TobbinProcessStarter::startDetachedFollowed(QString program, QStringList arguments,
                                                                               QString workingDirectory,
                                                                               QString outputFile) {
    const bool running = co_await startDetachedAndCheck(std::move(program), std::move(arguments),
                                                        std::move(workingDirectory), std::move(outputFile));
    // 0 says "started, but cannot be followed", which differs from none, "already ended".
    co_return running ? std::optional<qint64>(0) : std::nullopt;
}

QCoro::Task<bool> TobbinProcessStarter::waitForEnd(qint64) { co_return false; }

namespace {

// Shared by both detached starts so that they set up the program alike.
void prepareDetached(QProcess &process, const QString &program, const QStringList &arguments,
                     const QString &workingDirectory, const QString &outputFile) {
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // A program that asks for input reads end of file instead of waiting for someone to type.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!outputFile.isEmpty()) {
        // Append mode keeps earlier log content and lets both streams share one file without
        // overwriting each other.
        process.setStandardOutputFile(outputFile, QIODevice::Append);
        process.setStandardErrorFile(outputFile, QIODevice::Append);
    }
}

#ifdef Q_OS_UNIX
// The detached program is handed to init (or a subreaper): once it ended its pid is gone, or, where
// nobody reaps it, it lingers as a zombie.
bool stillRunning(qint64 pid) {
    // To kill, 0 and negative numbers address process groups rather than one process.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it
    // exists but belongs to another user, so it counts as running.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;  // no /proc: the pid alone tells
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');  // the name in brackets may hold anything
    // The state letter follows the last bracket and a space: in "42 (a) b) Z 1" it is the "Z" of a
    // zombie, which counts as ended. A line too short to tell counts as running.
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}
#endif

}  // namespace

QCoro::Task<bool> QtProcessStarter::startDetachedAndCheck(QString program, QStringList arguments,
                                                          QString workingDirectory, QString outputFile) {
    const std::optional<qint64> pid = co_await startDetachedFollowed(std::move(program), std::move(arguments),
                                                                     std::move(workingDirectory), std::move(outputFile));
    co_return pid.has_value();
}

QCoro::Task<std::optional<qint64>> QtProcessStarter::startDetachedFollowed(QString program, QStringList arguments,
                                                                           QString workingDirectory,
                                                                           QString outputFile) {
    QProcess process;
    prepareDetached(process, program, arguments, workingDirectory, outputFile);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) throw StateError(process.errorString());
#ifdef Q_OS_UNIX
    // The pause separates a start from a start that lasts: a script that fails after 200 ms gives
    // none, one still running after 1500 ms gives its id.
    co_await QCoro::sleepFor(std::chrono::milliseconds(kSettleMs));
    co_return stillRunning(pid) ? std::optional<qint64>(pid) : std::nullopt;
#else
    co_return std::optional<qint64>(0);
#endif
}

// The detached program is not a child this process could wait on, so its id is polled. The answer
// can come up to about kFollowMs after the end, and there is no time limit.
QCoro::Task<bool> QtProcessStarter::waitForEnd(qint64 pid) {
#ifdef Q_OS_UNIX
    if (pid <= 0) co_return false;
    while (stillRunning(pid)) co_await QCoro::sleepFor(std::chrono::milliseconds(kFollowMs));
    co_return true;
#else
    Q_UNUSED(pid);
    co_return false;
#endif
}

// Returns as soon as the program is launched; one that ends right afterwards goes unnoticed here.
void QtProcessStarter::startDetached(QString program, QStringList arguments, QString workingDirectory,
                                     QString outputFile) {
    QProcess process;
    prepareDetached(process, program, arguments, workingDirectory, outputFile);
    if (!process.startDetached()) throw StateError(process.errorString());
}
