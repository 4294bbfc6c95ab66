#pragma once

#include "platform/desktop_execution/tobbin_process_starter.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

// A process starter that records what would have started; no console ever opens in tests.
class RecordingProcessStarter final : public TobbinProcessStarter {
public:
    struct Started {
        QString program;
        QStringList arguments;
        QString workingDirectory;
        QString outputFile;
        bool waited = false;
    };

    bool windows = false;
    std::optional<QStringList> terminal;
    QStringList missingPrograms;
    TobbinProcessRun answer;
    QList<Started> started;

    bool isWindows() const override { return windows; }
    QString findExecutable(const QString &name) const override {
        return missingPrograms.contains(name) ? QString() : QStringLiteral("/opt/bin/") + name;
    }
    std::optional<QStringList> terminalCommand() const override { return terminal; }
    QCoro::Task<TobbinProcessRun> run(QString program, QStringList arguments) override {
        started.append({program, arguments, {}, {}, true});
        TobbinProcessRun copy = answer;  // QCoro moves from what co_return names
        co_return copy;
    }
    void startDetached(QString program, QStringList arguments, QString workingDirectory, QString outputFile) override {
        started.append({program, arguments, workingDirectory, outputFile, false});
    }
    // True: a program started in the background ends at once (startDetachedAndCheck answers false).
    bool endsAtOnce = false;
    QCoro::Task<bool> startDetachedAndCheck(QString program, QStringList arguments, QString workingDirectory,
                                            QString outputFile) override {
        startDetached(program, arguments, workingDirectory, outputFile);
        co_return !endsAtOnce;
    }
};
