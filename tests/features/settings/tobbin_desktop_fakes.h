#pragma once

#include "features/settings/tobbin_desktop_seams.h"
#include "platform/desktop_execution/tobbin_folder_picker.h"
#include "platform/desktop_execution/tobbin_process_starter.h"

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
