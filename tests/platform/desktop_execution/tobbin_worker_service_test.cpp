#include "mailbox_fixture.h"
#include "special_files.h"

#include "core/app_error.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/desktop_execution/tobbin_mailbox_files.h"
#include "platform/desktop_execution/tobbin_workspace_access.h"

#include <QtCore/QThread>
#include <atomic>
#include <functional>

namespace {

// The category id is set because enqueueing falls back to it when the list name is blank.
Todo todoWithId(const QString &id) {
    Todo t;
    t.id = id;
    t.title = "Write the report";
    t.categoryId = "todo_cat_work";
    return t;
}

// Stands in for the folder dialog: it returns the answer a test has set and keeps the titles it
// was called with, in order.
class FakeFolderPicker : public TobbinFolderPicker {
public:
    // Empty until a test sets it, which acts like a dialog closed without a choice.
    std::optional<QString> answer;
    QStringList titles;
    QCoro::Task<std::optional<QString>> pickFolder(QString title) override {
        titles.append(title);
        co_return answer;
    }
};

}  // namespace

using TobbinWorkerServiceMailbox = MailboxFixture;

TEST_F(TobbinWorkerServiceMailbox, NoteForEnqueueJoinsOpenSubtasksNoteAndListNote) {
    Todo t = todoWithId("1");
    // Only A and B may appear: s3 is done and s4 has a blank title. The blanks around B are cut
    // off.
    t.subtasks = {{"s1", "A", false}, {"s2", "  B  ", false}, {"s3", "done", true}, {"s4", "  ", false}};
    t.note = QStringLiteral("  the note \n");
    EXPECT_EQ(TobbinWorkerService::noteForEnqueue(t, " x "), "- A\n- B\n\nthe note\n\n分类备注：x");
    // With nothing to say the note is empty, without leftover separators or the label of the list
    // note.
    EXPECT_EQ(TobbinWorkerService::noteForEnqueue(todoWithId("1"), "  "), "");
}

TEST_F(TobbinWorkerServiceMailbox, EnqueueWritesTheRootOrTheSessionInboxAndReplacesAnEarlierTask) {
    // The nullopt after the provider is the session to resume; without one the task goes to the
    // root mailbox. The list name is blank on purpose.
    TobbinEnqueueRequest request{ws,           todoWithId("101"), " ", "", std::nullopt, TobbinAgentProvider::codex,
                                 std::nullopt, "prompt",          "w1"};
    runTask(service.enqueueTodo(request));
    request.todo.title = "second title";
    runTask(service.enqueueTodo(request));
    EXPECT_EQ(entries(root + "/inbox"), QStringList{"101.task"});  // replaced; no ".task.tmp" left
    for (const QString folder : {"inbox", "running", "results", "logs", "control"})
        EXPECT_TRUE(QFileInfo(root + "/" + folder).isDir());
    const auto map = TobbinMailboxProtocol::decodeMap(QString::fromUtf8(read(root + "/inbox/101.task")));
    EXPECT_EQ(map.value("title"), "second title");
    EXPECT_EQ(map.value("category"), "todo_cat_work");  // blank list name: the list id
    // The fixture's clock gives this time; it is written in UTC with milliseconds.
    EXPECT_EQ(map.value("created_at"), "2025-03-07T09:00:00.000Z");
    EXPECT_EQ(map.value("worker_id"), "w1");

    // The same request, now with a session, goes to that session's own mailbox. The list name is
    // no longer blank, so its trimmed form replaces the category id.
    request.resumeSessionId = "abc";
    request.listName = " Home ";
    runTask(service.enqueueTodo(request));
    // The folder is named by an encoded form of the session id and not by the id itself.
    const QString session = root + "/sessions/YWJj";
    EXPECT_EQ(entries(session + "/inbox"), QStringList{"101.task"});
    for (const QString folder : {"inbox", "running", "results", "logs", "control"})
        EXPECT_TRUE(QFileInfo(session + "/" + folder).isDir());
    const auto sessionMap = TobbinMailboxProtocol::decodeMap(QString::fromUtf8(read(session + "/inbox/101.task")));
    EXPECT_EQ(sessionMap.value("resume_session_id"), "abc");
    EXPECT_EQ(sessionMap.value("category"), "Home");
    // The path computed without touching the disk must be the one enqueueTodo really wrote to, or
    // callers would look for the task in the wrong place.
    EXPECT_EQ(TobbinWorkerService::pendingTaskFilePath(ws, "101", QString("abc")), session + "/inbox/101.task");
}

