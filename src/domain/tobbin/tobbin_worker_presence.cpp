/*
 * Judges whether a worker is online, and what it is doing, from its last heartbeat and its task
 * counts. There are two sources: synced presence records, described by describeRecord after the
 * newest one for a worker is picked, and local mailbox snapshots, described by
 * describeMailboxSnapshot. Both give a status description, and describeSummary folds several of
 * these into one. Ages are in microseconds, and the order of the checks decides which status wins.
 * A description can be asked again later whether it still counts as online.
 */
#include "domain/tobbin/tobbin_worker_presence.h"

#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

namespace {
// Indexed by enumerator value, so the order must match TobbinWorkerPresence. The names are written
// into presence records and read back from them.
const QString kPresenceNames[] = {QStringLiteral("unknown"), QStringLiteral("offline"), QStringLiteral("stale"),
                                  QStringLiteral("onlineIdle"), QStringLiteral("onlineRunning")};
// Indexed the same way by TobbinWorkerStatusKind.
const QString kKindNames[] = {
    QStringLiteral("noWorker"),
    QStringLiteral("noHeartbeat"),
    QStringLiteral("running"),
    QStringLiteral("heartbeatExpired"),
    QStringLiteral("recentHeartbeat"),
    QStringLiteral("inboxWaiting"),
    QStringLiteral("idle"),
    QStringLiteral("unavailable"),
    QStringLiteral("summaryRunning"),
    QStringLiteral("summaryIdle"),
    QStringLiteral("summaryStale"),
    QStringLiteral("summaryOffline"),
};

using P = TobbinWorkerPresence;
using K = TobbinWorkerStatusKind;

// Builds a status with zero counts, no heartbeat time and no evaluation time.
TobbinWorkerStatusDescription constant(P presence, K kind) {
    return TobbinWorkerStatusDescription{presence, kind, 0, 0, {}, {}};
}
}  // namespace

QString tobbinWorkerPresenceName(TobbinWorkerPresence presence) { return kPresenceNames[static_cast<int>(presence)]; }

std::optional<TobbinWorkerPresence> tobbinWorkerPresenceFromName(const QString &name) {
    // The bound must equal the number of presence names.
    for (int i = 0; i < 5; ++i)
        if (name == kPresenceNames[i]) return static_cast<TobbinWorkerPresence>(i);
    return std::nullopt;
}

QString tobbinWorkerStatusKindName(TobbinWorkerStatusKind kind) { return kKindNames[static_cast<int>(kind)]; }

// ---- description -------------------------------------------------------------------------------------

TobbinWorkerStatusDescription TobbinWorkerStatusDescription::noWorker() { return constant(P::unknown, K::noWorker); }
TobbinWorkerStatusDescription TobbinWorkerStatusDescription::noHeartbeat() {
    return constant(P::offline, K::noHeartbeat);
}
TobbinWorkerStatusDescription TobbinWorkerStatusDescription::unavailable() {
    return constant(P::offline, K::unavailable);
}
TobbinWorkerStatusDescription TobbinWorkerStatusDescription::summaryOffline() {
    return constant(P::offline, K::summaryOffline);
}

bool TobbinWorkerStatusDescription::isOnline(const Clock &clock) const {
    if (!hasOnlinePresence()) return false;
    // Without a time there is no age to test, so the presence alone decides. Summaries with
    // several workers come this way.
    if (!heartbeatAt) return true;
    // The monotonic reading is preferred because changes to the wall clock do not affect it. With
    // an evaluation time set it is passed over, since that instant lies on the wall clock.
    if (heartbeatMonotonicAt && !evaluatedAt)
        return clock.monotonicMicros() - *heartbeatMonotonicAt <= tobbin_presence::kFreshWithinMicros;
    // A fixed evaluation time makes the answer the same at each later call; without one the age
    // keeps growing. The limit itself still counts as fresh, and so does a heartbeat ahead of the
    // instant.
    const Instant at = evaluatedAt ? *evaluatedAt : clock.nowUtc();
    return heartbeatAt->microsTo(at) <= tobbin_presence::kFreshWithinMicros;
}

bool TobbinWorkerStatusDescription::isOnline() const { return isOnline(*Clock::system()); }

// ---- record ------------------------------------------------------------------------------------------

void TobbinWorkerPresenceRecord::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("deviceId", deviceId);
    w.field("deviceName", deviceName);
    w.field("platform", platform);
    w.field("heartbeatAt", heartbeatAt.toUtc());
    w.field("presence", tobbinWorkerPresenceName(presence));
    w.field("agentProvider", agentProvider);
    w.field("runningTaskCount", runningTaskCount);
    w.field("inboxTaskCount", inboxTaskCount);
    w.field("workerId", workerId);
    w.field("workerName", workerName);
    w.endObject();
}

QJsonObject TobbinWorkerPresenceRecord::toJson() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w);
    return JsonDocument::parse(bytes)->root().toObject().toQt();
}

