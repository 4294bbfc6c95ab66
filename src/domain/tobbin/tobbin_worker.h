#pragma once

#include "core/instant.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <optional>

class Clock;
class JsonObject;
class JsonWriter;

// The coding agent a worker runs. Written everywhere as its value name.
enum class TobbinAgentProvider { cursorAgent, codex };

QString tobbinAgentProviderName(TobbinAgentProvider provider);
// Exact value name only ("cursorAgent", "codex"), as stored records write it.
std::optional<TobbinAgentProvider> tobbinAgentProviderFromName(const QString &name);
// The lenient parser of agent names in task files and launch arguments: trims; "codex" and "Codex"
// give codex; "cursorAgent", "cursor", "Cursor" and "cursor-agent" give cursorAgent; anything else
// (case matters, so "CODEX") gives none. Never throws.
std::optional<TobbinAgentProvider> parseTobbinAgentProvider(const std::optional<QString> &text);

// One configuration of the supervisor on one desktop. Immutable: an edit builds a new record.
struct TobbinWorker {
    static inline const QString kUnnamed = QStringLiteral("未命名 Worker");

    QString id;
    QString name;
    QString systemPrompt;
    TobbinAgentProvider agentProvider = TobbinAgentProvider::cursorAgent;
    std::optional<QString> workspacePath;  // this device only; never synced
    std::optional<QString> workspaceLabel;
    std::optional<QString> homeDeviceId;
    bool enabled = true;
    Instant updatedAt;

    bool hasLocalWorkspace() const { return workspacePath && !workspacePath->trimmed().isEmpty(); }

    // Synced form: id, name, systemPrompt, agentProvider, workspaceLabel, homeDeviceId (null when
    // absent), enabled, updatedAt (UTC). The local form adds "workspacePath" (null when absent).
    void writeJson(JsonWriter &w, bool includeWorkspacePath = true) const;
    QJsonObject toJson() const;
    QJsonObject toSyncJson() const;
    // Reads both forms with defaults for missing keys; throws FormatError when "id", "name",
    // "systemPrompt", "agentProvider", "workspacePath", "workspaceLabel", "homeDeviceId" or
    // "enabled" holds a value of the wrong type.
    static TobbinWorker fromJson(const JsonObject &o, const Clock &clock);
    static TobbinWorker fromJson(const JsonObject &o);
    static TobbinWorker fromJson(const QJsonObject &o);

    static QString newId(const Clock &clock);
    static QString newId();
    // The last non-empty segment of the path (backslashes count as slashes); a path of slashes
    // gives itself trimmed; a blank path gives "".
    static QString labelFromPath(const QString &path);

    // The requested worker when an available worker has its id, else the only available worker.
    static std::optional<TobbinWorker> resolveForDispatch(const QList<TobbinWorker> &available,
                                                          const std::optional<TobbinWorker> &requested);
    static std::optional<TobbinWorker> resolveForQueue(const QList<TobbinWorker> &workers);
    // The local worker in whose workspace an agent session can be reopened.
    static std::optional<TobbinWorker> resolveForLocalCli(const QList<TobbinWorker> &workers,
                                                          const std::optional<QString> &agentProviderText,
                                                          const std::optional<QString> &preferredWorkerId);
    // Whether `worker` may claim a queued todo with this target: the trimmed target, or for an
    // untargeted todo the first online local worker, must be this worker.
    static bool canClaimQueuedTask(const std::optional<TobbinWorker> &firstOnlineLocal,
                                   const std::optional<QString> &targetWorkerId, const TobbinWorker &worker);

    friend bool operator==(const TobbinWorker &, const TobbinWorker &) = default;
};

// The stored form of the settings' workers: a JSON array of the local forms.
QByteArray encodeTobbinWorkerList(const QList<TobbinWorker> &workers);

// The synced document of all workers (entity "tobbin_workers", record "default").
struct TobbinWorkersDocument {
    QList<TobbinWorker> workers;
    std::optional<Instant> updatedAt;

    // Keys: "workers" (synced forms, without paths), "updatedAt" (UTC, only when set).
    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    // Lenient: a "workers" value that is not an array gives none; elements that are not objects, or
    // that cannot be read as a worker, are skipped; an unreadable "updatedAt" gives none.
    static TobbinWorkersDocument fromJson(const JsonObject &o, const Clock &clock);
    static TobbinWorkersDocument fromJson(const JsonObject &o);
    static TobbinWorkersDocument fromJson(const QJsonObject &o);

    // The remote workers, each with the local workspace path of the same id (none when there is no
    // such local worker), then the local workers the remote list lacks, unchanged.
    static QList<TobbinWorker> mergeRemotePreservingLocalPaths(const QList<TobbinWorker> &local,
                                                               const QList<TobbinWorker> &remote);
};

// The supervisor's display name.
namespace TobbinName {
// In characters as the user sees them (graphemeCount).
inline constexpr qsizetype kMaxLength = 12;
inline const QString kDefaultChinese = QStringLiteral("ZIzod");
inline const QString kDefaultEnglish = QStringLiteral("Vidu ZI Vuzaruduze");
// The trimmed custom name when not empty, else the default.
QString resolve(const QString &customName, const QString &defaultName);
// Trimmed and cut to 12 characters: the stored form.
QString sanitize(const QString &rawName);
// Whether the trimmed name is within the limit.
bool fits(const QString &name);
}  // namespace TobbinName

// How the user means to use the application, asked during onboarding. Stored by value name.
enum class TobbinUsagePreference { record, delegate };

QString tobbinUsagePreferenceName(TobbinUsagePreference preference);
// Trimmed value name; blank or anything else gives none.
std::optional<TobbinUsagePreference> tobbinUsagePreferenceFromRaw(const std::optional<QString> &raw);
