#include "tobbin_dispatch_fixture.h"

#include "platform/desktop_execution/special_files.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <atomic>

namespace tobbin_dispatch_teardown_test {

// Holds every thread of the global pool, where the worker service does its file work, so each job a
// dispatch step starts waits in the queue until the test lets it through: the dispatch can then be
// torn down while the step waits on any one of them.
class PoolGate {
public:
    PoolGate() {
        for (int i = 0; i < pool().maxThreadCount(); ++i) hold();
        waitUntilStarted(pool().maxThreadCount());
    }
    ~PoolGate() { open(); }
    PoolGate(const PoolGate &) = delete;
    PoolGate &operator=(const PoolGate &) = delete;

    // Lets the first job in the queue run (if one waits there), holds its thread again once it has
    // run, then resumes whoever waited on it, up to that one's next wait.
    void step() {
        const int started = m_started;
        hold();
        m_gate.release();
        waitUntilStarted(started + 1);
        QCoreApplication::processEvents();
    }
    // Lets everything run from now on; returns once every thread it held is free.
    void open() {
        if (m_open) return;
        m_open = true;
        m_gate.release(m_holds);
        while (m_finished < m_holds) QThread::yieldCurrentThread();
    }

private:
    static QThreadPool &pool() { return *QThreadPool::globalInstance(); }
    void hold() {
        ++m_holds;
        pool().start([this] {
            ++m_started;
            m_gate.acquire();
            ++m_finished;
        });
    }
    void waitUntilStarted(int count) const {
        while (m_started < count) QThread::yieldCurrentThread();
    }

    QSemaphore m_gate;
    int m_holds = 0;
    std::atomic<int> m_started{0};
    std::atomic<int> m_finished{0};
    bool m_open = false;
};

// Answers every claim.
class GrantingGateway : public TobbinClaimGateway {
public:
    QCoro::Task<TobbinClaimResult> claim(QString, QString executionId, QString taskId, QString) override {
        co_return readReply(QJsonObject{{"taskId", taskId}, {"executionId", executionId}, {"status", "claimed"}},
                            taskId, executionId);
    }
};

// Runs the task to its end whatever it answers; `done` (when given) then turns true.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, bool *done = nullptr) {
    try {
        co_await task;
    } catch (...) {
    }
    if (done) *done = true;
}

// What a step of a gone dispatch must leave alone.
struct Seen {
    QStringList files;
    QList<Todo> todos;
    TobbinWorkerStatusDescription status;
    int syncs = 0;
    QStringList tips;
    friend bool operator==(const Seen &, const Seen &) = default;
};

}  // namespace tobbin_dispatch_teardown_test

using namespace tobbin_dispatch_teardown_test;

// The root destroys the dispatch with its controllers and the worker service, whatever the
// dispatch is waiting for. A step resumed after that must touch none of them.
class DispatchTeardown : public DispatchFixture {
protected:
    GrantingGateway gateway;
    TobbinWorker w, other;

    void SetUp() override {
        DispatchFixture::SetUp();
        host.gateway = &gateway;
        w = addWorker("Builder", QString("ws"), true, TobbinAgentProvider::codex);
        other = addWorker("Other", std::nullopt, false);
    }