TobbinWorkerPresenceRecord TobbinWorkerPresenceRecord::fromJson(const JsonObject &o) {
    TobbinWorkerPresenceRecord r;
    // The device id and the heartbeat time are the two required keys; the others fall back to
    // defaults.
    r.deviceId = json::requireString(o, "deviceId");
    r.deviceName = json::optionalString(o, "deviceName").value_or(kDefaultDeviceName);
    r.platform = json::optionalString(o, "platform").value_or(kDefaultPlatform);
    r.heartbeatAt = json::requireInstant(o, "heartbeatAt");
    const auto presence = json::optionalString(o, "presence");
    // A missing or unknown name counts as offline, so a presence this code does not know is not
    // shown as online.
    r.presence = presence ? tobbinWorkerPresenceFromName(*presence).value_or(P::offline) : P::offline;
    r.agentProvider = json::optionalString(o, "agentProvider");
    r.runningTaskCount = json::optionalInteger(o, "runningTaskCount").value_or(0);
    r.inboxTaskCount = json::optionalInteger(o, "inboxTaskCount").value_or(0);
    r.workerId = json::optionalString(o, "workerId");
    r.workerName = json::optionalString(o, "workerName");
    return r;
}

TobbinWorkerPresenceRecord TobbinWorkerPresenceRecord::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

// The checks run from running tasks over age to the recorded presence, and the first match wins.
// The reference is stored in the result, so isOnline later measures against the same instant;
// without one, both use the current time.
TobbinWorkerStatusDescription TobbinWorkerPresenceRecord::describeRecord(const TobbinWorkerPresenceRecord &record,
                                                                         const std::optional<Instant> &reference,
                                                                         const Clock &clock) {
    using namespace tobbin_presence;
    const Instant at = reference ? *reference : clock.nowUtc();
    const std::int64_t age = record.heartbeatAt.microsTo(at);  // negative for a heartbeat in the future: fresh
    const bool offlineLike = record.presence == P::offline || record.presence == P::unknown;
    auto make = [&](P presence, K kind, std::int64_t count) {
        return TobbinWorkerStatusDescription{presence, kind, count, 0, record.heartbeatAt.toLocal(), reference};
    };
    // Comes before the freshness test on purpose of order: a record with running tasks stays
    // onlineRunning past the fresh limit, up to and including the expiry limit. Moved below, it
    // would turn stale in that span.
    if (!offlineLike && record.runningTaskCount > 0 && age <= kExpiredAfterMicros)
        return make(P::onlineRunning, K::running, record.runningTaskCount);
    if (age > kExpiredAfterMicros) return make(P::stale, K::heartbeatExpired, 0);
    if (age > kFreshWithinMicros) return make(P::stale, K::recentHeartbeat, 0);
    // Running counts above 0 have returned already, so this reports a record that says it is
    // running with a count of 0 or less.
    if (record.presence == P::onlineRunning) return make(P::onlineRunning, K::running, record.runningTaskCount);
    // Also catches a record whose stored presence is stale: with a fresh heartbeat and 2 inbox
    // tasks it is described as onlineIdle with count 2.
    if (!offlineLike && record.inboxTaskCount > 0) return make(P::onlineIdle, K::inboxWaiting, record.inboxTaskCount);
    if (record.presence == P::onlineIdle) return make(P::onlineIdle, K::idle, 0);
    // Left for offline and unknown records, and stale ones without tasks, while the heartbeat is
    // fresh. The result carries neither the heartbeat nor the reference.
    return TobbinWorkerStatusDescription::unavailable();
}

TobbinWorkerStatusDescription TobbinWorkerPresenceRecord::describeRecord(const TobbinWorkerPresenceRecord &record,
                                                                         const std::optional<Instant> &reference) {
    return describeRecord(record, reference, *Clock::system());
}

TobbinWorkerStatusDescription TobbinWorkerPresenceRecord::describeForWorker(
    const QList<TobbinWorkerPresenceRecord> &records, bool allowLegacy, const std::optional<Instant> &reference,
    const QString &workerId, const Clock &clock) {
    const TobbinWorkerPresenceRecord *newest = nullptr;
    auto consider = [&](const TobbinWorkerPresenceRecord &r) {
        // Strictly later, so of two records with the same time the first in the list stays.
        if (!newest || r.heartbeatAt.isAfter(newest->heartbeatAt)) newest = &r;
    };
    for (const auto &r : records)
        if (r.workerId == workerId) consider(r);
    // Records without a worker id are a fallback for when the worker has none of its own. An own
    // record that has expired still wins over a fresh one without an id.
    if (!newest && allowLegacy) {
        for (const auto &r : records)
            if (!r.workerId || r.workerId->trimmed().isEmpty()) consider(r);
    }
    if (!newest) return TobbinWorkerStatusDescription::noHeartbeat();
    return describeRecord(*newest, reference, clock);
}