TEST_F(TobbinWorkerServiceMailbox, InvalidIdsAreRefusedBeforeAnyPathIsBuilt) {
    for (const QString bad : {"../x", "..\\x", "a/b", "%PATH%"}) {
        TobbinEnqueueRequest byTodo{
            ws, todoWithId(bad), "L", "", std::nullopt, TobbinAgentProvider::codex, std::nullopt, "", ""};
        EXPECT_THROW(runTask(service.enqueueTodo(byTodo)), ArgumentError) << bad.toStdString();
        TobbinEnqueueRequest bySession{ws, todoWithId("7"), "L", "", std::nullopt, TobbinAgentProvider::codex, bad, "",
                                       ""};
        EXPECT_THROW(runTask(service.enqueueTodo(bySession)), ArgumentError) << bad.toStdString();
        EXPECT_THROW(TobbinWorkerService::pendingTaskFilePath(ws, bad, std::nullopt), ArgumentError);
        EXPECT_THROW(runTask(service.requestInterrupt(ws, bad)), ArgumentError);
        EXPECT_THROW(runTask(service.steerTask(ws, bad, "note")), ArgumentError);
        EXPECT_THROW(runTask(service.discardRunningTask(ws, bad)), ArgumentError);
        EXPECT_THROW(runTask(service.clearTaskControls(ws, bad)), ArgumentError);
    }
    // Not even the mailbox folder exists, which shows that the ids were refused before any folder
    // was created.
    EXPECT_FALSE(exists(root));
    EXPECT_FALSE(exists(dir.path() + "/x.task"));
}

// One thread keeps reading the inbox while this one rewrites the same task 40 times. Each read
// that finds text must find a complete task, which holds only if a task appears under its final
// name once it is fully written.
TEST_F(TobbinWorkerServiceMailbox, AReaderNeverSeesAHalfWrittenTask) {
    // A note large enough that writing it takes more than one system call.
    Todo big = todoWithId("55");
    big.note = QString(300000, 'n');
    TobbinEnqueueRequest request{ws, big, "L", "", std::nullopt, TobbinAgentProvider::codex, std::nullopt, "", "w1"};
    // Puts a first copy in place before the reader starts, so that there is something to read from
    // the beginning.
    runTask(service.enqueueTodo(request));

    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0, torn = 0;
    // The thread uses the flag and the counters by reference, so it has to be waited for before
    // they go out of scope.
    QThread *reader = QThread::create([&] {
        while (!stop) {
            for (const QString &name : QDir(root + "/inbox").entryList({"*.task"}, QDir::Files)) {
                const QString text = QString::fromUtf8(read(root + "/inbox/" + name));
                if (text.isEmpty()) continue;  // renamed away between listing and opening
                const auto map = TobbinMailboxProtocol::decodeMap(text);
                // Checks the length of the long note and a second field, so a copy cut off in
                // either of them counts as torn.
                if (map.value("note").size() != 300000 || map.value("worker_id") != "w1") ++torn;
                ++reads;
            }
        }
    });
    reader->start();
    for (int i = 0; i < 40; ++i) runTask(service.enqueueTodo(request));
    stop = true;
    reader->wait();
    delete reader;
    // Without this check the test would also pass if the reader had never managed to read a file.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

// A copy may be discarded once its owner's heartbeat is more than 300 s old or missing. Exactly
// 300 s still counts as live.
TEST_F(TobbinWorkerServiceMailbox, OwnerLivenessDecidesWhichRunningCopiesMayGo) {
    // Each case: a running task owned by its own worker, whose heartbeat has the given age.
    struct Case {
        const char *what;
        // A negative age puts the stamp ahead of the clock; no value means that no heartbeat file
        // is written.
        std::optional<std::int64_t> ageSeconds;
        bool live;
    };
    // A stamp ahead of the clock when first seen counts as just written (the clock was moved back
    // since); it then ages like any other.
    const QList<Case> cases = {
        {"299 s old", 299, true},    {"exactly 300 s", 300, true},
        {"301 s old", 301, false},   {"no heartbeat", std::nullopt, false},
        {"299 s ahead", -299, true}, {"301 s ahead", -301, true},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Each case has its own task and its own worker, so the heartbeat of one case cannot keep
        // the copy of another.
        const QString id = QString::number(100 + i);
        const QString worker = "w" + id;
        task(root, "running", id, worker);
        if (cases[i].ageSeconds) beat(worker, *cases[i].ageSeconds);
    }
    // This is also the service's first look at these heartbeats, from which the stamps ahead of
    // the clock begin to age.
    const QSet<QString> held = runTask(service.readRunningTaskIdsHeldByLiveWorkers(ws));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString id = QString::number(100 + i);
        EXPECT_EQ(held.contains(id), cases[i].live) << cases[i].what;
        // Discarding is not an error when the owner lives: the call leaves the file alone. The
        // blanks show that the id is trimmed first.
        runTask(service.discardRunningTask(ws, " " + id + " "));
        EXPECT_EQ(exists(root + "/running/" + id + ".task"), cases[i].live) << cases[i].what;
    }
    // Unchanged for 301 s more, every heartbeat is expired, the one stamped ahead too.
    clock->advanceSeconds(301);
    EXPECT_EQ(runTask(service.readRunningTaskIdsHeldByLiveWorkers(ws)), QSet<QString>{});
}