    // Every kind of work the steps do: results to apply, an abandoned run, synced requests, lost and
    // settled copies, todos to claim.
    void stage() {
        // What an earlier dispatch still has under way ends first.
        dispatch.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QDir(workspace("ws")).removeRecursively();
        workers.setCheckingTobbinStatus(false);  // left on by a status check torn down
        dispatch =
            std::make_unique<TobbinDispatch>(host, TobbinDispatchParts{&todos, &settings, &workers, &lists, &service,
                                                                       &executionStore, &identity, nullptr, clock});
        beat(w, "ws", 0);
        const QString box = mailbox("ws");
        auto running = [&](const QString &id, const QString &target, const std::function<void(Todo &)> &edit = {}) {
            addTodo(id, [&](Todo &t) {
                t.editTobbinFields().tobbinExecutionStatus = "running";
                t.editTobbinFields().tobbinTargetWorkerId = target;
                if (edit) edit(t);
            });
        };
        running("11", other.id);  // reassigned away while it runs here
        task(box, "running", "11", w.id);
        running("12", w.id);
        write(box + "/results/12.result",
              TobbinMailboxProtocol::encodeMap(
                  {{"task_id", "12"}, {"worker_id", w.id}, {"status", "completed"}, {"session_id", "th-12"}})
                  .toUtf8());
        running("13", w.id);
        write(box + "/results/13.result",
              TobbinMailboxProtocol::encodeMap({{"task_id", "13"}, {"worker_id", w.id}, {"status", "interrupted"}})
                  .toUtf8());
        runTask(service.requestInterrupt(workspace("ws"), "13"));
        addTodo("14", [&](Todo &t) {
            t.editTobbinFields().tobbinExecutionStatus = "completed";
            t.editTobbinFields().tobbinTargetWorkerId = w.id;
        });
        task(box, "inbox", "14", w.id);
        running("15", w.id);
        task(box, "running", "15", "ghost");  // its owner is gone
        running("16", w.id, [&](Todo &t) { t.editTobbinFields().tobbinInterruptRequestedAt = clock->now(); });
        task(box, "running", "16", w.id);
        running("17", w.id, [&](Todo &t) {
            t.editTobbinFields().tobbinSteerRequestedAt = clock->now();
            t.editTobbinFields().tobbinSteerNote = "also this";
        });
        task(box, "running", "17", w.id);
        for (const QString id : {"18", "19"}) {
            addTodo(id, [&](Todo &t) {
                t.editTobbinFields().tobbinExecutionStatus = "queued";
                t.editTobbinFields().tobbinTargetWorkerId = w.id;
            });
        }
        task(box, "inbox", "18", other.id);  // a known worker's copy that is not online: superseded
        addTodo("20");
        workers.updateTobbinWorkerSnapshot(w.id, runTask(service.readMailboxSnapshot(workspace("ws"), w.id)));
    }

    Seen seen() {
        return {special_files::treeOf(dir.path()), todos.todos().toList(), workers.statusForWorker(w), host.syncs,
                host.tips};
    }
};

TEST_F(DispatchTeardown, AStepResumedAfterItsOwnerIsGoneTouchesNothing) {
    struct Step {
        const char *what;
        std::function<QCoro::Task<>()> start;
    };
    const QList<Step> steps = {
        {"mailbox pass", [&] { return dispatch->consumeMailboxResults(); }},
        {"claim pass", [&] { return dispatch->claimQueuedTobbinTasks(); }},
        {"hand-over", [&] { return settle(dispatch->queueTobbinTask(get("20"), w)); }},
        {"status check", [&] { return settle(dispatch->checkTobbinStatus(w.id)); }},
        {"reassign", [&] { return settle(dispatch->reassignTobbinWorker(get("16"), other)); }},
        {"release", [&] { return settle(dispatch->releaseTobbinWorkerTasks(w)); }},
        {"stop", [&] { return settle(dispatch->stopTobbinQueuedTask(get("19"))); }},
        {"steer", [&] { return settle(dispatch->steerTobbinTask(get("16"), "more")); }},
        {"interrupt", [&] { return settle(dispatch->requestTobbinInterrupt(get("17"))); }},
    };
    for (const Step &step : steps) {
        // Torn down at the first wait, then at the second, and so on until the step ends first.
        for (int waits = 0;; ++waits) {
            SCOPED_TRACE(std::string(step.what) + ", torn down at wait " + std::to_string(waits + 1));
            stage();
            bool done = false;
            PoolGate gate;
            auto running = settle(step.start(), &done);
            for (int i = 0; i < waits && !done; ++i) gate.step();
            if (done) break;
            dispatch.reset();
            gate.open();
            // The work already under way finishes; what the step would start next must not.
            QThreadPool::globalInstance()->waitForDone();
            const Seen before = seen();
            ASSERT_TRUE(waitUntil([&] { return done; }));
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            const Seen after = seen();
            EXPECT_EQ(after.files.join('\n').toStdString(), before.files.join('\n').toStdString());
            EXPECT_TRUE(after == before);
        }
    }
}
