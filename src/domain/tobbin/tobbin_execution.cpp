/*
 * Maps execution statuses to their stored names, converts agent runs to and from JSON, and orders
 * runs and notices by finish time. A run is written by writeJson alone, with toJson parsing its
 * output back, and both fromJson overloads share one reader. Grouping and the newest-notice search
 * work on lists in memory and leave their input unchanged.
 */
#include "domain/tobbin/tobbin_execution.h"

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

#include <QtCore/QHash>

namespace {
// The index of a name is the value of its enumerator, in both directions. A new status must go
// into the enum, this table and the loop bound in tobbinExecutionStatusFromRaw at the same
// position.
const QString kExecutionStatusNames[] = {QStringLiteral("waiting"), QStringLiteral("queued"),
                                QStringLiteral("running"), QStringLiteral("completed"),
                                QStringLiteral("failed"),  QStringLiteral("requiresAttention")};
}

QString tobbinExecutionStatusName(TobbinExecutionStatus status) { return kExecutionStatusNames[static_cast<int>(status)]; }

TobbinExecutionStatus tobbinExecutionStatusFromRaw(const std::optional<QString> &raw) {
    if (!raw || raw->isEmpty()) return TobbinExecutionStatus::waiting;
    if (*raw == QLatin1String("succeeded")) return TobbinExecutionStatus::completed;
    for (int i = 0; i < 6; ++i) {
        if (*raw == kExecutionStatusNames[i]) return static_cast<TobbinExecutionStatus>(i);
    }
    return TobbinExecutionStatus::waiting;
}

void TobbinExecutionRun::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("conversationId", conversationId);
    w.field("sessionId", sessionId);
    w.field("status", status);
    w.field("summary", summary);
    w.field("finishedAt", finishedAt);
    // The two optional texts are left out when empty (the provider also when blank), so they read
    // back as absent. The other keys are written even when empty, because fromJson requires them.
    if (logPath && !logPath->isEmpty()) w.field("logPath", *logPath);
    if (agentProvider && !agentProvider->trimmed().isEmpty()) w.field("agentProvider", *agentProvider);
    w.endObject();
}

QJsonObject TobbinExecutionRun::toJson() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w);
    return JsonDocument::parse(bytes)->root().toObject().toQt();
}

TobbinExecutionRun TobbinExecutionRun::fromJson(const JsonObject &o) {
    TobbinExecutionRun r;
    r.conversationId = json::requireString(o, "conversationId");
    r.sessionId = json::requireString(o, "sessionId");
    r.status = json::requireString(o, "status");
    r.summary = json::requireString(o, "summary");
    r.finishedAt = json::requireInstant(o, "finishedAt");
    r.logPath = json::optionalString(o, "logPath");
    r.agentProvider = json::optionalString(o, "agentProvider");
    return r;
}

TobbinExecutionRun TobbinExecutionRun::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

QList<TobbinSessionReportGroup> groupTobbinRunsBySession(const QList<TobbinExecutionRun> &runs) {
    QList<TobbinExecutionRun> sorted = runs;
    // Sorting first puts the newest run first in its group and also orders the groups by their
    // newest run. Runs A at 9:00, B at 10:00 and A at 11:00 give group A (11:00, 9:00), then group
    // B. Equal times keep their input order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.finishedAt.isAfter(b.finishedAt); });
    QList<TobbinSessionReportGroup> groups;
    QHash<QString, qsizetype> indexByKey;
    for (const auto &run : sorted) {
        const QString key = run.sessionId.trimmed();
        auto it = indexByKey.constFind(key);
        if (it == indexByKey.constEnd()) {
            // The map holds positions, not pointers, because appending to `groups` can move its
            // elements. The size is read before the append, so it is the new group's index.
            it = indexByKey.insert(key, groups.size());
            groups.append(TobbinSessionReportGroup{key, {}});
        }
        groups[*it].runs.append(run);
    }
    return groups;
}

template <typename Notice>
static std::optional<Notice> newestOf(const QList<Notice> &notices) {
    std::optional<Notice> best;
    for (const auto &n : notices) {
        // "Not before" rather than "after" lets a later element with an equal time replace the
        // earlier one.
        if (!best || !n.finishedAt.isBefore(best->finishedAt)) best = n;
    }
    return best;
}

std::optional<TobbinResultNotice> newestTobbinResultNotice(const QList<TobbinResultNotice> &notices) {
    return newestOf(notices);
}
std::optional<TobbinCompletionNotice> newestTobbinCompletionNotice(const QList<TobbinCompletionNotice> &notices) {
    return newestOf(notices);
}