// A missing heartbeat lets a copy go, but a name held by something that cannot be read as a
// heartbeat tells nothing about the worker. In that doubt the copy stays, since discarding it
// could take a task from a worker that is running it.
TEST_F(TobbinWorkerServiceMailbox, AHeartbeatNameTakenByAnythingButAFileKeepsTheCopyItsWorkerRuns) {
    using namespace special_files;
    struct Case {
        const char *what;
        // Puts something other than a regular file at the path where the worker's heartbeat
        // belongs.
        std::function<void(const QString &)> plant;
    };
    const QList<Case> cases = {
        {"folder", [](const QString &path) { QDir().mkpath(path); }},
        {"FIFO", [](const QString &path) { makeFifo(path); }},
        {"link to a mailbox file", [this](const QString &path) { makeLink(root + "/inbox/x.task", path); }},
    };
    // Gives the link a real target, so that it is refused for being a link and not because it
    // leads nowhere.
    write(root + "/inbox/x.task", "not a heartbeat");
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QString id = QString::number(200 + i);
        const QString worker = "w" + id;
        task(root, "running", id, worker);
        const QString heartbeat = root + "/" + TobbinWorkerService::workerHeartbeatFileName(worker);
        cases[i].plant(heartbeat);
        // discardRunningTask yields no value, so this wraps it in a task that yields true for
        // runWithoutHanging. The lambda captures nothing and takes the task by value, so the
        // coroutine refers to nothing that could be gone when it resumes.
        auto done = [](QCoro::Task<> task) -> QCoro::Task<bool> {
            co_await task;
            co_return true;
        };
        runWithoutHanging(done(service.discardRunningTask(ws, id)), {heartbeat});
        EXPECT_TRUE(exists(root + "/running/" + id + ".task"));
    }
}

TEST_F(TobbinWorkerServiceMailbox, ACopyWithoutOwnerIsJudgedByTheSharedHeartbeat) {
    const QString session = sessionMailbox("s1");
    task(root, "running", "1");
    task(session, "running", "1");
    task(root, "running", "2", "ghost");  // its own file is missing: the shared one counts
    // One shared heartbeat of 10 s keeps all three copies: the two of task 1, which name no owner,
    // and that of the ghost worker.
    beat(std::nullopt, 10);
    EXPECT_EQ(runTask(service.readRunningTaskIdsHeldByLiveWorkers(ws)), (QSet<QString>{"1", "2"}));
    // The shared heartbeat is now 10 + 300 = 310 s old and over the limit, so one call removes the
    // copies of task 1 from both mailboxes.
    clock->advanceSeconds(300);
    runTask(service.discardRunningTask(ws, "1"));
    EXPECT_FALSE(exists(root + "/running/1.task"));
    EXPECT_FALSE(exists(session + "/running/1.task"));
    EXPECT_TRUE(exists(root + "/running/2.task"));  // another todo
}

