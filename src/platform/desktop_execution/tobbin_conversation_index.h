#pragma once

#include "domain/tobbin/tobbin_execution.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <optional>

// The runs of each todo, kept in the workspace as ".tobbin/conversations/<todo id>.json": a compact
// JSON array, oldest finish time first. Only the application writes these files.
class TobbinConversationIndex {
public:
    // What a conversation file holds right now.
    struct Load {
        enum class State { missing, read, unreadable };
        State state = State::missing;
        QList<TobbinExecutionRun> runs;  // only for `read`
    };

    static QString directoryPath(const QString &workspacePath);
    // ArgumentError for a todo id that is not decimal digits: it is never joined into the path.
    static QString filePath(const QString &workspacePath, const QString &todoId);

    // The runs, or an empty list for a missing, unreadable or malformed file (or an invalid id).
    static QCoro::Task<QList<TobbinExecutionRun>> read(QString workspacePath, QString todoId);
    // Adds the run and rewrites the file (written beside and renamed over, so readers never see
    // half of it). A file that exists but cannot be read or parsed is set aside under
    // "<todo id>.json.damaged-<ms>" and a new one is started: its runs stay on disk for a person to
    // recover, and the todo's results keep being recorded. StateError only when it cannot be set
    // aside. A file that parses but holds a malformed entry is replaced by the runs that can be
    // read (then only the new one).
    // The same run appended twice is stored once, so a result recorded again after a failed
    // clean-up does not show up twice.
    static QCoro::Task<> append(QString workspacePath, QString todoId, TobbinExecutionRun run);

    // The blocking forms, for work already off the UI thread.
    static Load load(const QString &workspacePath, const QString &todoId);
    static QList<TobbinExecutionRun> readNow(const QString &workspacePath, const QString &todoId);
    static void appendNow(const QString &workspacePath, const QString &todoId, const TobbinExecutionRun &run);

private:
    // Where the damaged file was put; none when it could not be moved.
    static std::optional<QString> setAsideDamaged(const QString &workspacePath, const QString &todoId);
};
