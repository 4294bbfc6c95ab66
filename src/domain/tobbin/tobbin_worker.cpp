/*
 * Defines how a worker configuration is stored, synced, read back and chosen for a task. One
 * writer produces both JSON forms, which differ only in the workspace path, and the readers fill
 * missing or blank values with defaults. The synced document leaves paths out, so after reading a
 * remote one the merge puts this device's paths back by worker id. The resolve functions return a
 * worker only when the choice is unambiguous, and none otherwise. Name limits and the usage
 * preference are handled at the end.
 */
#include "domain/tobbin/tobbin_worker.h"

#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/grapheme_text.h"
#include "core/app_error.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace {
// Indexed by enumerator value, so the order must match TobbinAgentProvider. The names are also the
// stored form: changing one makes existing records unreadable under it.
const QString kProviderNames[] = {QStringLiteral("cursorAgent"), QStringLiteral("codex")};
// Same rule as above, for TobbinUsagePreference.
const QString kUsageNames[] = {QStringLiteral("record"), QStringLiteral("delegate")};

std::optional<QString> trimmedOrNone(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Parses the writer's own output, so the Qt object and the written text come from one list of
// fields. The parse result is used unchecked, so bytes must hold one complete JSON object.
QJsonObject toQtObject(const QByteArray &bytes) { return JsonDocument::parse(bytes)->root().toObject().toQt(); }
}  // namespace

QString tobbinAgentProviderName(TobbinAgentProvider provider) { return kProviderNames[static_cast<int>(provider)]; }

std::optional<TobbinAgentProvider> tobbinAgentProviderFromName(const QString &name) {
    // The bound must grow with the enum and its name table.
    for (int i = 0; i < 2; ++i)
        if (name == kProviderNames[i]) return static_cast<TobbinAgentProvider>(i);
    return std::nullopt;
}

std::optional<TobbinAgentProvider> parseTobbinAgentProvider(const std::optional<QString> &text) {
    const QString t = text.value_or(QString()).trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (t == u"codex" || t == u"Codex") return TobbinAgentProvider::codex;
    if (t == u"cursorAgent" || t == u"cursor" || t == u"Cursor" || t == u"cursor-agent")
        return TobbinAgentProvider::cursorAgent;
    return std::nullopt;
}

// ---- worker ------------------------------------------------------------------------------------------

void TobbinWorker::writeJson(JsonWriter &w, bool includeWorkspacePath) const {
    w.beginObject();
    w.field("id", id);
    w.field("name", name);
    w.field("systemPrompt", systemPrompt);
    w.field("agentProvider", tobbinAgentProviderName(agentProvider));
    w.field("workspaceLabel", workspaceLabel);
    w.field("homeDeviceId", homeDeviceId);
    w.field("enabled", enabled);
    // Written in UTC so that the text does not depend on the time zone of the device.
    w.field("updatedAt", updatedAt.toUtc());
    if (includeWorkspacePath) w.field("workspacePath", workspacePath);
    w.endObject();
}

QJsonObject TobbinWorker::toJson() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w, true);
    return toQtObject(bytes);
}

QJsonObject TobbinWorker::toSyncJson() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w, false);
    return toQtObject(bytes);
}

TobbinWorker TobbinWorker::fromJson(const JsonObject &o, const Clock &clock) {
    TobbinWorker worker;
    const QString id = json::optionalString(o, "id").value_or(QString()).trimmed();
    // A record without a usable id is kept under a new one, which comes from the passed clock.
    worker.id = id.isEmpty() ? newId(clock) : id;
    const QString name = json::optionalString(o, "name").value_or(QString()).trimmed();
    worker.name = name.isEmpty() ? kUnnamed : name;
    worker.systemPrompt = json::optionalString(o, "systemPrompt").value_or(QString()).trimmed();
    const auto provider = json::optionalString(o, "agentProvider");
    // Uses the strict name lookup, not the lenient parser: a stored "Codex" matches no value name
    // and becomes cursorAgent.
    worker.agentProvider = provider ? tobbinAgentProviderFromName(*provider).value_or(TobbinAgentProvider::cursorAgent)
                                    : TobbinAgentProvider::cursorAgent;
    // Blank texts become none, so the optional fields have one form of absent.
    worker.workspacePath = trimmedOrNone(json::optionalString(o, "workspacePath"));
    worker.workspaceLabel = trimmedOrNone(json::optionalString(o, "workspaceLabel"));
    worker.homeDeviceId = trimmedOrNone(json::optionalString(o, "homeDeviceId"));
    worker.enabled = json::optionalBool(o, "enabled").value_or(true);
    std::optional<Instant> updated;
    // The type is tested first, so unlike the keys above a value of the wrong type does not throw
    // here but falls back to the current time.
    if (const auto v = o.value("updatedAt"); v && v->isString()) {
        const QString text = v->toString().trimmed();
        if (!text.isEmpty()) updated = Instant::tryParse(text);
    }
    worker.updatedAt = updated ? *updated : clock.nowUtc();
    return worker;
}