// A worker's own heartbeat file comes first. The shared file answers for a worker without one only
// as long as no other worker keeps a file of its own.
TEST_F(TobbinWorkerServiceMailbox, HeartbeatOfANamedWorker) {
    EXPECT_EQ(runTask(service.readWorkerHeartbeat(ws, QString("w1"))), std::nullopt);
    // A result whose log is a FIFO: the report of the result file stands.
    write(root + "/results/4.result",
          TobbinMailboxProtocol::encodeMap({{"task_id", "4"}, {"report", "from the file"}, {"log_path", "logs/4.log"}})
              .toUtf8());
    beat(std::nullopt, 5);
    const Instant shared = clock->nowUtc().addSeconds(-5);
    EXPECT_EQ(runTask(service.readWorkerHeartbeat(ws, QString("w1"))), shared);
    EXPECT_EQ(runTask(service.readWorkerHeartbeat(ws, QString("a b"))), shared);  // no valid id: shared
    beat(QString("w2"), 1);  // another worker keeps its own file: the shared one is not w1's
    EXPECT_EQ(runTask(service.readWorkerHeartbeat(ws, QString("w1"))), std::nullopt);
    // Now that w1 has its own file, its stamp of 2 s ago is returned, and neither the shared one
    // nor that of w2 plays a part.
    beat(QString("w1"), 2);
    EXPECT_EQ(runTask(service.readWorkerHeartbeat(ws, QString("w1"))), clock->nowUtc().addSeconds(-2));
    write(root + "/worker.w3.heartbeat", "  not a time ");
    write(root + "/.worker.w4.heartbeat.tmp", "x");
    // A file whose content is no time gives no heartbeat, and the valid shared file does not step
    // in for it.
    EXPECT_EQ(runTask(service.readWorkerHeartbeat(ws, QString("w3"))), std::nullopt);
    EXPECT_EQ(TobbinWorkerService::workerHeartbeatFileName("w_1"), "worker.w_1.heartbeat");
}

// Reads one mailbox as worker w1 while the age of its heartbeat changes. The task lists stay the
// same from case to case; presence, kind and count follow the heartbeat alone.
TEST_F(TobbinWorkerServiceMailbox, StatusFromARealMailbox) {
    using P = TobbinWorkerPresence;
    using K = TobbinWorkerStatusKind;
    const QString session = sessionMailbox("s1");
    task(root, "running", "1", "w1");
    task(session, "running", "2");
    task(root, "inbox", "3", "w1");
    task(root, "inbox", "4", "w2");  // another worker's task: not counted for w1
    task(session, "inbox", "5");
    // A file that cannot be read does not say whom it is for, so it has to show up for w1 instead
    // of vanishing from the count.
    write(root + "/inbox/6.task", "\xff\xfe not text");  // unreadable: kept
    write(root + "/inbox/7.task.tmp", "tmp");
    struct Case {
        std::optional<std::int64_t> age;
        P presence;
        K kind;
        std::int64_t count;
    };
    // The worker is online up to 15 s, stale from 16 s and expired from 301 s. The count of 2 is
    // given only while it is online, although both running copies are there in each case. A stamp
    // 301 s ahead counts as just written.
    const QList<Case> cases = {
        {15, P::onlineRunning, K::running, 2},   {16, P::stale, K::recentHeartbeat, 0},
        {300, P::stale, K::recentHeartbeat, 0},  {301, P::stale, K::heartbeatExpired, 0},
        {-301, P::onlineRunning, K::running, 2}, {std::nullopt, P::offline, K::noHeartbeat, 0},
    };
    for (const auto &c : cases) {
        // Clears the heartbeat of the case before, which would otherwise remain for the last case,
        // the one without any.
        QFile::remove(root + "/worker.w1.heartbeat");
        if (c.age) beat(QString("w1"), *c.age);
        // Each heartbeat as seen for the first time: one that changed under a watching service is
        // younger than the last look (HeartbeatsAgeOnTheMonotonicClock).
        const TobbinWorkerService service{clock};
        const TobbinMailboxSnapshot snapshot = runTask(service.readMailboxSnapshot(ws, QString("w1")));
        EXPECT_EQ(snapshot.runningTaskIds, (QStringList{"1", "2"}));
        // Sorted here because the test does not depend on the order in which the inbox lists its
        // files.
        QStringList inbox = snapshot.inboxTaskIds;
        inbox.sort();
        EXPECT_EQ(inbox, (QStringList{"3", "5", "6"}));
        const auto d = service.describeWorkerStatus(snapshot);
        EXPECT_EQ(d.presence, c.presence) << c.age.value_or(-1);
        EXPECT_EQ(d.kind, c.kind) << c.age.value_or(-1);
        EXPECT_EQ(d.count, c.count);
        // The snapshot keeps the time as it was read, and the description gives the same moment in
        // local time for display.
        EXPECT_EQ(d.heartbeatAt,
                  snapshot.heartbeatAt ? std::optional<Instant>(snapshot.heartbeatAt->toLocal()) : std::nullopt);
    }
    // Without a worker id every task counts.
    EXPECT_EQ(runTask(service.readMailboxSnapshot(ws)).inboxTaskIds.size(), 4);
}

