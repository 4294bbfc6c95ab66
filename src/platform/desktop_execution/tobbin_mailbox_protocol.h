#pragma once

#include "core/instant.h"
#include "domain/tobbin/tobbin_worker.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <cstdint>
#include <optional>
#include <utility>

// What the application writes into an inbox.
struct TobbinMailboxTask {
    QString taskId;
    QString title;
    QString note;
    QString category;
    TobbinAgentProvider agentProvider = TobbinAgentProvider::cursorAgent;
    Instant createdAt;
    QString systemPrompt;  // may be blank: then not written
    std::optional<QString> resumeSessionId;
    std::optional<QString> conversationId;
    QString workerId;  // may be empty: then not written
};

// What a worker script left in a results folder, as decoded (and, once consumed, completed from
// the run's log).
struct TobbinMailboxResult {
    QString taskId;  // "" when absent; not trimmed
    QString status = QStringLiteral("failed");
    QString summary;
    std::optional<QString> report;
    std::optional<QString> logPath;
    std::optional<std::int64_t> exitCode;
    std::optional<Instant> finishedAt;
    std::optional<QString> sessionId;       // trimmed, none when blank
    std::optional<QString> conversationId;  // trimmed, none when blank
    std::optional<QString> workerId;        // trimmed, none when blank
    std::optional<TobbinAgentProvider> agentProvider;
    std::optional<QString> interruptStage;  // trimmed, none when blank
    bool resumeAvailable = false;
    // Read from the run's log, never from the file: a session the agent said it has no record of.
    std::optional<QString> unknownSessionId;

    friend bool operator==(const TobbinMailboxResult &, const TobbinMailboxResult &) = default;
};

// The key-value text of task and result files: one line per field, the key, "=" and the standard
// Base64 of the value's UTF-8 bytes. The decoder is lenient on purpose: the files come from a
// script in another process, and a damaged line must degrade to raw text, never to a failure.
namespace TobbinMailboxProtocol {
// The twenty keys a line may start with, in task order first.
const QList<QString> &knownKeys();

QString encodeTask(const TobbinMailboxTask &task);
TobbinMailboxResult decodeResult(const QString &text);
// The trimmed "worker_id", or none when absent or blank.
std::optional<QString> decodeTaskWorkerId(const QString &text);

// Ordered keys and values to file text (every line, the last included, ends with LF).
QString encodeMap(const QList<std::pair<QString, QString>> &entries);
// File text to values by key; a later line of a key wins; undecodable values arrive as raw text.
QHash<QString, QString> decodeMap(const QString &text);
}  // namespace TobbinMailboxProtocol
