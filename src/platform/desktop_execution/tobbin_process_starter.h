#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QCoro/QCoroTask>
#include <optional>

// How a program ended: its exit code and its error output.
struct TobbinProcessRun {
    int exitCode = 0;
    QString errorOutput;
};

// The desktop's means of starting consoles. Every program gets its arguments as a list, each
// element one argument; tests put a recording fake in place so that no real console opens.
class TobbinProcessStarter {
public:
    virtual ~TobbinProcessStarter() = default;
    // Windows desktops open consoles through cmd; others through pwsh in a terminal emulator.
    virtual bool isWindows() const = 0;
    // The full path of a program on the search path or in the user's ~/.local/bin; "" when missing.
    virtual QString findExecutable(const QString &name) const = 0;
    // The terminal emulator and the options after which the command and its arguments follow; none
    // on a desktop without one (or without a display to show it on).
    virtual std::optional<QStringList> terminalCommand() const = 0;
    // Starts the program and waits for it to exit. On Windows the arguments for cmd are tokens of
    // its command line, each already quoted, since cmd does not split arguments the usual way.
    virtual QCoro::Task<TobbinProcessRun> run(QString program, QStringList arguments) = 0;
    // Starts the program without waiting, in `workingDirectory`; both output streams are appended
    // to `outputFile` when it is not empty. Throws StateError when it cannot start.
    virtual void startDetached(QString program, QStringList arguments, QString workingDirectory,
                               QString outputFile) = 0;
    // As startDetached, then answers whether the program is still running a moment later: false
    // when it ended at once (a script that failed on its first line). Starters that cannot tell
    // answer true.
    virtual QCoro::Task<bool> startDetachedAndCheck(QString program, QStringList arguments, QString workingDirectory,
                                                    QString outputFile);
    // As startDetachedAndCheck, answering the program's id while it still runs (none when it ended
    // at once), for waitForEnd. Starters that cannot tell answer 0.
    virtual QCoro::Task<std::optional<qint64>> startDetachedFollowed(QString program, QStringList arguments,
                                                                     QString workingDirectory, QString outputFile);
    // Completes once the program of that id has ended, answering true; false at once for an id it
    // cannot follow (0).
    virtual QCoro::Task<bool> waitForEnd(qint64 pid);
};

class QtProcessStarter final : public TobbinProcessStarter {
public:
    bool isWindows() const override;
    QString findExecutable(const QString &name) const override;
    std::optional<QStringList> terminalCommand() const override;
    QCoro::Task<TobbinProcessRun> run(QString program, QStringList arguments) override;
    void startDetached(QString program, QStringList arguments, QString workingDirectory, QString outputFile) override;
    QCoro::Task<bool> startDetachedAndCheck(QString program, QStringList arguments, QString workingDirectory,
                                            QString outputFile) override;
    QCoro::Task<std::optional<qint64>> startDetachedFollowed(QString program, QStringList arguments,
                                                             QString workingDirectory, QString outputFile) override;
    QCoro::Task<bool> waitForEnd(qint64 pid) override;

    // How long a program must keep running after its start to count as started.
    static constexpr int kSettleMs = 1500;
    // How often a followed program is looked at.
    static constexpr int kFollowMs = 1000;
};