// A worker stamps its heartbeat with the wall clock; the app ages what it has seen on the monotonic
// clock, so moving the wall clock never makes a live worker look gone, nor a stopped one live.
TEST_F(TobbinWorkerServiceMailbox, HeartbeatsAgeOnTheMonotonicClock) {
    using K = TobbinWorkerStatusKind;
    // Seconds by which the wall clock is moved. A move ahead would make a fresh stamp look a day
    // old if its age were taken from the wall clock.
    const QList<std::pair<const char *, std::int64_t>> jumps = {
        {"an hour back", -3600}, {"a day back", -86400}, {"a day ahead", 86400}};
    for (qsizetype i = 0; i < jumps.size(); ++i) {
        SCOPED_TRACE(jumps[i].first);
        // A task, a worker and a service for each jump, because the wall clock stays moved from
        // one round to the next and the service remembers what it has seen.
        const QString id = QString::number(300 + i), worker = "w" + id;
        const TobbinWorkerService service{clock};
        task(root, "running", id, worker);
        auto kind = [&] { return service.describeWorkerStatus(runTask(service.readMailboxSnapshot(ws, worker))).kind; };
        auto held = [&] { return runTask(service.readRunningTaskIdsHeldByLiveWorkers(ws)).contains(id); };
        beat(worker, 0);
        // The service has to see the heartbeat once before the jump, so that it can notice later
        // that the stamp has changed.
        EXPECT_EQ(kind(), K::running);
        // The worker beats once more, then the clock is moved before the app looks again.
        clock->advanceSeconds(1);
        beat(worker, 0);
        // Only the wall clock's reading jumps here. The time that ages a heartbeat passes through
        // advanceSeconds, as the steps below show.
        clock->set(clock->nowUtc().addSeconds(jumps[i].second));
        // The stamp differs from the one last seen, so the worker must have written it since then
        // and counts as running whatever its distance from the new wall time.
        EXPECT_EQ(kind(), K::running);
        // Ten seconds stay within the 15 s for which a worker counts as running, so the status
        // below must not change.
        clock->advanceSeconds(10);
        EXPECT_TRUE(held());
        runTask(service.discardRunningTask(ws, id));
        EXPECT_TRUE(exists(root + "/running/" + id + ".task"));
        EXPECT_EQ(kind(), K::running);
        beat(worker, 0);  // stamped by the moved clock
        EXPECT_EQ(kind(), K::running);
        // The worker stops: its last stamp expires 300 s later, whatever the clock said of it.
        clock->advanceSeconds(301);
        EXPECT_EQ(kind(), K::heartbeatExpired);
        EXPECT_FALSE(held());
        // The same call that left the copy alone above now removes it, since the owner's last
        // stamp is more than 300 s old.
        runTask(service.discardRunningTask(ws, id));
        EXPECT_FALSE(exists(root + "/running/" + id + ".task"));
    }
}

