/*
 * Checks how heartbeats become a worker status. Records and mailbox snapshots are built at chosen
 * ages around one fixed moment, described against a fake clock, and compared by presence, kind and
 * count. Single descriptions are then folded into a summary and asked whether they are still
 * online. The JSON form of a record is tested for defaults, rejected input and a round trip.
 */
#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/app_error.h"
#include "domain/tobbin/tobbin_worker_presence.h"

#include <gtest/gtest.h>

namespace tobbin_worker_presence_test {

namespace {
using P = TobbinWorkerPresence;
using K = TobbinWorkerStatusKind;
// Ages in the tests are counted back from this moment, and the fake clocks start here, so the
// limits can be hit to the microsecond.
const Instant kNow = Instant::fromUtcFields(2025, 3, 7, 12);
// Ages are in microseconds; one second is 1000000 of them.
constexpr std::int64_t kSecond = 1000000;

// A positive age puts the heartbeat before kNow and a negative one after it: -3600 * kSecond is an
// hour ahead. Passing no workerId, or a blank one, makes a legacy record.
TobbinWorkerPresenceRecord record(P presence, std::int64_t ageMicros, std::int64_t running = 0, std::int64_t inbox = 0,
                                  std::optional<QString> workerId = QStringLiteral("w1")) {
    TobbinWorkerPresenceRecord r;
    r.deviceId = QStringLiteral("dev");
    r.deviceName = QStringLiteral("PC");
    r.platform = QStringLiteral("windows");
    r.heartbeatAt = kNow.addMicros(-ageMicros);
    r.presence = presence;
    r.runningTaskCount = running;
    r.inboxTaskCount = inbox;
    r.workerId = workerId;
    return r;
}

// Both counts stay 0, so a summary's counts must come from how many descriptions there are and
// what they say, not from adding up these fields.
TobbinWorkerStatusDescription desc(P presence, K kind, std::optional<Instant> evaluatedAt = std::nullopt) {
    return TobbinWorkerStatusDescription{presence, kind, 0, 0, kNow.toLocal(), evaluatedAt};
}
}  // namespace

// Presence in a record is only a verdict to start from; the age of the heartbeat and the task
// counts can change it.
TEST(TobbinWorkerPresenceRecord, DescribeRecordTable) {
    FakeClock clock(kNow);
    struct Case {
        const char *what;
        TobbinWorkerPresenceRecord r;
        P presence;
        K kind;
        std::int64_t count;
    };
    // Both limits are inclusive: up to 60 s is fresh, up to 300 s is recent, and one microsecond
    // more is expired. Running tasks stretch online from 60 s to 300 s, so 200 s with 2 tasks is
    // running, while 200 s without any is stale. An offline or unknown verdict wins over tasks. A
    // stale verdict with a fresh heartbeat depends on work: 3 inbox tasks make it online, none
    // makes it unavailable.
    const QList<Case> cases = {
        {"running tasks keep a 200 s old heartbeat online", record(P::onlineIdle, 200 * kSecond, 2), P::onlineRunning,
         K::running, 2},
        {"without running tasks 200 s is recent", record(P::onlineIdle, 200 * kSecond), P::stale, K::recentHeartbeat,
         0},
        {"stale verdict with fresh heartbeat and inbox", record(P::stale, 10 * kSecond, 0, 3), P::onlineIdle,
         K::inboxWaiting, 3},
        {"stale verdict without work is unavailable", record(P::stale, 10 * kSecond), P::offline, K::unavailable, 0},
        {"offline verdict beats running tasks", record(P::offline, 1 * kSecond, 4, 2), P::offline, K::unavailable, 0},
        {"unknown verdict is offline-like", record(P::unknown, 1 * kSecond, 0, 2), P::offline, K::unavailable, 0},
        {"exactly 60 s is fresh", record(P::onlineIdle, 60 * kSecond), P::onlineIdle, K::idle, 0},
        {"60 s and a microsecond is recent", record(P::onlineIdle, 60 * kSecond + 1), P::stale, K::recentHeartbeat, 0},
        {"exactly 300 s is not expired", record(P::onlineIdle, 300 * kSecond), P::stale, K::recentHeartbeat, 0},
        {"300 s and a microsecond is expired", record(P::onlineIdle, 300 * kSecond + 1), P::stale, K::heartbeatExpired,
         0},
        {"running at exactly 300 s", record(P::onlineRunning, 300 * kSecond, 1), P::onlineRunning, K::running, 1},
        {"running past 300 s is expired", record(P::onlineRunning, 300 * kSecond + 1, 1), P::stale, K::heartbeatExpired,
         0},
        {"a running verdict without tasks", record(P::onlineRunning, 5 * kSecond), P::onlineRunning, K::running, 0},
        {"a heartbeat in the future is fresh", record(P::onlineIdle, -3600 * kSecond), P::onlineIdle, K::idle, 0},
    };
    // No reference time is passed, so the age is measured against the clock and evaluatedAt must
    // stay empty.
    for (const auto &c : cases) {
        const auto d = TobbinWorkerPresenceRecord::describeRecord(c.r, std::nullopt, clock);
        EXPECT_EQ(d.presence, c.presence) << c.what;
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_EQ(d.count, c.count) << c.what;
        EXPECT_EQ(d.runningWorkerCount, 0) << c.what;
        EXPECT_FALSE(d.evaluatedAt) << c.what;
        // An unavailable result carries no heartbeat, so it is compared whole with the shared
        // constant. Other kinds keep the heartbeat in local form, at the same moment as in the
        // record.
        if (c.kind != K::unavailable) {
            ASSERT_TRUE(d.heartbeatAt) << c.what;
            EXPECT_FALSE(d.heartbeatAt->isUtc());
            EXPECT_TRUE(d.heartbeatAt->isAtSameMomentAs(c.r.heartbeatAt));
        } else {
            EXPECT_EQ(d, TobbinWorkerStatusDescription::unavailable()) << c.what;
        }
    }
}

// By the clock the heartbeat would be 10030 s old and expired; by the reference it is 30 s old and
// idle. The result keeps the reference so that isOnline can judge by it later.
TEST(TobbinWorkerPresenceRecord, ReferenceTimeIsCarriedAndUsed) {
    FakeClock clock(kNow.addSeconds(10000));  // ignored when a reference is given
    const auto d = TobbinWorkerPresenceRecord::describeRecord(record(P::onlineIdle, 30 * kSecond), kNow, clock);
    EXPECT_EQ(d.kind, K::idle);
    EXPECT_EQ(d.evaluatedAt, kNow);
    EXPECT_TRUE(d.isOnline(clock));  // judged at its own reference, not at the clock
}

// The flag after the list decides whether records without a worker id may stand in when the worker
// has none of its own.
TEST(TobbinWorkerPresenceRecord, DescribeForWorker) {
    FakeClock clock(kNow);
    const auto legacy = record(P::onlineIdle, 5 * kSecond, 0, 0, std::nullopt);
    // An id of spaces counts as no id. At 1 s this record is newer than the 5 s one, so with both
    // in the list the result is running.
    const auto blankLegacy = record(P::onlineRunning, 1 * kSecond, 1, 0, QStringLiteral("  "));
    EXPECT_EQ(TobbinWorkerPresenceRecord::describeForWorker({legacy}, true, std::nullopt, "w1", clock).kind, K::idle);
    EXPECT_EQ(TobbinWorkerPresenceRecord::describeForWorker({legacy}, false, std::nullopt, "w1", clock),
              TobbinWorkerStatusDescription::noHeartbeat());
    EXPECT_EQ(
        TobbinWorkerPresenceRecord::describeForWorker({legacy, blankLegacy}, true, std::nullopt, "w1", clock).kind,
        K::running);
    // Own records win over legacy ones, and the newest heartbeat decides.
    const auto older = record(P::onlineRunning, 100 * kSecond, 1);
    // The blank record is the newest at 1 s but is passed over, because the worker has records of
    // its own. Of those, 2 s beats 100 s, so the result is the waiting inbox of 4 and not the
    // older running task.
    const auto newer = record(P::onlineIdle, 2 * kSecond, 0, 4);
    const auto d =
        TobbinWorkerPresenceRecord::describeForWorker({older, blankLegacy, newer}, true, std::nullopt, "w1", clock);
    EXPECT_EQ(d.kind, K::inboxWaiting);
    EXPECT_EQ(d.count, 4);
    // With no records there is nothing to fall back on, even when legacy ones are allowed.
    EXPECT_EQ(TobbinWorkerPresenceRecord::describeForWorker({}, true, std::nullopt, "w1", clock),
              TobbinWorkerStatusDescription::noHeartbeat());
}

// The best state among the workers names the summary: running, then idle, then stale, then
// offline. The count is of the workers in that state's group.
TEST(TobbinWorkerPresenceRecord, DescribeSummary) {
    const Instant t1 = kNow.addSeconds(1), t2 = kNow.addSeconds(2);
    using D = TobbinWorkerStatusDescription;
    EXPECT_EQ(TobbinWorkerPresenceRecord::describeSummary({}), D::noWorker());
    // A single description is returned unchanged and keeps its own kind instead of a summary kind.
    const auto one = desc(P::stale, K::recentHeartbeat);
    EXPECT_EQ(TobbinWorkerPresenceRecord::describeSummary({one}), one);

    // Only one of the three is online, so both counts are 1 and the two stale ones are left out.
    // The summary has no heartbeat of its own, and its evaluatedAt is t2, the later of the two
    // given.
    const auto running = TobbinWorkerPresenceRecord::describeSummary({desc(P::stale, K::recentHeartbeat, t1),
                                                                      desc(P::onlineRunning, K::running, t2),
                                                                      desc(P::stale, K::heartbeatExpired)});
    EXPECT_EQ(running, (D{P::onlineRunning, K::summaryRunning, 1, 1, std::nullopt, t2}));

    // The count takes in the running worker as well as the idle one and the one with a waiting
    // inbox: 3 online, 1 of them running.
    const auto mixed = TobbinWorkerPresenceRecord::describeSummary(
        {desc(P::onlineIdle, K::idle, t1), desc(P::onlineRunning, K::running), desc(P::onlineIdle, K::inboxWaiting)});
    EXPECT_EQ(mixed.count, 3);
    EXPECT_EQ(mixed.runningWorkerCount, 1);

    const auto idle = TobbinWorkerPresenceRecord::describeSummary(
        {desc(P::stale, K::recentHeartbeat), desc(P::onlineIdle, K::idle, t1)});
    EXPECT_EQ(idle, (D{P::onlineIdle, K::summaryIdle, 1, 0, std::nullopt, t1}));
    // Recent and expired heartbeats are both stale here, which gives a count of 2.
    const auto stale = TobbinWorkerPresenceRecord::describeSummary(
        {desc(P::stale, K::recentHeartbeat, t2), desc(P::stale, K::heartbeatExpired)});
    EXPECT_EQ(stale, (D{P::stale, K::summaryStale, 2, 0, std::nullopt, t2}));
    EXPECT_EQ(TobbinWorkerPresenceRecord::describeSummary({D::unavailable(), D::unavailable()}), D::summaryOffline());
}

TEST(TobbinWorkerStatusDescription, IsOnline) {
    FakeClock clock(kNow);
    using D = TobbinWorkerStatusDescription;
    // Without a heartbeat time there is no age to check, so the online presence stands by itself.
    EXPECT_TRUE((D{P::onlineIdle, K::idle, 0, 0, std::nullopt, std::nullopt}).isOnline(clock));
    EXPECT_FALSE(D::noHeartbeat().isOnline(clock));
    EXPECT_FALSE((D{P::stale, K::recentHeartbeat, 0, 0, std::nullopt, std::nullopt}).isOnline(clock));
    // The age is evaluatedAt minus heartbeatAt: 60 s is still online and 61 s is not, even though
    // the presence says running.
    const Instant hb = kNow.toLocal();
    EXPECT_TRUE((D{P::onlineRunning, K::running, 1, 0, hb, hb.addSeconds(60)}).isOnline(clock));
    EXPECT_FALSE((D{P::onlineRunning, K::running, 1, 0, hb, hb.addSeconds(61)}).isOnline(clock));
    clock.advanceSeconds(61);  // no reference: judged now
    EXPECT_FALSE((D{P::onlineIdle, K::idle, 0, 0, hb, std::nullopt}).isOnline(clock));
    // A local heartbeat with its monotonic moment: judged on that clock, the wall clock moved or not.
    D local{P::onlineIdle, K::idle, 0, 0, hb, std::nullopt};
    // From here the wall clock is put a day ahead, which would make the heartbeat far too old.
    // Only the 60 s and then 61 s that pass on the monotonic clock may count.
    local.heartbeatMonotonicAt = clock.monotonicMicros();
    clock.set(kNow.addSeconds(86400));
    clock.advanceSeconds(60);
    EXPECT_TRUE(local.isOnline(clock));
    clock.advanceSeconds(1);
    EXPECT_FALSE(local.isOnline(clock));
}

// Reading is strict about types but lenient about what may be absent.
TEST(TobbinWorkerPresenceRecord, Json) {
    // The parse result is used without a check, so the texts given here must be valid JSON; only
    // their fields may be wrong.
    const auto parse = [](const char *json) {
        const auto doc = JsonDocument::parse(QByteArray(json));
        return TobbinWorkerPresenceRecord::fromJson(doc->root().toObject());
    };
    // The capital in "Online" matches no presence, which gives offline instead of an error. Absent
    // fields get defaults, and an absent workerId stays unset.
    const auto minimal = parse(R"({"deviceId":"d","heartbeatAt":"2025-03-07T12:00:00Z","presence":"Online"})");
    EXPECT_EQ(minimal.presence, P::offline);
    EXPECT_EQ(minimal.deviceName, QStringLiteral("桌面执行端"));
    EXPECT_EQ(minimal.platform, "unknown");
    EXPECT_EQ(minimal.runningTaskCount, 0);
    EXPECT_FALSE(minimal.workerId);

    // A device id and a readable heartbeat are required. A number sent as text is refused, and so
    // is 1e40, which does not fit a 64-bit integer. A presence of the wrong type throws, unlike an
    // unknown presence text.
    for (const char *bad : {R"({"heartbeatAt":"2025-03-07T12:00:00Z"})", R"({"deviceId":"d"})",
                            R"({"deviceId":"d","heartbeatAt":"soon"})", R"({"deviceId":"d","heartbeatAt":5})",
                            R"({"deviceId":"d","heartbeatAt":"2025-03-07T12:00:00Z","runningTaskCount":"2"})",
                            R"({"deviceId":"d","heartbeatAt":"2025-03-07T12:00:00Z","inboxTaskCount":1e40})",
                            R"({"deviceId":"d","heartbeatAt":"2025-03-07T12:00:00Z","workerId":3})",
                            R"({"deviceId":"d","heartbeatAt":"2025-03-07T12:00:00Z","presence":1})"})
        EXPECT_THROW(parse(bad), FormatError) << bad;

    auto r = record(P::onlineRunning, 0, 2, 1);
    // 20:00 local is 12:00 UTC only in a zone eight hours ahead, so the expected text below needs
    // the test to run in such a zone. The last argument is 5 microseconds, which must survive as
    // .000005.
    r.heartbeatAt = Instant::fromLocalFields(2025, 3, 7, 20, 0, 0, 5);
    r.agentProvider = QStringLiteral("codex");
    const QJsonObject json = r.toJson();
    // Unset optional fields are written as null and not left out, so the number of keys does not
    // depend on what is filled in.
    EXPECT_EQ(json.keys().size(), 10);
    EXPECT_EQ(json["heartbeatAt"], "2025-03-07T12:00:00.000005Z");
    EXPECT_TRUE(json["workerName"].isNull());
    auto back = TobbinWorkerPresenceRecord::fromJson(json);
    // The time is written in UTC, so it comes back as the same moment in another form. The moment
    // is compared first, then the original is put back so that the whole-record comparison covers
    // the other fields.
    EXPECT_TRUE(back.heartbeatAt.isAtSameMomentAs(r.heartbeatAt));
    back.heartbeatAt = r.heartbeatAt;
    EXPECT_EQ(back, r);
    // The two ids are joined by two underscores.
    EXPECT_EQ(TobbinWorkerPresenceRecord::syncRecordId("dev", "w1"), "dev__w1");
}

// A local mailbox has tighter rules than a record: fresh ends at 15 s instead of 60 s, and running
// tasks do not stretch it.
TEST(TobbinMailboxSnapshot, DescribeLocalMailbox) {
    FakeClock clock(kNow);
    const TobbinMailboxSnapshot none;
    EXPECT_EQ(describeMailboxSnapshot(none, clock), TobbinWorkerStatusDescription::noHeartbeat());
    struct Case {
        std::int64_t age;
        QStringList running, inbox;
        P presence;
        K kind;
        std::int64_t count;
    };
    // Two running tasks at exactly 15 s are running; one microsecond later a running task no
    // longer helps and the count drops to 0. Inbox tasks count only when nothing is running, so
    // the first row gives 2 and not 3.
    const QList<Case> cases = {
        {15 * kSecond, {"a", "b"}, {"c"}, P::onlineRunning, K::running, 2},
        {15 * kSecond + 1, {"a"}, {}, P::stale, K::recentHeartbeat, 0},
        {300 * kSecond, {}, {}, P::stale, K::recentHeartbeat, 0},
        {300 * kSecond + 1, {}, {}, P::stale, K::heartbeatExpired, 0},
        {0, {}, {"c", "d", "e"}, P::onlineIdle, K::inboxWaiting, 3},
        {0, {}, {}, P::onlineIdle, K::idle, 0},
        // A clock that jumped: a little ahead is fresh, more than 300 s ahead is expired.
        {-300 * kSecond, {"a"}, {}, P::onlineRunning, K::running, 1},
        {-300 * kSecond - 1, {"a"}, {}, P::stale, K::heartbeatExpired, 0},
    };
    for (const auto &c : cases) {
        const TobbinMailboxSnapshot s{kNow.addMicros(-c.age), c.running, c.inbox};
        const auto d = describeMailboxSnapshot(s, clock);
        EXPECT_EQ(d, (TobbinWorkerStatusDescription{c.presence, c.kind, c.count, 0, kNow.addMicros(-c.age).toLocal(),
                                                    std::nullopt}))
            << c.age;
        // Seen by the worker service, the age is what the monotonic clock has seen pass since the
        // beat, however far the wall clock has moved from its stamp.
        TobbinMailboxSnapshot watched = s;
        // By its wall stamp the beat is a day old and would be expired in each row. Getting the
        // same presence and kind as before shows that the monotonic age is used instead.
        watched.heartbeatAt = kNow.addSeconds(-86400);
        watched.heartbeatMonotonicAt = clock.monotonicMicros() - c.age;
        const auto byMonotonic = describeMailboxSnapshot(watched, clock);
        EXPECT_EQ(std::pair(byMonotonic.presence, byMonotonic.kind), std::pair(c.presence, c.kind)) << c.age;
        // The monotonic moment is passed on, so that isOnline can later judge by the same clock.
        EXPECT_EQ(byMonotonic.heartbeatMonotonicAt, watched.heartbeatMonotonicAt);
    }
}

}  // namespace tobbin_worker_presence_test