TobbinWorker TobbinWorker::fromJson(const JsonObject &o) { return fromJson(o, *Clock::system()); }

TobbinWorker TobbinWorker::fromJson(const QJsonObject &o) {
    // The document stays in a local while the worker is read from its root.
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

QString TobbinWorker::newId(const Clock &clock) {
    // A clock at 1700000000000000 microseconds gives "worker_1700000000000000".
    return QStringLiteral("worker_") + QString::number(clock.nowUtc().microsSinceEpoch());
}

QString TobbinWorker::newId() { return newId(*Clock::system()); }

QString TobbinWorker::labelFromPath(const QString &path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p = p.trimmed();
    if (p.isEmpty()) return QString();
    // Empty parts are skipped so that a trailing slash does not give an empty label:
    // "C:\work\app\" becomes "C:/work/app/" and gives "app". A path of "/" has no segments and
    // comes back as it is.
    const QStringList segments = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? p : segments.last();
}

std::optional<TobbinWorker> TobbinWorker::resolveForDispatch(const QList<TobbinWorker> &available,
                                                             const std::optional<TobbinWorker> &requested) {
    if (requested) {
        // Availability is judged by id alone, and the caller's record is returned, not the one in
        // the list. A request whose id is not available is not an error: it falls through to the
        // queue rule.
        for (const TobbinWorker &w : available)
            if (w.id == requested->id) return requested;
    }
    return resolveForQueue(available);
}

std::optional<TobbinWorker> TobbinWorker::resolveForQueue(const QList<TobbinWorker> &workers) {
    // With two or more workers there is no basis for a choice, so the result is none, as it is for
    // an empty list.
    if (workers.size() == 1) return workers.first();
    return std::nullopt;
}

// Narrows in steps: enabled workers with a local workspace, then those of the named provider, then
// the preferred id, then a sole survivor. With two codex workers and one cursorAgent worker,
// "cursor" leaves one candidate, which is returned without any preference; "codex" leaves two and
// needs the preferred id.
std::optional<TobbinWorker> TobbinWorker::resolveForLocalCli(const QList<TobbinWorker> &workers,
                                                             const std::optional<QString> &agentProviderText,
                                                             const std::optional<QString> &preferredWorkerId) {
    QList<TobbinWorker> candidates;
    for (const TobbinWorker &w : workers)
        if (w.enabled && w.hasLocalWorkspace()) candidates.append(w);
    if (!candidates.isEmpty()) {
        // Blank or unrecognised provider text sets no filter, so it does not empty the candidates.
        if (const auto provider = parseTobbinAgentProvider(agentProviderText)) {
            candidates.removeIf([&](const TobbinWorker &w) { return w.agentProvider != *provider; });
        }
    }
    if (candidates.isEmpty()) return std::nullopt;
    const QString preferred = preferredWorkerId.value_or(QString()).trimmed();
    if (!preferred.isEmpty()) {
        // Searches the narrowed list, so a preferred worker that is disabled, has no workspace or
        // runs another provider is not returned. The sole remaining candidate can still be.
        for (const TobbinWorker &w : candidates)
            if (w.id == preferred) return w;
    }
    if (candidates.size() == 1) return candidates.first();
    return std::nullopt;
}

bool TobbinWorker::canClaimQueuedTask(const std::optional<TobbinWorker> &firstOnlineLocal,
                                      const std::optional<QString> &targetWorkerId, const TobbinWorker &worker) {
    std::optional<QString> effective = trimmedOrNone(targetWorkerId);
    if (!effective && firstOnlineLocal) effective = firstOnlineLocal->id;
    return effective && *effective == worker.id;
}

QByteArray encodeTobbinWorkerList(const QList<TobbinWorker> &workers) {
    QByteArray bytes;
    JsonWriter w(bytes);
    w.beginArray();
    // The list stays on this device, so the workspace paths are written as well.
    for (const TobbinWorker &worker : workers) worker.writeJson(w, true);
    w.endArray();
    return bytes;
}

// ---- document ----------------------------------------------------------------------------------------

void TobbinWorkersDocument::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.key("workers");
    w.beginArray();
    // Paths are left out because they mean something on one device only.
    for (const TobbinWorker &worker : workers) worker.writeJson(w, false);
    w.endArray();
    // The key is omitted when unset, whereas an absent optional field of a worker is written as
    // null.
    if (updatedAt) w.field("updatedAt", updatedAt->toUtc());
    w.endObject();
}