// No worker reads a task file over the record cap, nor can anyone read whom it is for: the app
// never writes one and refuses the todo with the result a worker writes for it, and a copy found in
// a mailbox is no one worker's task, kept while any worker lives.
TEST_F(TobbinWorkerServiceMailbox, ATaskOverTheRecordCapIsRefusedWithAResultAndBelongsToNoOneWorker) {
    Todo large = todoWithId("101");
    // The note alone reaches the cap, so the encoded task with its other fields is sure to be over
    // it.
    large.note = QString(TobbinMailboxFiles::kRecordCap, QLatin1Char('n'));
    runTask(service.enqueueTodo({ws, large, "list", "", std::nullopt, TobbinAgentProvider::codex, std::nullopt,
                                 "prompt", "w1"}));
    // The refusal leaves no task behind, neither whole nor in part, and the call does not throw:
    // the caller learns of it from the result file.
    EXPECT_EQ(entries(root + "/inbox"), QStringList{});
    EXPECT_EQ(entries(root + "/results"), QStringList{"101.result"});
    const auto refused = TobbinMailboxProtocol::decodeResult(QString::fromUtf8(read(root + "/results/101.result")));
    EXPECT_EQ(refused.taskId, "101");
    EXPECT_EQ(refused.status, "failed");
    EXPECT_EQ(refused.summary, TobbinWorkerService::kTaskTooLargeSummary);
    EXPECT_EQ(refused.report, TobbinWorkerService::kTaskTooLargeSummary);
    EXPECT_EQ(refused.workerId, "w1");
    EXPECT_EQ(refused.agentProvider, TobbinAgentProvider::codex);
    // The result carries the worker and the agent of the request, so it reaches the app on the
    // same path as a worker's own answer.
    EXPECT_EQ(runTask(service.readPendingResultTaskIds(ws, TobbinAgentProvider::codex, QString("w1"))),
              QSet<QString>{"101"});

    // Names w2 as its worker, but a file over the cap is not read, so this name must have no
    // effect on what follows.
    const QByteArray overCap = TobbinMailboxProtocol::encodeMap({{"task_id", "7"},
                                                                 {"note", QString(TobbinMailboxFiles::kRecordCap, 'n')},
                                                                 {"worker_id", "w2"}})
                                   .toUtf8();
    write(root + "/inbox/7.task", overCap);
    write(root + "/running/8.task", overCap);
    task(root, "running", "9", "w1");
    beat(QString("w1"), 10);
    const TobbinMailboxSnapshot mine = runTask(service.readMailboxSnapshot(ws, QString("w1")));
    // Neither oversized copy is counted for w1, unlike the short unreadable file in
    // StatusFromARealMailbox, which is.
    EXPECT_EQ(mine.inboxTaskIds, QStringList{});
    EXPECT_EQ(mine.runningTaskIds, QStringList{"9"});
    EXPECT_EQ(runTask(service.readMailboxSnapshot(ws)).runningTaskIds.size(), 2);  // every task, without an id
    // w2's heartbeat is missing, but w1 may be refusing the copy right now.
    EXPECT_EQ(runTask(service.readRunningTaskIdsHeldByLiveWorkers(ws)), (QSet<QString>{"8", "9"}));
    runTask(service.discardRunningTask(ws, "8"));
    EXPECT_TRUE(exists(root + "/running/8.task"));
    // w1's heartbeat is now 10 + 301 = 311 s old. With no live worker left, nobody can be busy
    // with copy 8, and it may be discarded.
    clock->advanceSeconds(301);
    EXPECT_EQ(runTask(service.readRunningTaskIdsHeldByLiveWorkers(ws)), QSet<QString>{});
    runTask(service.discardRunningTask(ws, "8"));
    EXPECT_FALSE(exists(root + "/running/8.task"));
}

TEST_F(TobbinWorkerServiceMailbox, OutstandingCopiesRootFirstInboxBeforeRunning) {
    const QString session = sessionMailbox("s1");
    // The copies are written in the reverse of the expected order, so the order of the result
    // cannot come from that of creation.
    task(session, "running", "1");
    task(root, "running", "1", "w1");
    task(root, "inbox", "1", "w2");
    // This and the next two are no tasks: an unfinished write, a loose file in a session's mailbox
    // and a file where session folders are expected.
    write(root + "/inbox/2.task.tmp", "tmp");
    write(session + "/notes.txt", "x");
    write(root + "/sessions/stray-file", "x");
    const auto copies = runTask(service.readOutstandingExecutions(ws));
    ASSERT_EQ(copies.size(), 3);
    // The last value tells whether the copy is running; it is false here because the file lies in
    // an inbox.
    EXPECT_EQ(copies[0], (TobbinOutstandingExecution{"1", root + "/inbox/1.task", QString("w2"), false}));
    EXPECT_EQ(copies[1], (TobbinOutstandingExecution{"1", root + "/running/1.task", QString("w1"), true}));
    EXPECT_EQ(copies[2], (TobbinOutstandingExecution{"1", session + "/running/1.task", std::nullopt, true}));
    runTask(service.discardOutstandingExecution(copies[0]));
    runTask(service.discardOutstandingExecution(copies[0]));  // already gone: nothing to do
    EXPECT_FALSE(exists(copies[0].path));
}

