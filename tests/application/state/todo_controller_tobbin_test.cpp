#include "application/state/todo_controller.h"
#include "core/clock.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace todo_controller_tobbin_test {

namespace {

Instant kStart() { return Instant::fromLocalFields(2025, 3, 10, 9, 0, 0); }
// Ten minutes before the clock's start, 08:50 against 09:00. Seeded times use this value, so a
// field equal to kStart() was written by the operation under test and a field equal to kEarlier()
// was left alone.
Instant kEarlier() { return kStart().addSeconds(-600); }

QString chars(int n, QChar c = u'x') { return QString(n, c); }

// Two runs built for the same conversation differ only in their summary, because the second field
// is derived from the conversation ("c1" gives "s-c1") and the rest is fixed. That makes the
// summary the way to tell a replaced run from the old one.
TobbinExecutionRun run(const QString &conversation, const QString &summary) {
    return TobbinExecutionRun{conversation,
                              QStringLiteral("s-") + conversation,
                              QStringLiteral("completed"),
                              summary,
                              Instant::fromUtcFields(2025, 3, 10, 1),
                              std::nullopt,
                              QStringLiteral("codex")};
}

// Members are constructed in declaration order, and that order matters: the controller takes the
// clock, and the spy attaches to the controller. Moving a line here would use a member before it
// exists.
class TodoControllerTobbinTest : public ::testing::Test {
protected:
    // Shared with the controller, so clock->now() in a test equals the stamp the controller
    // writes, and advancing the clock moves both.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kStart());
    TodoController controller{clock};
    QSignalSpy spy{&controller, &TodoController::changed};

    // Builds a pending supervisor task whose created and updated times lie in the past. The edit
    // runs last, so it can override any default, including isTobbinTask. An empty edit is skipped,
    // as calling an empty std::function would throw.
    static Todo task(const QString &id, const std::function<void(Todo &)> &edit = {}) {
        Todo t;
        t.id = id;
        t.title = QStringLiteral("Task ") + id;
        t.isTobbinTask = true;
        t.createdAt = kEarlier();
        t.updatedAt = kEarlier();
        if (edit) edit(t);
        return t;
    }
    void restore(const QList<Todo> &todos) {
        controller.restore(todos);
        controller.takeDirtyIds();
        spy.clear();
    }
    Todo get(const QString &id) const { return controller.todoById(id).value(); }
    static QStringList ids(const QList<Todo> &todos) {
        QStringList out;
        for (const Todo &t : todos) out << t.id;
        return out;
    }
};

}  // namespace

