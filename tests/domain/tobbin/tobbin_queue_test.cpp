#include "domain/tobbin/tobbin_queue.h"
#include "core/clock.h"
#include "domain/todo/todo.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace tobbin_queue_test {

namespace {
using S = TobbinExecutionStatus;
const Instant kNine = Instant::fromUtcFields(2025, 3, 7, 1);
const Instant kTen = Instant::fromUtcFields(2025, 3, 7, 2);

// The defaults describe an entry that any worker may claim: queued, untargeted, without position
// or queue time, and neither paused nor interrupted.
TobbinQueueEntry entry(const char *id, std::int64_t order = 0, std::optional<Instant> queuedAt = std::nullopt,
                       std::optional<QString> target = std::nullopt, S status = S::queued) {
    return TobbinQueueEntry{QString::fromUtf8(id), status, target, queuedAt, order, false, false};
}

TobbinOutstandingExecution copy(const char *path, std::optional<QString> owner, bool running = false) {
    return TobbinOutstandingExecution{"t", QString::fromUtf8(path), owner, running};
}

// Sets both the task flag and the exact status "running"; the stale check needs the two together,
// and tests spoil one at a time.
Todo runningTodo(const char *id, std::optional<QString> target = std::nullopt) {
    Todo t;
    t.id = QString::fromUtf8(id);
    t.isTobbinTask = true;
    t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("running");
    t.editTobbinFields().tobbinTargetWorkerId = target;
    return t;
}
}  // namespace

TEST(TobbinClaimOrder, OrderByPositionThenTimeThenId) {
    // Positive orders come first, ascending. Orders 0 and -3 follow them, so a plain numeric sort
    // would wrongly put "early" in front.
    const QList<TobbinQueueEntry> entries = {entry("p2", 2), entry("p1", 1), entry("late", 0, kTen),
                                             entry("early", -3, kNine)};
    EXPECT_EQ(TobbinClaimOrder::claimableTodoIds(entries, "w"), (QStringList{"p1", "p2", "early", "late"}));

    // With position 3 shared, the earlier queue time wins even though "a" is the smaller id; the
    // id decides only once the times match too.
    EXPECT_EQ(TobbinClaimOrder::claimableTodoIds({entry("b", 3, kNine), entry("a", 3, kTen)}, "w"),
              (QStringList{"b", "a"}));
    EXPECT_EQ(TobbinClaimOrder::claimableTodoIds({entry("b", 3, kNine), entry("a", 3, kNine)}, "w"),
              (QStringList{"a", "b"}));
    // An entry without a queue time goes behind one that has it, whatever their ids.
    EXPECT_EQ(TobbinClaimOrder::claimableTodoIds({entry("a"), entry("b", 0, kTen)}, "w"), (QStringList{"b", "a"}));
    EXPECT_EQ(TobbinClaimOrder::claimableTodoIds({entry("b"), entry("a")}, "w"), (QStringList{"a", "b"}));
    EXPECT_EQ(TobbinClaimOrder::compareQueuePosition(entry("x", 1), entry("x", 1)), 0);
}

TEST(TobbinClaimOrder, Eligibility) {
    auto paused = entry("paused");
    paused.paused = true;
    // Targeted at the claiming worker, so nothing but the interrupt flag can keep it out.
    auto interrupted = entry("interrupted", 0, std::nullopt, QStringLiteral("w"));
    interrupted.interruptRequested = true;
    const QList<TobbinQueueEntry> entries = {
        entry("open", 1),
        entry("mine", 5, std::nullopt, QStringLiteral(" w ")),
        entry("other", 0, std::nullopt, QStringLiteral("x")),
        entry("blankTarget", 2, std::nullopt, QStringLiteral("  ")),
        entry("running", 0, std::nullopt, std::nullopt, S::running),
        entry("waiting", 0, std::nullopt, std::nullopt, S::waiting),
        paused,
        interrupted,
    };
    // Targeted entries come before open ones, whatever their positions.
    EXPECT_EQ(TobbinClaimOrder::claimableTodoIds(entries, QStringLiteral("w ")),
              (QStringList{"mine", "open", "blankTarget"}));
    // A blank worker id matches no target, so "mine" drops out and just the untargeted entries
    // remain. A blank target counts as untargeted.
    EXPECT_EQ(TobbinClaimOrder::claimableTodoIds(entries, QStringLiteral("   ")), (QStringList{"open", "blankTarget"}));
}