// A worker sees the control files of its own mailbox, so a request has to be written to each
// mailbox that holds the task. Only when none does is it left in the root.
TEST_F(TobbinWorkerServiceMailbox, ControlFilesGoWhereTheTaskIs) {
    const QString session = sessionMailbox("s1");
    task(session, "running", "1");
    runTask(service.requestInterrupt(ws, " 1 "));
    EXPECT_TRUE(exists(session + "/control/1.interrupt"));
    EXPECT_FALSE(exists(root + "/control/1.interrupt"));
    // The file holds the time of the request, and the task id is in its name.
    EXPECT_EQ(read(session + "/control/1.interrupt"), "2025-03-07T09:00:00.000Z");

    runTask(service.requestInterrupt(ws, "2"));  // found nowhere: the root
    EXPECT_TRUE(exists(root + "/control/2.interrupt"));

    task(root, "inbox", "1");  // in two mailboxes: both get the note
    runTask(service.steerTask(ws, "1", "  first  "));
    runTask(service.steerTask(ws, "1", "second"));
    // A blank note must not clear the one before it: both files still say "second" below.
    runTask(service.steerTask(ws, "1", "   "));  // blank: nothing
    EXPECT_EQ(read(root + "/control/1.steer"), "second");
    EXPECT_EQ(read(session + "/control/1.steer"), "second");
    // There is no 1.interrupt here, since task 1 lay only in the session's mailbox when the
    // interrupt was requested.
    EXPECT_EQ(entries(root + "/control"), (QStringList{"1.steer", "2.interrupt"}));

    // These two must not be read as requests: the first has no id before the suffix, the second is
    // an unfinished write.
    write(root + "/control/.interrupt", "");
    write(root + "/control/3.interrupt.tmp", "");
    // Task 1 is found in the session's mailbox and task 2 in the root, so the answer joins the
    // requests of all mailboxes.
    EXPECT_EQ(runTask(service.readInterruptRequestedTaskIds(ws)), (QSet<QString>{"1", "2"}));

    // Removes both kinds of control file for task 1 from both mailboxes and leaves those of other
    // tasks alone.
    runTask(service.clearTaskControls(ws, "1"));
    EXPECT_FALSE(exists(session + "/control/1.interrupt"));
    EXPECT_FALSE(exists(session + "/control/1.steer"));
    EXPECT_FALSE(exists(root + "/control/1.steer"));
    EXPECT_TRUE(exists(root + "/control/2.interrupt"));
}

// The path is checked before the action is called, so no action ever has to deal with a blank
// workspace.
TEST_F(TobbinWorkerServiceMailbox, WorkspaceAccessRefusesABlankPathBeforeTheAction) {
    TobbinWorker worker;
    worker.workspacePath = "   ";
    bool ran = false;
    const TobbinWorkspaceAccess blank(worker.workspacePath);
    try {
        runTask(blank.run([&](QString) -> QCoro::Task<int> {
            // Shows whether the action was started at all; the thrown error alone would not rule
            // that out.
            ran = true;
            co_return 1;
        }));
        FAIL() << "no error";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), "请先在设置中选择工作区。");
    }
    EXPECT_FALSE(ran);
    EXPECT_THROW(runTask(service.requestInterruptForWorker(worker, "1")), StateError);
    EXPECT_THROW(runTask(service.steerTaskForWorker(TobbinWorker{}, "1", "note")), StateError);

    // A usable path reaches the action without the blanks around it.
    const TobbinWorkspaceAccess access(" " + ws + " ");
    EXPECT_EQ(runTask(access.run([](QString path) -> QCoro::Task<QString> { co_return path; })), ws);

    auto picker = std::make_shared<FakeFolderPicker>();
    TobbinWorkspaceAccess picking(std::nullopt, picker);
    // The picker has no answer yet, so a cancelled dialog passes through as no workspace and not
    // as an error.
    EXPECT_EQ(runTask(picking.pickWorkspace()), std::nullopt);
    picker->answer = ws;
    EXPECT_EQ(runTask(picking.pickWorkspace()), ws);
    // Titled in the UI language.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    // The same object gives the new title, so the text is looked up at each call and not kept from
    // construction. The language is shared by the whole process, which is why it is set back
    // afterwards.
    runTask(picking.pickWorkspace());
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(picker->titles, (QStringList{"选择工作区", "选择工作区", "Choose Workspace"}));
}

