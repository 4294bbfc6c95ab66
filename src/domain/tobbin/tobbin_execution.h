#pragma once

#include "core/instant.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <optional>

class JsonObject;
class JsonWriter;

// How far the supervisor got with a todo. A todo stores the value's name as text.
enum class TobbinExecutionStatus { waiting, queued, running, completed, failed, requiresAttention };

QString tobbinExecutionStatusName(TobbinExecutionStatus status);
// Never fails: no text, the empty text and unknown words are `waiting`; "succeeded" is `completed`.
// The text is not trimmed.
TobbinExecutionStatus tobbinExecutionStatusFromRaw(const std::optional<QString> &raw);

// One agent run of a todo.
struct TobbinExecutionRun {
    QString conversationId;
    QString sessionId;
    QString status;
    QString summary;
    Instant finishedAt;
    std::optional<QString> logPath;
    std::optional<QString> agentProvider;

    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    // Throws FormatError when a required text is missing, a value has the wrong type, or
    // "finishedAt" is not an ISO-8601 date-time.
    static TobbinExecutionRun fromJson(const JsonObject &o);
    static TobbinExecutionRun fromJson(const QJsonObject &o);

    friend bool operator==(const TobbinExecutionRun &, const TobbinExecutionRun &) = default;
};

// The runs of one agent session, newest first; the empty session id groups runs without one.
struct TobbinSessionReportGroup {
    QString sessionId;
    QList<TobbinExecutionRun> runs;
};

QList<TobbinSessionReportGroup> groupTobbinRunsBySession(const QList<TobbinExecutionRun> &runs);

// A supervisor todo whose execution ended, with any outcome.
struct TobbinResultNotice {
    QString todoId;
    QString title;
    Instant finishedAt;
};

// A supervisor todo that completed.
struct TobbinCompletionNotice {
    QString title;
    Instant finishedAt;
};

// The newest notice; among equal finish times the last one in the list wins.
std::optional<TobbinResultNotice> newestTobbinResultNotice(const QList<TobbinResultNotice> &notices);
std::optional<TobbinCompletionNotice> newestTobbinCompletionNotice(const QList<TobbinCompletionNotice> &notices);