QJsonObject TobbinWorkersDocument::toJson() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w);
    return toQtObject(bytes);
}

TobbinWorkersDocument TobbinWorkersDocument::fromJson(const JsonObject &o, const Clock &clock) {
    TobbinWorkersDocument doc;
    if (const auto workers = o.value("workers"); workers && workers->isArray()) {
        for (const JsonValue v : workers->toArray()) {
            if (!v.isObject()) continue;
            // Caught per element, so one unreadable worker does not cost the others.
            try {
                doc.workers.append(TobbinWorker::fromJson(v.toObject(), clock));
            } catch (const FormatError &) {
                // A worker another version wrote in a shape we cannot read stays out; the merge
                // keeps the local copy of it.
            }
        }
    }
    // Stays none when missing or unreadable, where a worker's own updatedAt would become the
    // current time.
    if (const auto updated = o.value("updatedAt"); updated && updated->isString())
        doc.updatedAt = Instant::tryParse(updated->toString());
    return doc;
}

TobbinWorkersDocument TobbinWorkersDocument::fromJson(const JsonObject &o) { return fromJson(o, *Clock::system()); }

TobbinWorkersDocument TobbinWorkersDocument::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

// With local A (path "/a") and B, and remote A and C, the result is A with "/a", C without a path,
// then B. For a shared id the remote record wins in all fields but the path; updatedAt is not
// compared.
QList<TobbinWorker> TobbinWorkersDocument::mergeRemotePreservingLocalPaths(const QList<TobbinWorker> &local,
                                                                           const QList<TobbinWorker> &remote) {
    // Points into local, which must not change while the map is in use.
    QHash<QString, const TobbinWorker *> localById;
    for (const TobbinWorker &w : local) localById.insert(w.id, &w);  // a later duplicate wins
    QList<TobbinWorker> out;
    out.reserve(remote.size() + local.size());
    QSet<QString> remoteIds;
    for (const TobbinWorker &r : remote) {
        TobbinWorker merged = r;
        const TobbinWorker *l = localById.value(r.id);
        // Overwrites the path even when the remote record carries one, since it would belong to
        // another device.
        merged.workspacePath = l ? l->workspacePath : std::nullopt;
        out.append(merged);
        remoteIds.insert(r.id);
    }
    for (const TobbinWorker &l : local)
        if (!remoteIds.contains(l.id)) out.append(l);
    return out;
}

// ---- name and usage ----------------------------------------------------------------------------------

namespace TobbinName {
QString resolve(const QString &customName, const QString &defaultName) {
    const QString t = customName.trimmed();
    // The limit is not applied here: a longer custom name comes back whole.
    return t.isEmpty() ? defaultName : t;
}

// Trims before cutting so that leading blanks do not use up the limit. Cutting by grapheme keeps a
// character made of several code points in one piece.
QString sanitize(const QString &rawName) { return truncateGraphemes(rawName.trimmed(), kMaxLength); }

// Trims and counts as sanitize does, so a name that fits is not shortened there: 12 graphemes
// pass, 13 do not.
bool fits(const QString &name) { return graphemeCount(name.trimmed()) <= kMaxLength; }
}  // namespace TobbinName

QString tobbinUsagePreferenceName(TobbinUsagePreference preference) {
    return kUsageNames[static_cast<int>(preference)];
}

std::optional<TobbinUsagePreference> tobbinUsagePreferenceFromRaw(const std::optional<QString> &raw) {
    const QString t = raw.value_or(QString()).trimmed();
    for (int i = 0; i < 2; ++i)
        if (t == kUsageNames[i]) return static_cast<TobbinUsagePreference>(i);
    return std::nullopt;
}