// A cloned repository can bring FIFOs and links into the mailbox. The 3-second poll reads past them:
// nothing blocks, nothing endless is read, and only the regular files count.
TEST_F(TobbinWorkerServiceMailbox, ThePollReadsPastFifosAndLinks) {
    using namespace special_files;
    const QString session = sessionMailbox("s1");
    // One FIFO for each kind of file the service reads. Opening a FIFO for reading waits until
    // something opens it for writing, so a single careless open would stop the poll.
    const QStringList fifos = {root + "/inbox/f.task", session + "/running/f.task", root + "/results/f.result",
                               root + "/worker.w1.heartbeat", root + "/control/f.interrupt", root + "/logs/4.log"};
    for (const QString &fifo : fifos) makeFifo(fifo);
    // Reading /dev/zero never reaches an end, so following this link would go on without limit.
    makeLink("/dev/zero", root + "/inbox/z.task");
    makeLink("/dev/zero", session + "/results/z.result");
    write(dir.path() + "/elsewhere.result",
          TobbinMailboxProtocol::encodeMap({{"task_id", "9"}, {"status", "completed"}}).toUtf8());
    // The target holds a perfectly good result. It is left out below because it is reached through
    // a link, whatever its content.
    makeLink(dir.path() + "/elsewhere.result", root + "/results/9.result");
    task(root, "inbox", "1", "w1");
    task(root, "running", "2", "w1");
    write(root + "/results/3.result",
          TobbinMailboxProtocol::encodeMap({{"task_id", "3"}, {"status", "completed"}}).toUtf8());
    // A result whose log is a FIFO: the report of the result file stands.
    write(root + "/results/4.result",
          TobbinMailboxProtocol::encodeMap({{"task_id", "4"}, {"report", "from the file"}, {"log_path", "logs/4.log"}})
              .toUtf8());
    beat(std::nullopt, 5);

    // The FIFOs are handed over with the call so that the helper knows the files on which a read
    // could be waiting.
    const auto snapshot = runWithoutHanging(service.readMailboxSnapshot(ws, QString("w1")), fifos);
    EXPECT_EQ(snapshot.inboxTaskIds, QStringList{"1"});
    EXPECT_EQ(snapshot.runningTaskIds, QStringList{"2"});
    // The worker's own heartbeat name is taken by a FIFO: the shared one answers.
    EXPECT_TRUE(snapshot.heartbeatAt);
    // Only the regular files 1 and 2 are listed, and the FIFOs and the link with task names are
    // not.
    EXPECT_EQ(runWithoutHanging(service.readOutstandingExecutions(ws), fifos).size(), 2);
    EXPECT_EQ(runWithoutHanging(service.readRunningTaskIdsHeldByLiveWorkers(ws), fifos), QSet<QString>{"2"});
    EXPECT_TRUE(runWithoutHanging(service.readInterruptRequestedTaskIds(ws), fifos).isEmpty());
    // Task 9 is missing although its result is complete and would belong to this caller, since its
    // file is a link.
    EXPECT_EQ(runWithoutHanging(service.readPendingResultTaskIds(ws, TobbinAgentProvider::codex, std::nullopt), fifos),
              (QSet<QString>{"3", "4"}));
    const auto consumed =
        runWithoutHanging(service.consumeResults(ws, TobbinAgentProvider::codex, std::nullopt), fifos);
    // Results 3 and 4 both arrive: a log that cannot be read costs a result nothing but the text
    // the log would have supplied.
    ASSERT_EQ(consumed.size(), 2);
    EXPECT_EQ(consumed[0].result.taskId, "3");
    EXPECT_EQ(consumed[1].result.report, "from the file");
}