TEST(TobbinQueueEntry, FromTodo) {
    Todo t;
    t.id = "t1";
    t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("queued");
    t.editTobbinFields().tobbinTargetWorkerId = QStringLiteral("w");
    t.editTobbinFields().tobbinQueuedAt = kNine;
    t.editTobbinFields().tobbinQueueOrder = 4;
    t.editTobbinFields().tobbinInterruptRequestedAt = kTen;
    // The interrupt timestamp is reduced to the final true flag; its time is not carried into the
    // entry.
    EXPECT_EQ(TobbinQueueEntry::fromTodo(t),
              (TobbinQueueEntry{"t1", S::queued, QStringLiteral("w"), kNine, 4, false, true}));
}

TEST(TobbinClaimPolicy, Arbitrate) {
    using A = TobbinClaimArbitration;
    // "stranger" is in neither set: being absent from the online set is not enough, an owner must
    // also be known before its copy can be superseded.
    const QSet<QString> known = {"me", "offline1", "offline2", "online"};
    const QSet<QString> online = {"me", "online"};
    struct Case {
        const char *what;
        QList<TobbinOutstandingExecution> copies;
        A expected;
    };
    // A single blocking copy decides the result, so one offline owner beside one online owner
    // still gives skip. In the supersede case the second copy is marked running, which does not
    // block since its owner is offline.
    const QList<Case> cases = {
        {"no copies", {}, A::claim},
        {"one offline, one online",
         {copy("a", QStringLiteral("offline1")), copy("b", QStringLiteral("online"))},
         A::skip},
        {"both known and offline",
         {copy("a", QStringLiteral(" offline1 ")), copy("b", QStringLiteral("offline2"), true)},
         A::supersede},
        {"a copy without owner", {copy("a", std::nullopt)}, A::skip},
        {"a blank owner", {copy("a", QStringLiteral("  "))}, A::skip},
        {"owned by the claimer", {copy("a", QStringLiteral("me"))}, A::skip},
        {"owned by an unknown worker", {copy("a", QStringLiteral("stranger"))}, A::skip},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TobbinClaimPolicy::arbitrate("me", known, online, c.copies), c.expected) << c.what;
}

TEST(TobbinEnqueuePolicy, CopiesToDiscard) {
    // Two copies survive for different reasons: one is running, the other already sits at the
    // target path. Ownership plays no part, as the copy without an owner is discarded as well.
    const QList<TobbinOutstandingExecution> copies = {
        copy("/a/inbox/t", QStringLiteral("w")), copy("/b/inbox/t", std::nullopt),
        copy("/c/running/t", QStringLiteral("w"), true), copy("/target/t", QStringLiteral("w"))};
    EXPECT_EQ(TobbinEnqueuePolicy::copiesToDiscard("/target/t", copies),
              (QList<TobbinOutstandingExecution>{copies[0], copies[1]}));
    EXPECT_TRUE(TobbinEnqueuePolicy::copiesToDiscard("/x", {}).isEmpty());
}

