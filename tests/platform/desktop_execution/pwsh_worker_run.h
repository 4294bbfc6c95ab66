// A worker of the exported script under a real PowerShell 7, with the fake agent first on PATH, in
// a temporary workspace and home folder of its own.
#pragma once

#include "platform/desktop_execution/tobbin_mailbox_protocol.h"
#include "platform/desktop_execution/tobbin_worker_script.h"

#include "support/test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <unistd.h>

inline QString findPwsh() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("pwsh"));
    if (!found.isEmpty()) return found;
    return QStandardPaths::findExecutable(QStringLiteral("pwsh"),
                                          {QDir::homePath() + QStringLiteral("/.dotnet/tools")});
}

inline QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

inline TobbinMailboxResult resultOf(const QString &path) {
    return TobbinMailboxProtocol::decodeResult(QString::fromUtf8(readBytes(path)));
}

// The argument lists the fake agent recorded, one list a run.
inline QList<QStringList> recordedRuns(const QString &path) {
    QList<QStringList> runs;
    QStringList current;
    const QByteArray bytes = readBytes(path);
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\0', start);
        if (end < 0) break;
        if (end == start) {
            runs.append(current);
            current.clear();
        } else {
            current.append(QString::fromUtf8(bytes.mid(start, end - start)));
        }
        start = end + 1;
    }
    return runs;
}

// The prompts the fake agent read from standard input, one a run.
inline QStringList recordedInputs(const QString &path) {
    QStringList inputs;
    const QByteArray bytes = readBytes(path);
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\0'); end >= 0; start = end + 1, end = bytes.indexOf('\0', start))
        inputs.append(QString::fromUtf8(bytes.mid(start, end - start)));
    return inputs;
}

inline bool processAlive(qint64 pid) {
    // A killed child whose parent died lingers as a zombie until it is reaped; that is not running.
    const QByteArray stat = readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty()) return ::kill(pid_t(pid), 0) == 0;
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

// The start of a process in clock ticks since boot, as /proc/<pid>/stat gives it; 0 once it is gone.
inline qint64 processStartTicks(qint64 pid) {
    const QByteArray stat = readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? 0 : stat.mid(close + 2).split(' ').value(19).toLongLong();
}

// The pids a line of blank-separated numbers names (what the fake agent writes in "<program>.pids").
inline QList<qint64> pidsIn(const QByteArray &line) {
    QList<qint64> pids;
    for (const QByteArray &pid : line.trimmed().split(' '))
        if (!pid.isEmpty()) pids.append(pid.toLongLong());
    return pids;
}

