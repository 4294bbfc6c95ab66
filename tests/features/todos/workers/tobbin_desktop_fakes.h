#pragma once

#include "features/todos/workers/tobbin_desktop_seams.h"
#include "platform/desktop_execution/tobbin_folder_picker.h"
#include "platform/desktop_execution/tobbin_process_starter.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <memory>
#include <optional>

// The folder picker answers with the next queued path (none: cancelled).
class QueuedFolderPicker final : public TobbinFolderPicker {
public:
    QList<std::optional<QString>> answers;
    QStringList titles;
    QCoro::Task<std::optional<QString>> pickFolder(QString title) override {
        titles.append(title);
        std::optional<QString> answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        co_return answer;
    }
};

// A Windows desktop whose cmd answers with `answer` after `delay`, as a real console launcher
// takes a moment; records each start, opens nothing.
class RecordingConsoleStarter final : public TobbinProcessStarter {
public:
    TobbinProcessRun answer;
    std::chrono::milliseconds delay{20};
    QList<QStringList> runs;
    bool isWindows() const override { return true; }
    QString findExecutable(const QString &name) const override { return name; }
    std::optional<QStringList> terminalCommand() const override { return std::nullopt; }
    QCoro::Task<TobbinProcessRun> run(QString, QStringList arguments) override {
        runs.append(arguments);
        TobbinProcessRun copy = answer;
        co_await QCoro::sleepFor(delay);
        co_return copy;
    }
    void startDetached(QString, QStringList arguments, QString, QString) override { runs.append(arguments); }
};

// A desktop without a terminal: the worker script starts in the background, prints its first line
// and keeps running until `end(lastWords)`, which it prints before it ends.
class BackgroundWorkerStarter final : public TobbinProcessStarter {
public:
    QString outputFile;
    int starts = 0;
    bool isWindows() const override { return false; }
    QString findExecutable(const QString &name) const override { return QStringLiteral("/opt/bin/") + name; }
    std::optional<QStringList> terminalCommand() const override { return std::nullopt; }
    QCoro::Task<TobbinProcessRun> run(QString, QStringList) override { co_return TobbinProcessRun{}; }
    void startDetached(QString, QStringList, QString, QString output) override {
        ++starts;
        outputFile = output;
        print(QStringLiteral("Worker started\n"));
    }
    QCoro::Task<std::optional<qint64>> startDetachedFollowed(QString program, QStringList arguments,
                                                             QString workingDirectory, QString output) override {
        startDetached(program, arguments, workingDirectory, output);
        co_return std::optional<qint64>(4242);
    }
    QCoro::Task<bool> waitForEnd(qint64) override {
        while (!m_ended) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return true;
    }
    void end(const QString &lastWords) {
        print(lastWords);
        m_ended = true;
    }

private:
    void print(const QString &text) const {
        QFile file(outputFile);
        if (file.open(QIODevice::Append)) file.write(text.toUtf8());
    }
    bool m_ended = false;
};

// Puts the fakes in place for one test and the real ones back after it.
struct ScopedTobbinDesktopFakes {
    std::shared_ptr<QueuedFolderPicker> picker = std::make_shared<QueuedFolderPicker>();
    std::shared_ptr<RecordingConsoleStarter> starter = std::make_shared<RecordingConsoleStarter>();
    ScopedTobbinDesktopFakes() {
        TobbinDesktopSeams::replaceFolderPicker(picker);
        TobbinDesktopSeams::replaceProcessStarter(starter);
    }
    ~ScopedTobbinDesktopFakes() {
        TobbinDesktopSeams::replaceFolderPicker(nullptr);
        TobbinDesktopSeams::replaceProcessStarter(nullptr);
    }
};