TEST(TobbinRunningRecovery, StaleRunningTodos) {
    Todo notHanded = runningTodo("notHanded");
    notHanded.isTobbinTask = false;
    Todo queued = runningTodo("queued");
    queued.editTobbinFields().tobbinExecutionStatus = QStringLiteral(" running");
    const QList<Todo> todos = {runningTodo("live"),
                               runningTodo("inboxOnly", QStringLiteral(" w ")),
                               runningTodo("orphan"),
                               runningTodo("lost"),
                               runningTodo("elsewhere", QStringLiteral("other")),
                               notHanded,
                               queued};
    // "orphan" is also in the running set, which shows that being orphaned outweighs being listed
    // as running. "lost" and "elsewhere" are in no set.
    const QSet<QString> inbox = {"inboxOnly"}, live = {"live"}, orphan = {"orphan"}, running = {"live", "orphan"};

    // "inboxOnly" is spared while the worker is alive because its copy still waits in the inbox.
    // "elsewhere" is left out of both results since it targets another worker.
    EXPECT_EQ(idsOf(TobbinRunningRecovery::staleRunningTodos(false, inbox, live, orphan, running, todos, "w")),
              (QStringList{"orphan", "lost"}));
    // When the worker is gone everything but the live ones is stale.
    EXPECT_EQ(idsOf(TobbinRunningRecovery::staleRunningTodos(true, inbox, live, orphan, running, todos, "w")),
              (QStringList{"inboxOnly", "orphan", "lost"}));

    const Instant now = Instant::fromUtcFields(2025, 3, 7, 12);
    const FakeClock clock(now);
    // Builds a snapshot with a wall-clock heartbeat and, if given, a monotonic sighting that many
    // seconds back. Both ages are measured against the same fixed clock, so the limits can be
    // tested to the second.
    auto gone = [&](std::optional<Instant> heartbeat, std::optional<std::int64_t> watchedAgeSeconds = {}) {
        TobbinMailboxSnapshot snapshot{heartbeat, {}, {}};
        if (watchedAgeSeconds) snapshot.heartbeatMonotonicAt = clock.monotonicMicros() - *watchedAgeSeconds * 1000000;
        return TobbinRunningRecovery::isWorkerGone(snapshot, clock);
    };
    // No heartbeat at all counts as gone. Otherwise 300 seconds is still accepted and 301 is not,
    // in either direction, so a stamp too far in the future also fails.
    EXPECT_TRUE(gone(std::nullopt));
    EXPECT_FALSE(gone(now.addSeconds(-300)));
    EXPECT_TRUE(gone(now.addSeconds(-301)));
    EXPECT_FALSE(gone(now.addSeconds(300)));
    EXPECT_TRUE(gone(now.addSeconds(301)));
    // A watched age outweighs the stamp, whatever the wall clock says of it.
    EXPECT_FALSE(gone(now.addSeconds(-86400), 3));
    // The stamp is an hour ahead and would fail alone, but a sighting 3 seconds ago keeps the
    // worker present. The next check is the reverse: a current stamp cannot save a sighting 301
    // seconds old.
    EXPECT_FALSE(gone(now.addSeconds(3600), 3));
    EXPECT_TRUE(gone(now, 301));
    EXPECT_EQ(TobbinRunningRecovery::staleSummary(true, QStringLiteral("Alpha")),
              QStringLiteral("「Alpha」已停止或任务残留，可重新加入执行队列。"));
    // The worker name is passed here too but does not appear in the text, as it is used only when
    // the worker is gone.
    EXPECT_EQ(TobbinRunningRecovery::staleSummary(false, QStringLiteral("Alpha")),
              QStringLiteral("执行状态已丢失，可重新加入执行队列。"));
}

TEST(TobbinQueueGroup, GroupFor) {
    using G = TobbinQueueGroup;
    // The true flag overrides the status, so even a failed run lands in completed. Without it, a
    // completed run goes to review instead.
    EXPECT_EQ(tobbinQueueGroupFor(S::failed, true), G::completed);
    EXPECT_EQ(tobbinQueueGroupFor(S::waiting, false), G::pending);
    EXPECT_EQ(tobbinQueueGroupFor(S::queued, false), G::queued);
    EXPECT_EQ(tobbinQueueGroupFor(S::running, false), G::running);
    EXPECT_EQ(tobbinQueueGroupFor(S::failed, false), G::needsAttention);
    EXPECT_EQ(tobbinQueueGroupFor(S::requiresAttention, false), G::needsAttention);
    EXPECT_EQ(tobbinQueueGroupFor(S::completed, false), G::review);
}

}  // namespace tobbin_queue_test