// A PowerShell literal of the text (single quotes, inner ones doubled).
inline QString psQuoted(const QString &text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Loads the worker script's functions without starting it, then runs a test's commands.
inline QString functionLoaderPath() {
    return QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/platform/desktop_execution/worker_script_functions.ps1");
}

// How long a worker may take to reach a state it is waited for: the waits end as soon as it is there,
// and a worker niced beside a loaded machine's other work gets a small share of a core (a start of
// pwsh, or a fake agent's whole run, then takes a minute or more).
inline constexpr int kWorkerStepMs = 120000;
// The most a worker working through its tasks is waited for.
inline constexpr int kWorkerRunMs = 600000;

// One worker in its own temporary workspace and home folder, started like a console would: in a
// process group of its own, so that stopping it is the Ctrl-C of a console.
class WorkerRun {
public:
    WorkerRun(const QString &pwsh, TobbinAgentProvider provider, QStringList arguments, bool signedIn = true,
              bool withAgents = true)
        : m_pwsh(pwsh), m_arguments(std::move(arguments)) {
        for (const char *name : {"codex", "cursor-agent"}) {
            if (!withAgents) break;
            const QString path = bin() + QLatin1Char('/') + QLatin1String(name);
            writeBytes(path, readBytes(QStringLiteral(QUILLMERE_SOURCE_DIR
                                                      "/tests/platform/desktop_execution/fake_agent.sh")));
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QDir().mkpath(bin());
        QDir().mkpath(record());
        QDir().mkpath(home());
        QDir().mkpath(workspace());
        m_signedIn = signedIn;
        runTask(TobbinWorkerScript::exportWorkerScript(mailbox(), provider));
    }

    ~WorkerRun() {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            ::kill(-pid_t(m_process->processId()), SIGKILL);
            m_process->waitForFinished(5000);
        }
    }

    QString root() const { return m_dir.path(); }
    QString workspace() const { return root() + QStringLiteral("/ws"); }
    QString mailbox() const { return workspace() + QStringLiteral("/.tobbin"); }
    QString home() const { return root() + QStringLiteral("/home"); }
    QString bin() const { return root() + QStringLiteral("/bin"); }
    QString record() const { return root() + QStringLiteral("/record"); }
    QString heartbeat() const { return mailbox() + QStringLiteral("/worker.w1.heartbeat"); }

    // Arguments known only after construction (a worker id made by the settings).
    void addArguments(const QStringList &more) { m_arguments += more; }
    // A variable of the worker's environment, over the defaults (CODEX_HOME for a real agent).
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }
    // A program and its arguments that start pwsh, given after them with its own arguments.
    void setLauncher(const QStringList &launcher) { m_launcher = launcher; }
    qint64 pid() const { return m_process->processId(); }

    // Starts the worker; with `commands`, through the function loader instead, which runs them
    // (they may replace one of the script's functions) and then the worker with its arguments.
    // A start after an earlier one waits for its own output, not the earlier start's.
    void start(const QString &commands = {}) {
        m_output.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"OPENAI_API_KEY", "CURSOR_API_KEY", "CODEX_HOME", "USERPROFILE", "RUST_BACKTRACE"})
            env.remove(name);
        env.insert("HOME", home());
        env.insert("PATH", bin() + ':' + QFileInfo(m_pwsh).absolutePath() + ':' + env.value("PATH"));
        env.insert("FAKE_AGENT_RECORD", record());
        env.insert("FAKE_AGENT_SIGNED_IN", m_signedIn ? "1" : "0");
        env.insert("POWERSHELL_TELEMETRY_OPTOUT", "1");
        env.insert("POWERSHELL_UPDATECHECK", "Off");
        env.insert("DOTNET_CLI_TELEMETRY_OPTOUT", "1");
        env.insert(m_environment);
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(env);
        m_process->setWorkingDirectory(root());
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardInputFile(QProcess::nullDevice());
        m_process->setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::signal(SIGINT, SIG_DFL);  // a test runner started in the background ignores it
        });
        const QString program = m_launcher.isEmpty() ? m_pwsh : m_launcher.first();
        const QStringList launcher = m_launcher.isEmpty() ? QStringList() : m_launcher.mid(1) + QStringList{m_pwsh};
        if (commands.isEmpty()) {
            m_process->start(
                program, launcher + QStringList{"-NoProfile", "-File", mailbox() + "/tobbin-worker.ps1"} + m_arguments);
        } else {
            QStringList quoted;
            for (const QString &argument : m_arguments) quoted.append(psQuoted(argument));
            const QString path = root() + QStringLiteral("/commands.ps1");
            writeBytes(path, (commands + "\nStart-Worker @(" + quoted.join(", ") + ")\n").toUtf8());
            m_process->start(program, launcher + QStringList{"-NoProfile", "-File", functionLoaderPath(), "-ScriptPath",
                                                             mailbox() + "/tobbin-worker.ps1", "-CommandsPath", path,
                                                             "-MailboxDir", mailbox()});
        }
        ASSERT_TRUE(m_process->waitForStarted(10000));
    }

    QString output() {
        m_output += QString::fromUtf8(m_process->readAll());
        return m_output;
    }

    bool waitForOutput(const QString &text, int milliseconds = kWorkerStepMs) {
        return waitUntil([&] { return output().contains(text) || m_process->state() == QProcess::NotRunning; },
                         milliseconds) &&
               output().contains(text);
    }

    bool waitForExit(int milliseconds = kWorkerStepMs) {
        const bool exited = waitUntil([&] { return m_process->state() == QProcess::NotRunning; }, milliseconds);
        output();
        return exited;
    }

    int exitCode() const { return m_process->exitCode(); }

    // The processes still running that carry this worker's environment: the worker, its agent and
    // all the agent started, wherever they went.
    QList<qint64> livingProcesses() const {
        const QByteArray entry = "FAKE_AGENT_RECORD=" + record().toUtf8();
        QList<qint64> found;
        for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = name.toLongLong(&number);
            if (number && readBytes("/proc/" + name + "/environ").split('\0').contains(entry) && processAlive(pid))
                found.append(pid);
        }
        return found;
    }

    // Once the worker has exited its pid reads 0, and a signal to group 0 would reach the tests' own.
    void stopWithCtrlC() { signalWorker(SIGINT, true); }
    void signalWorker(int signal, bool wholeGroup) {
        const pid_t pid = pid_t(m_process->processId());
        if (pid > 0 && m_process->state() != QProcess::NotRunning) ::kill(wholeGroup ? -pid : pid, signal);
    }

    // Waits while the worker keeps serving: `quietMilliseconds` count from its last line, so a
    // worker that works through many tasks on a loaded machine is waited for, and one that has
    // printed nothing for that long has stalled.
    TobbinMailboxResult waitForResult(const QString &mailboxPath, const QString &id,
                                      int quietMilliseconds = kWorkerStepMs) {
        const QString path = mailboxPath + "/results/" + id + ".result";
        qsizetype printed = output().size();
        QElapsedTimer quiet;
        quiet.start();
        waitUntil(
            [&] {
                if (QFile::exists(path) || m_process->state() == QProcess::NotRunning) return true;
                if (output().size() != printed) {
                    printed = output().size();
                    quiet.restart();
                }
                return quiet.elapsed() > quietMilliseconds;
            },
            kWorkerRunMs);
        return resultOf(path);
    }

private:
    QTemporaryDir m_dir;
    QString m_pwsh;
    QStringList m_arguments;
    bool m_signedIn = true;
    QProcessEnvironment m_environment;
    QStringList m_launcher;
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};