TEST_F(TodoControllerTobbinTest, SucceededCompletesTheExecutionNotTheTodo) {
    restore({task("t", [](Todo &t) {
        t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("running");
        t.editTobbinFields().tobbinExecutionStartedAt = kEarlier();
        t.editTobbinFields().tobbinSteerNote = QStringLiteral("more tests");
        t.subtasks = {{"a", "one", false}, {"b", "two", false}};
    })});
    // "succeeded" is stored as "completed", and both texts are trimmed. No end time is given, so
    // the clock supplies it, while the seeded start time survives. Arriving at completion from
    // "running" also ticks both open subtasks and drops the steer note.
    controller.setExecutionState("t", "succeeded", QStringLiteral("  Done.  "),
                                 {.report = QStringLiteral(" # Report ")});
    Todo t = get("t");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(t.status, TodoStatus::pending);
    EXPECT_EQ(t.tobbinExecutionStatus(), QStringLiteral("completed"));
    EXPECT_EQ(t.tobbinExecutionSummary(), QStringLiteral("Done."));
    EXPECT_EQ(t.tobbinExecutionReport(), QStringLiteral("# Report"));
    EXPECT_EQ(t.tobbinExecutionEndedAt(), clock->now());
    EXPECT_EQ(t.tobbinExecutionStartedAt(), kEarlier());
    EXPECT_EQ(t.completedSubtaskCount(), 2);
    EXPECT_FALSE(t.tobbinSteerNote());
    EXPECT_EQ(t.updatedAt, clock->now());
    EXPECT_EQ(controller.takeDirtyIds(), QStringList{"t"});
    EXPECT_EQ(TodoController::tobbinGroupOf(t), TobbinQueueGroup::review);

    // A second result does not complete the subtasks again; a missing report keeps the old one.
    TodoSubtask reopened = t.subtasks[0];
    reopened.completed = false;
    // The copy still carries execution status "completed", so the next call is no transition into
    // completion. That is why the reopened subtask stays open: ticking subtasks depends on the
    // previous status, not just on the reported one.
    restore({t.copyWith({.subtasks = QList<TodoSubtask>{reopened, t.subtasks[1]}})});
    controller.setExecutionState("t", "completed", QStringLiteral("again"));
    t = get("t");
    EXPECT_FALSE(t.subtasks[0].completed);
    EXPECT_EQ(t.tobbinExecutionReport(), QStringLiteral("# Report"));

    // An unknown id does nothing.
    spy.clear();
    controller.setExecutionState("nope", "running", "x");
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(TodoControllerTobbinTest, ExecutionStateTransitions) {
    const Instant given = Instant::fromUtcFields(2025, 3, 10, 0, 30);
    // One row per transition. Each row starts from the same fully seeded task, so the expected
    // flags tell which fields the call must overwrite or clear and which it must leave.
    struct Case {
        const char *name;
        QString from;  // stored status text
        QString status;
        TobbinExecutionUpdate update;
        QString stored;
        // The task is seeded as paused, so false means the call lifted the pause and true means it
        // left it in place.
        bool paused;
        bool startedNow;                 // start time newly set to now
        std::optional<Instant> endedAt;  // expected end time (kStart() = now)
        // True when the queue time is stamped anew; false means the seeded kEarlier() must
        // survive.
        bool queuedNow;
        bool steerKept;
    };
    // Moving to queued or running lifts the pause and clears the end time, while failures keep the
    // pause so that the task does not restart by itself. Queue time is stamped on entry from
    // another status: waiting to queued sets it, queued to queued keeps it. Only the move to
    // running keeps the steer note. An interruption is stored as "queued" but stays paused, with a
    // new queue time. The unrecognised "weird" keeps even the old end time.
    const QList<Case> cases = {
        {"dispatch", "waiting", "queued", {}, "queued", false, true, std::nullopt, true, false},
        {"claim keeps the queue time", "queued", "queued", {}, "queued", false, false, std::nullopt, false, false},
        {"picked up", "queued", "running", {}, "running", false, false, std::nullopt, false, true},
        {"failed", "running", "failed", {}, "failed", true, false, kStart(), false, false},
        {"lost", "running", "requiresAttention", {}, "requiresAttention", true, false, kStart(), false, false},
        {"result end time", "running", "failed", {.endedAt = given}, "failed", true, false, given, false, false},
        {"interrupted",
         "running",
         "interrupted",
         {.endedAt = given, .interruptStage = QStringLiteral("agent")},
         "queued",
         true,
         false,
         given,
         true,
         false},
        {"unknown text stays as given", "running", "weird", {}, "weird", true, false, kEarlier(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A waiting task has not started yet, so it is seeded without a start time. The dispatch
        // row then shows that queueing it fills the start in.
        const bool hadStart = c.from != QStringLiteral("waiting");
        // Every field a transition might touch gets an old value first. A field that started out
        // empty could not show whether the call cleared it or just ignored it.
        restore({task("t", [&](Todo &t) {
            t.editTobbinFields().tobbinExecutionStatus = c.from;
            if (hadStart) t.editTobbinFields().tobbinExecutionStartedAt = kEarlier();
            t.editTobbinFields().tobbinExecutionEndedAt = kEarlier();
            t.editTobbinFields().tobbinQueuedAt = kEarlier();
            t.editTobbinFields().tobbinPaused = true;
            t.editTobbinFields().tobbinInterruptRequestedAt = kEarlier();
            t.editTobbinFields().tobbinInterruptResult = QStringLiteral("requested");
            t.editTobbinFields().tobbinSteerRequestedAt = kEarlier();
            t.editTobbinFields().tobbinSteerNote = QStringLiteral("note");
        })});
        controller.setExecutionState("t", c.status, QStringLiteral("s"), c.update);
        const Todo t = get("t");
        EXPECT_EQ(t.tobbinExecutionStatus(), c.stored);
        EXPECT_EQ(t.tobbinPaused(), c.paused);
        // A start time is written only when none was there: the dispatch row gets the current
        // time, and rows that were seeded with 08:50 must still show 08:50, even after a failure
        // or an interruption.
        EXPECT_EQ(t.tobbinExecutionStartedAt(),
                  c.startedNow ? clock->now() : (hadStart ? std::optional(kEarlier()) : std::nullopt));
        EXPECT_EQ(t.tobbinExecutionEndedAt(), c.endedAt);
        EXPECT_EQ(t.tobbinQueuedAt(), c.queuedNow ? clock->now() : kEarlier());
        EXPECT_EQ(t.tobbinSteerNote().has_value(), c.steerKept);
        // Only an "interrupted" report answers a pending interrupt request. Other statuses,
        // "failed" included, leave both the request time and the "requested" result in place.
        if (c.status == QStringLiteral("interrupted")) {
            EXPECT_FALSE(t.tobbinInterruptRequestedAt());  // answered
            EXPECT_EQ(t.tobbinInterruptResult(), QStringLiteral("interrupted"));
            EXPECT_EQ(t.tobbinInterruptStage(), QStringLiteral("agent"));
        } else {
            EXPECT_EQ(t.tobbinInterruptRequestedAt(), kEarlier());  // still waiting for the worker's answer
            EXPECT_EQ(t.tobbinInterruptResult(), QStringLiteral("requested"));
        }
        EXPECT_EQ(t.status, TodoStatus::pending);
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST_F(TodoControllerTobbinTest, InterruptedTaskWaitsPausedUntilRequeued) {
    restore({task("t", [](Todo &t) { t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("running"); })});
    controller.setExecutionState("t", "interrupted", "stopped", {.resumeAvailable = true});
    // The interrupted task is stored as queued, yet no worker may claim it, because the pause seen
    // here is set or kept until the user acts.
    EXPECT_TRUE(controller.tobbinClaimableFor("w").isEmpty());
    EXPECT_TRUE(get("t").tobbinResumeAvailable());
    // Passing true asks to resume: the resume flag survives and the resume summary is used. The
    // requeue row in the table below passes false and expects the flag to be off and the plain
    // requeue summary. Requeueing also lifts the pause and clears the interrupt fields, which
    // makes the task claimable again.
    EXPECT_TRUE(controller.requeueTobbinTodo(get("t"), true));
    const Todo t = get("t");
    EXPECT_FALSE(t.tobbinPaused());
    EXPECT_FALSE(t.tobbinInterruptRequestedAt());
    EXPECT_FALSE(t.tobbinInterruptResult());
    EXPECT_TRUE(t.tobbinResumeAvailable());
    EXPECT_EQ(t.tobbinExecutionSummary(), TodoController::kRequeueResumeSummary);
    EXPECT_EQ(ids(controller.tobbinClaimableFor("w")), QStringList{"t"});
}

TEST_F(TodoControllerTobbinTest, SummaryReportRunsAndTarget) {
    restore({task("t", [](Todo &t) {
        t.editTobbinFields().tobbinExecutionRuns = {run("c1", "first"), run("c2", "second")};
        t.editTobbinFields().tobbinTargetWorkerId = QStringLiteral("w1");
        t.editTobbinFields().tobbinTargetSystemPrompt = QStringLiteral("prompt");
    })});
    // Trimmed, this is 499 + 2 + 99 = 600 characters, and 500 are kept, so the cut falls between
    // "a" and "b". Trimming has to come first: cutting first would count the two leading spaces
    // and keep only 498 "x".
    const QString summary =
        QStringLiteral("  ") + chars(499) + QStringLiteral("ab") + chars(99, u'y') + QStringLiteral("\n");
    // The same boundary check for the report: 19999 + 2 + 4999 = 25000 characters after trimming,
    // of which 20000 are kept, ending in "b".
    const QString report =
        QStringLiteral("\t") + chars(19999) + QStringLiteral("bc") + chars(4999, u'z') + QStringLiteral("  ");
    controller.setExecutionState(
        "t", "running", summary,
        {.report = report, .appendRun = run("c1", "again"), .targetWorkerName = QStringLiteral("Desk")});
    Todo t = get("t");
    EXPECT_EQ(t.tobbinExecutionSummary(), chars(499) + QStringLiteral("a"));
    EXPECT_EQ(t.tobbinExecutionReport(), chars(19999) + QStringLiteral("b"));
    // Appending a run for a known conversation replaces the old entry and moves it to the end.
    // [c1, c2] plus a new c1 becomes [c2, c1], so the size stays 2 and the last summary is
    // "again".
    ASSERT_EQ(t.tobbinExecutionRuns().size(), 2);
    EXPECT_EQ(t.tobbinExecutionRuns()[0].conversationId, QStringLiteral("c2"));
    EXPECT_EQ(t.tobbinExecutionRuns()[1].summary, QStringLiteral("again"));
    // Target fields are updated one by one: giving just a worker name leaves the seeded worker id
    // as it was.
    EXPECT_EQ(t.tobbinTargetWorkerId(), QStringLiteral("w1"));
    EXPECT_EQ(t.tobbinTargetWorkerName(), QStringLiteral("Desk"));

    // An empty summary is stored as empty text; clearTarget beats given values.
    controller.setExecutionState("t", "queued", QStringLiteral("   "),
                                 {.targetWorkerId = QStringLiteral("w2"), .clearTarget = true});
    t = get("t");
    EXPECT_EQ(t.tobbinExecutionSummary(), QString());
    EXPECT_FALSE(t.tobbinTargetWorkerId());
    EXPECT_FALSE(t.tobbinTargetWorkerName());
    EXPECT_FALSE(t.tobbinTargetSystemPrompt());
}

TEST_F(TodoControllerTobbinTest, ClaimOrderAndQueueEntries) {
    // Makes an edit that queues a task with the given order, queue time and target. It captures by
    // value, so the returned edit stays valid after this call and can be reused inside other
    // edits.
    auto queued = [](std::int64_t order, std::optional<Instant> at, std::optional<QString> target = std::nullopt) {
        return [=](Todo &t) {
            t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("queued");
            t.editTobbinFields().tobbinQueueOrder = order;
            t.editTobbinFields().tobbinQueuedAt = at;
            t.editTobbinFields().tobbinTargetWorkerId = target;
        };
    };
    const Instant ten = Instant::fromLocalFields(2025, 3, 10, 10, 0);
    const Instant nine = Instant::fromLocalFields(2025, 3, 10, 9, 0);
    // The paused, interrupt, done, deleted and plain tasks all have order 1 and the early queue
    // time, so each would appear among the claimable ones if its single disqualifying field were
    // ignored. The tasks are also listed out of claim order on purpose of the check: the result
    // cannot match by simply keeping the input order.
    restore({task("o2", queued(2, ten)), task("o1", queued(1, ten)), task("ten", queued(0, ten)),
             task("nine", queued(0, nine)), task("mine", queued(0, ten, QStringLiteral(" w1 "))),
             task("theirs", queued(0, nine, QStringLiteral("w2"))),
             task("blank", queued(0, std::nullopt, QStringLiteral("  "))),
             task("paused",
                  [&](Todo &t) {
                      queued(1, nine)(t);
                      t.editTobbinFields().tobbinPaused = true;
                  }),
             task("interrupt",
                  [&](Todo &t) {
                      queued(1, nine)(t);
                      t.editTobbinFields().tobbinInterruptRequestedAt = kStart();
                  }),
             task("done",
                  [&](Todo &t) {
                      queued(1, nine)(t);
                      t.status = TodoStatus::completed;
                  }),
             task("deleted",
                  [&](Todo &t) {
                      queued(1, nine)(t);
                      t.deletedAt = kStart();
                  }),
             task("plain",
                  [&](Todo &t) {
                      queued(1, nine)(t);
                      t.isTobbinTask = false;
                  }),
             task("running", [](Todo &t) { t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("running"); })});
    // Tasks aimed at this worker come first, even "mine" with order 0 and a late time, and " w1 "
    // matches once trimmed. Next come explicit orders, 1 before 2. Order 0 means no explicit
    // place, so those follow by queue time, 09:00 before 10:00, and a task without a queue time
    // goes last. A blank target counts as no target, while "theirs" belongs to w2 and is left out.
    EXPECT_EQ(ids(controller.tobbinClaimableFor("w1")), (QStringList{"mine", "o1", "o2", "nine", "ten", "blank"}));
    // A blank worker id matches no target, so only untargeted tasks remain and "mine" drops out as
    // well.
    EXPECT_EQ(ids(controller.tobbinClaimableFor("  ")), (QStringList{"o1", "o2", "nine", "ten", "blank"}));
    // Of the 13 restored tasks three are left out. Unlike the claim list, this one keeps paused,
    // interrupted and running tasks and those aimed at any worker.
    EXPECT_EQ(controller.tobbinQueueEntries().size(), 10);  // not done, deleted or plain
    const auto entries = controller.tobbinQueueEntries();
    // The indexes count the kept tasks in the order they were restored: "interrupt" is the ninth,
    // and "running" moves up to the tenth because the three tasks between them are left out.
    EXPECT_TRUE(entries[8].interruptRequested);
    EXPECT_EQ(entries[9].status, TobbinExecutionStatus::running);
    EXPECT_EQ(TodoController::tobbinGroupOf(get("running")), TobbinQueueGroup::running);
    EXPECT_EQ(TodoController::tobbinGroupOf(get("done")), TobbinQueueGroup::completed);
}

TEST_F(TodoControllerTobbinTest, UserOperationsApplyOnlyInTheirState) {
    using Op = std::function<bool(TodoController &, const Todo &)>;
    // Each row pairs an operation with a starting state. The operation reports whether it applied,
    // and a refusal must leave no trace. Rows that do not apply have an empty check, which the
    // loop must not call.
    struct Case {
        const char *name;
        Op op;
        std::function<void(Todo &)> state;
        bool applies;
        std::function<void(const Todo &)> check;
    };
    auto status = [](const char *s) {
        return [s](Todo &t) { t.editTobbinFields().tobbinExecutionStatus = QString::fromUtf8(s); };
    };
    auto both = [](std::function<void(Todo &)> a, std::function<void(Todo &)> b) {
        return [=](Todo &t) {
            a(t);
            b(t);
        };
    };
    // Besides the target it sets a queue order of 3, so that the release row can show the order
    // going back to 0 along with the target.
    auto targeted = [](Todo &t) {
        t.editTobbinFields().tobbinTargetWorkerId = QStringLiteral("w1");
        t.editTobbinFields().tobbinTargetWorkerName = QStringLiteral("Desk");
        t.editTobbinFields().tobbinTargetSystemPrompt = QStringLiteral("be brief");
        t.editTobbinFields().tobbinQueueOrder = 3;
    };
    auto notTobbin = [](Todo &t) { t.isTobbinTask = false; };
    const Op release = [](TodoController &c, const Todo &t) { return c.releaseTobbinWorkerAssignment(t); };
    const Op stop = [](TodoController &c, const Todo &t) { return c.stopTobbinQueue(t); };
    // Called without a value, setTobbinPaused lifts the pause, and setTobbinQueueOrder below moves
    // the task to order 1. The rows rely on these defaults.
    const Op unpause = [](TodoController &c, const Todo &t) { return c.setTobbinPaused(t); };
    const Op front = [](TodoController &c, const Todo &t) { return c.setTobbinQueueOrder(t); };
    const Op interrupt = [](TodoController &c, const Todo &t) { return c.requestTobbinInterrupt(t); };
    const Op unresponsive = [](TodoController &c, const Todo &t) { return c.markTobbinInterruptUnresponsive(t); };
    const Op steer = [](TodoController &c, const Todo &t) {
        return c.requestTobbinSteer(t, QStringLiteral("  add docs "));
    };
    const Op blankSteer = [](TodoController &c, const Todo &t) {
        return c.requestTobbinSteer(t, QStringLiteral("   "));
    };
    const Op clearSteer = [](TodoController &c, const Todo &t) { return c.clearTobbinSteerRequest(t); };
    const Op requeue = [](TodoController &c, const Todo &t) { return c.requeueTobbinTodo(t, false); };
    const Instant now = kStart();

    // Most operations come with one row that applies and others that break one condition each.
    // Release needs a target and an execution that is neither running nor finished. Stop is
    // refused while running, whereas interrupt and steer need exactly "running": "Running" with a
    // capital is refused. Marking a worker unresponsive needs an earlier request and works once.
    // An operation that would change nothing, such as moving a task already at order 1 to the
    // front, is refused too.
    const QList<Case> cases = {
        {"release a queued task", release, both(status("queued"), targeted), true,
         [](const Todo &t) {
             EXPECT_FALSE(t.tobbinTargetWorkerId());
             EXPECT_FALSE(t.tobbinTargetSystemPrompt());
             EXPECT_EQ(t.tobbinQueueOrder(), 0);
             EXPECT_EQ(t.tobbinExecutionStatus(), QStringLiteral("queued"));
         }},
        {"release a running task", release, both(status("running"), targeted), false, {}},
        {"release a finished execution", release, both(status("succeeded"), targeted), false, {}},
        {"release a completed todo",
         release,
         both(targeted, [](Todo &t) { t.status = TodoStatus::completed; }),
         false,
         {}},
        {"release without target", release, status("queued"), false, {}},
        {"release a plain todo", release, both(targeted, notTobbin), false, {}},
        {"stop a queued task", stop,
         both(status("queued"),
              [](Todo &t) {
                  t.editTobbinFields().tobbinQueueOrder = 1;
                  t.editTobbinFields().tobbinExecutionEndedAt = kEarlier();
                  t.editTobbinFields().tobbinPaused = true;
                  t.editTobbinFields().tobbinResumeAvailable = true;
                  t.editTobbinFields().tobbinSteerNote = QStringLiteral("n");
              }),
         true,
         [](const Todo &t) {
             EXPECT_EQ(t.tobbinExecutionStatus(), QStringLiteral("waiting"));
             EXPECT_EQ(t.tobbinExecutionSummary(), TodoController::kStoppedQueueSummary);
             EXPECT_FALSE(t.tobbinExecutionEndedAt());
             EXPECT_FALSE(t.tobbinPaused());
             EXPECT_FALSE(t.tobbinResumeAvailable());
             EXPECT_FALSE(t.tobbinSteerNote());
             EXPECT_EQ(t.tobbinQueueOrder(), 0);
         }},
        {"stop a running task", stop, status("running"), false, {}},
        {"unpause", unpause, [](Todo &t) { t.editTobbinFields().tobbinPaused = true; }, true,
         [](const Todo &t) { EXPECT_FALSE(t.tobbinPaused()); }},
        {"unpause an unpaused task", unpause, status("queued"), false, {}},
        {"front of the queue", front, status("queued"), true,
         [](const Todo &t) { EXPECT_EQ(t.tobbinQueueOrder(), 1); }},
        {"already at the front", front, [](Todo &t) { t.editTobbinFields().tobbinQueueOrder = 1; }, false, {}},
        {"interrupt a running task", interrupt, status("running"), true,
         [now](const Todo &t) {
             EXPECT_EQ(t.tobbinInterruptRequestedAt(), now);
             EXPECT_EQ(t.tobbinInterruptResult(), QStringLiteral("requested"));
             EXPECT_EQ(t.tobbinExecutionSummary(), TodoController::kInterruptRequestedSummary);
         }},
        {"interrupt twice",
         interrupt,
         both(status("running"), [](Todo &t) { t.editTobbinFields().tobbinInterruptRequestedAt = kEarlier(); }),
         false,
         {}},
        {"interrupt a queued task", interrupt, status("queued"), false, {}},
        {"interrupt compares the text", interrupt, status("Running"), false, {}},
        {"unresponsive", unresponsive,
         both(status("running"), [](Todo &t) { t.editTobbinFields().tobbinInterruptRequestedAt = kEarlier(); }), true,
         [](const Todo &t) {
             EXPECT_EQ(t.tobbinInterruptResult(), QStringLiteral("workerUnresponsive"));
             EXPECT_EQ(t.tobbinExecutionSummary(), TodoController::kWorkerUnresponsiveSummary);
         }},
        {"unresponsive once",
         unresponsive,
         both(status("running"),
              [](Todo &t) {
                  t.editTobbinFields().tobbinInterruptRequestedAt = kEarlier();
                  t.editTobbinFields().tobbinInterruptResult = QStringLiteral("workerUnresponsive");
              }),
         false,
         {}},
        {"unresponsive without a request", unresponsive, status("running"), false, {}},
        {"steer a running task", steer, status("running"), true,
         [now](const Todo &t) {
             EXPECT_EQ(t.tobbinSteerNote(), QStringLiteral("add docs"));
             EXPECT_EQ(t.tobbinSteerRequestedAt(), now);
             EXPECT_EQ(t.tobbinExecutionSummary(), TodoController::kSteerRequestedSummary);
         }},
        {"steer a queued task", steer, status("queued"), false, {}},
        {"steer with spaces", blankSteer, status("running"), false, {}},
        {"clear a steer note", clearSteer, [](Todo &t) { t.editTobbinFields().tobbinSteerNote = QStringLiteral("n"); },
         true,
         [](const Todo &t) {
             EXPECT_FALSE(t.tobbinSteerNote());
             EXPECT_FALSE(t.tobbinSteerRequestedAt());
         }},
        {"clear an empty steer",
         clearSteer,
         [](Todo &t) { t.editTobbinFields().tobbinSteerNote = QString(); },
         false,
         {}},
        {"requeue anything", requeue,
         both(status("failed"),
              [](Todo &t) {
                  t.editTobbinFields().tobbinQueueOrder = 4;
                  t.editTobbinFields().tobbinExecutionEndedAt = kEarlier();
                  t.editTobbinFields().tobbinPaused = true;
              }),
         true,
         [now](const Todo &t) {
             EXPECT_EQ(t.tobbinExecutionStatus(), QStringLiteral("queued"));
             EXPECT_EQ(t.tobbinExecutionSummary(), TodoController::kRequeueSummary);
             EXPECT_EQ(t.tobbinQueuedAt(), now);
             EXPECT_EQ(t.tobbinQueueOrder(), 0);
             EXPECT_FALSE(t.tobbinPaused());
             EXPECT_FALSE(t.tobbinResumeAvailable());
             EXPECT_FALSE(t.tobbinExecutionEndedAt());
         }},
        {"requeue a plain todo", requeue, notTobbin, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Todo before = task("t", c.state);
        restore({before});
        EXPECT_EQ(c.op(controller, before), c.applies);
        EXPECT_EQ(spy.count(), c.applies ? 1 : 0);
        const Todo after = get("t");
        if (!c.applies) {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(controller.dirtyIds().isEmpty());
            // Skips the checks for applied operations, and with them c.check, which is empty in
            // these rows and would throw if called.
            continue;
        }
        // The task was seeded with an update time of 08:50, so equality with now proves that the
        // operation stamped it.
        EXPECT_EQ(after.updatedAt, now);
        EXPECT_EQ(controller.dirtyIds(), QStringList{"t"});
        EXPECT_TRUE(controller.isNewBadgeVisible(after));  // no badge dismissal
        c.check(after);
    }
}

// Runs the request and the unresponsive mark in sequence on one task, passing a fresh copy each
// time so that every call sees what the last one left. Each step works once, and the two refused
// repeats emit nothing, hence two signals for four calls.
TEST_F(TodoControllerTobbinTest, InterruptTwiceThenTheWatchMarksItOnce) {
    restore({task("t", [](Todo &t) { t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("running"); })});
    EXPECT_TRUE(controller.requestTobbinInterrupt(get("t")));
    EXPECT_FALSE(controller.requestTobbinInterrupt(get("t")));
    clock->advanceSeconds(30);
    EXPECT_TRUE(controller.markTobbinInterruptUnresponsive(get("t")));
    EXPECT_FALSE(controller.markTobbinInterruptUnresponsive(get("t")));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(TodoControllerTobbinTest, ReassignRules) {
    // Seeds a task in the state an interruption leaves: queued but paused, resumable and bound to
    // a worker. Each field can then show whether reassigning kept it or reset it.
    auto interruptedFor = [](const char *worker) {
        return [worker](Todo &t) {
            t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("queued");
            t.editTobbinFields().tobbinTargetWorkerId = QString::fromUtf8(worker);
            t.editTobbinFields().tobbinTargetSystemPrompt = QStringLiteral("prompt");
            t.editTobbinFields().tobbinPaused = true;
            t.editTobbinFields().tobbinResumeAvailable = true;
            t.editTobbinFields().tobbinInterruptResult = QStringLiteral("interrupted");
            t.editTobbinFields().tobbinQueueOrder = 2;
        };
    };
    // The same worker (trimmed): status and pause stay, the order resets, the prompt stays.
    restore({task("t", interruptedFor("w1"))});
    // The arguments are provider, device id, worker id and worker name. Only the worker id decides
    // whether this is the same worker: provider, device and name all differ or are new here, are
    // taken over, and still do not reset the execution state.
    EXPECT_TRUE(controller.reassignTobbinWorker(get("t"), "cursor", "dev2", " w1 ", "Desk 2"));
    Todo t = get("t");
    EXPECT_EQ(t.tobbinExecutionStatus(), QStringLiteral("queued"));
    EXPECT_TRUE(t.tobbinPaused());
    EXPECT_EQ(t.tobbinInterruptResult(), QStringLiteral("interrupted"));
    EXPECT_EQ(t.tobbinQueueOrder(), 0);
    EXPECT_EQ(t.tobbinTargetWorkerName(), QStringLiteral("Desk 2"));
    EXPECT_EQ(t.tobbinTargetDeviceId(), QStringLiteral("dev2"));
    EXPECT_EQ(t.tobbinTargetAgentProvider(), QStringLiteral("cursor"));
    EXPECT_EQ(t.tobbinTargetSystemPrompt(), QStringLiteral("prompt"));

    // Another worker: waiting, not paused, interrupt cleared.
    restore({task("t", interruptedFor("w1"))});
    EXPECT_TRUE(controller.reassignTobbinWorker(get("t"), "codex", "dev3", "w3", "Lab"));
    t = get("t");
    EXPECT_EQ(t.tobbinExecutionStatus(), QStringLiteral("waiting"));
    EXPECT_FALSE(t.tobbinPaused());
    EXPECT_FALSE(t.tobbinResumeAvailable());
    EXPECT_FALSE(t.tobbinInterruptResult());
    EXPECT_EQ(t.tobbinTargetWorkerId(), QStringLiteral("w3"));

    // A blank id empties the whole target, the prompt too.
    restore({task("t", interruptedFor("w1"))});
    // A blank id also differs from "w1", so the task goes back to waiting just as with another
    // worker, and the name "Lab" is dropped even though it was passed.
    EXPECT_TRUE(controller.reassignTobbinWorker(get("t"), "codex", "dev3", "  ", "Lab"));
    t = get("t");
    EXPECT_FALSE(t.tobbinTargetWorkerId());
    EXPECT_FALSE(t.tobbinTargetWorkerName());
    EXPECT_FALSE(t.tobbinTargetSystemPrompt());
    EXPECT_EQ(t.tobbinExecutionStatus(), QStringLiteral("waiting"));

    // Not a supervisor task, or not in the list.
    restore({task("p", [](Todo &t) { t.isTobbinTask = false; })});
    EXPECT_FALSE(controller.reassignTobbinWorker(get("p"), "codex", "d", "w", "n"));
    // "ghost" is a valid supervisor task that was never restored. Being absent from the
    // controller's list is enough for a refusal, and no signal is sent.
    EXPECT_FALSE(controller.reassignTobbinWorker(task("ghost"), "codex", "d", "w", "n"));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(TodoControllerTobbinTest, RunNowUnpausesThenMovesToTheFront) {
    restore({task("t", [](Todo &t) {
        t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("queued");
        t.editTobbinFields().tobbinPaused = true;
    })});
    // Both steps are needed to run a task now: moving it to the front does not replace lifting the
    // pause, and a paused task is not claimable. The repeated move is refused because the order is
    // already 1, so only two changes are signalled.
    EXPECT_TRUE(controller.setTobbinPaused(get("t")));
    EXPECT_TRUE(controller.setTobbinQueueOrder(get("t")));
    EXPECT_FALSE(controller.setTobbinQueueOrder(get("t")));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(ids(controller.tobbinClaimableFor("w")), QStringList{"t"});
}

}  // namespace todo_controller_tobbin_test