TobbinWorkerStatusDescription TobbinWorkerPresenceRecord::describeForWorker(
    const QList<TobbinWorkerPresenceRecord> &records, bool allowLegacy, const std::optional<Instant> &reference,
    const QString &workerId) {
    return describeForWorker(records, allowLegacy, reference, workerId, *Clock::system());
}

// Running outranks idle, and idle outranks stale. Two running, one idle and one stale worker give
// onlineRunning with 3 online, of which 2 are running; the stale one is not counted.
TobbinWorkerStatusDescription TobbinWorkerPresenceRecord::describeSummary(
    const QList<TobbinWorkerStatusDescription> &descriptions) {
    if (descriptions.isEmpty()) return TobbinWorkerStatusDescription::noWorker();
    // A single description passes through whole and keeps its kind, counts and heartbeat time.
    if (descriptions.size() == 1) return descriptions.first();
    std::int64_t running = 0, idle = 0, stale = 0;
    // The first description of the winning presence lends its evaluation time to the summary.
    const TobbinWorkerStatusDescription *firstRunning = nullptr, *firstIdle = nullptr, *firstStale = nullptr;
    for (const auto &d : descriptions) {
        if (d.presence == P::onlineRunning) {
            ++running;
            if (!firstRunning) firstRunning = &d;
        } else if (d.presence == P::onlineIdle) {
            ++idle;
            if (!firstIdle) firstIdle = &d;
        } else if (d.presence == P::stale) {
            ++stale;
            if (!firstStale) firstStale = &d;
        }
    }
    if (running > 0)
        return {P::onlineRunning, K::summaryRunning, running + idle, running, {}, firstRunning->evaluatedAt};
    if (idle > 0) return {P::onlineIdle, K::summaryIdle, idle, 0, {}, firstIdle->evaluatedAt};
    if (stale > 0) return {P::stale, K::summaryStale, stale, 0, {}, firstStale->evaluatedAt};
    // Reached when there are at least two descriptions and all are offline or unknown.
    return TobbinWorkerStatusDescription::summaryOffline();
}

// ---- local mailbox -----------------------------------------------------------------------------------

bool tobbin_presence::isLocalHeartbeatExpired(std::int64_t ageMicros) {
    // Tests both directions: with a limit of 300 s, a heartbeat 301 s ahead is expired and one 10
    // s ahead is not. describeRecord differs, taking any future heartbeat as fresh.
    return ageMicros > kExpiredAfterMicros || ageMicros < -kExpiredAfterMicros;
}

std::optional<std::int64_t> TobbinMailboxSnapshot::heartbeatAge(const Clock &clock) const {
    if (!heartbeatAt) return std::nullopt;
    // Preferred over the wall clock, so setting the system time does not age a heartbeat or make
    // it younger.
    if (heartbeatMonotonicAt) return clock.monotonicMicros() - *heartbeatMonotonicAt;
    return heartbeatAt->microsTo(clock.nowUtc());
}

TobbinWorkerStatusDescription describeMailboxSnapshot(const TobbinMailboxSnapshot &snapshot, const Clock &clock) {
    using namespace tobbin_presence;
    if (!snapshot.heartbeatAt) {
        // Keeps the reason and the passed-over folders, which the plain noHeartbeat status does
        // not have. The reason is copied in this case only.
        TobbinWorkerStatusDescription none = TobbinWorkerStatusDescription::noHeartbeat();
        none.notReadyReason = snapshot.notReadyReason;
        none.passedOverFolders = snapshot.passedOverFolders;
        return none;
    }
    // The age exists here because the heartbeat time was checked above.
    const std::int64_t age = *snapshot.heartbeatAge(clock);
    auto make = [&](P presence, K kind, std::int64_t count) {
        // The evaluation time stays none, so isOnline measures the age anew at each call, by the
        // monotonic reading when there is one.
        TobbinWorkerStatusDescription d{presence, kind, count, 0, snapshot.heartbeatAt->toLocal(), std::nullopt};
        d.heartbeatMonotonicAt = snapshot.heartbeatMonotonicAt;
        d.passedOverFolders = snapshot.passedOverFolders;
        return d;
    };
    // Both age checks come before the task checks, so unlike in describeRecord running tasks do
    // not keep an ageing worker online.
    if (isLocalHeartbeatExpired(age)) return make(P::stale, K::heartbeatExpired, 0);
    if (age > kLocalFreshWithinMicros) return make(P::stale, K::recentHeartbeat, 0);
    // When both folders hold tasks, running wins and the inbox count is not reported.
    if (!snapshot.runningTaskIds.isEmpty()) return make(P::onlineRunning, K::running, snapshot.runningTaskIds.size());
    if (!snapshot.inboxTaskIds.isEmpty()) return make(P::onlineIdle, K::inboxWaiting, snapshot.inboxTaskIds.size());
    return make(P::onlineIdle, K::idle, 0);
}
