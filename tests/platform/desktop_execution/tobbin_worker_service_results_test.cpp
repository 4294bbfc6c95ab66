/*
 * Checks how the worker service reads result files from a mailbox, decides which of them belong to
 * the asking worker, completes them from run logs and records them as conversation runs. The tests
 * write files through the fixture, read them with consumeResults and delete them with
 * confirmResultConsumed; consuming alone leaves a file in place, so a loop that expects one result
 * per round has to confirm or overwrite the last one. Paths and ids inside a result count as
 * untrusted input: a log path that leads out of the log folders or a malformed session id is
 * dropped, and the rest of the result still arrives.
 */
#include "mailbox_fixture.h"

#include "core/app_error.h"
#include "domain/tobbin/tobbin_execution_summary.h"
#include "platform/desktop_execution/tobbin_conversation_index.h"

namespace {

using Fields = QList<std::pair<QString, QString>>;

// In BelongingRule this event serves as the report of a result, so that the agent can be
// recognised from the shape of its output when no agent_provider field names it.
const QString kCodexStart = R"({"type":"thread.started","thread_id":"th-1"})";

}  // namespace

// Adds to the shared mailbox fixture what result tests need: writing a result from its fields,
// reading all waiting results and reducing them to their task ids.
class TobbinWorkerServiceResults : public MailboxFixture {
protected:
    // Encodes with the protocol's own encodeMap, so a test states fields and not file syntax.
    // Loops that reuse a name rely on the new file taking the place of the old one.
    void result(const QString &mailboxPath, const QString &name, const Fields &fields) {
        write(mailboxPath + "/results/" + name, TobbinMailboxProtocol::encodeMap(fields).toUtf8());
    }
    // Runs the pass to its end as a Codex worker w1 unless told otherwise. A result without
    // worker_id and provider matches these defaults, which is why many fixtures leave both out.
    QList<TobbinConsumedResult> consume(TobbinAgentProvider provider = TobbinAgentProvider::codex,
                                        std::optional<QString> workerId = QString("w1")) {
        return runTask(service.consumeResults(ws, provider, workerId));
    }
    // Keeps the order of the results, so comparing the ids checks the order of consumption as
    // well.
    static QStringList taskIds(const QList<TobbinConsumedResult> &results) {
        QStringList ids;
        for (const auto &r : results) ids.append(r.result.taskId);
        return ids;
    }
};

TEST_F(TobbinWorkerServiceResults, ConsumesInPathOrderAndDeletesOnlyWhatTheCallerConfirms) {
    // The session's file must come after those of the root mailbox. 20 is written before 10, so
    // the expected order 10, 20, 30 cannot come from the order of writing.
    const QString session = sessionMailbox("s1");
    result(root, "20.result", {{"task_id", "20"}, {"status", "completed"}});
    result(root, "10.result", {{"task_id", "10"}, {"status", "completed"}});
    result(session, "30.result", {{"task_id", "30"}});
    // A name ending in .tmp marks a write still under way: it must neither be consumed nor be
    // deleted by the pass.
    write(root + "/results/40.result.tmp", "partial");

    const auto first = consume();
    EXPECT_EQ(taskIds(first), (QStringList{"10", "20", "30"}));
    EXPECT_EQ(first[0].filePath, root + "/results/10.result");
    EXPECT_EQ(first[2].result.status, "failed");  // no status line
    // Until confirmed, every file stays: a failure while applying a result loses nothing.
    EXPECT_EQ(taskIds(consume()), (QStringList{"10", "20", "30"}));

    // Confirms the first and the third result but not the second, in two different mailboxes:
    // deletion goes by the file of the result handed in, so 20 is still there for the next pass.
    runTask(service.confirmResultConsumed(first[0]));
    runTask(service.confirmResultConsumed(first[2]));
    EXPECT_EQ(taskIds(consume()), QStringList{"20"});
    EXPECT_FALSE(exists(session + "/results/30.result"));
    EXPECT_TRUE(exists(root + "/results/40.result.tmp"));
}

// The worker id decides first: another valid id rejects the result, the caller's own id accepts it
// whatever agent it names. Without a usable id the named agent decides, then the agent recognised
// in the report, and a result that tells nothing is accepted. The three calls in the loop must
// agree on this, or a result could be announced as pending and then not be consumed.
TEST_F(TobbinWorkerServiceResults, BelongingRule) {
    struct Case {
        const char *what;
        // Holds no task_id, since the loop puts it in front; an empty list therefore gives a
        // result with nothing but its id.
        Fields fields;
        TobbinAgentProvider provider;
        std::optional<QString> workerId;
        bool belongs;
    };
    // Blanks around an id are ignored, so " w1 " is w1, while "w 2" has a blank inside, is no
    // valid id and counts as none given. A caller without worker id takes a result that names w2.
    const QList<Case> cases = {
        {"another valid worker", {{"worker_id", "w2"}}, TobbinAgentProvider::codex, QString("w1"), false},
        {"the same worker", {{"worker_id", " w1 "}}, TobbinAgentProvider::codex, QString("w1"), true},
        {"no worker id", {}, TobbinAgentProvider::codex, QString("w1"), true},
        {"a call without worker id", {{"worker_id", "w2"}}, TobbinAgentProvider::codex, std::nullopt, true},
        {"an unusable worker id", {{"worker_id", "w 2"}}, TobbinAgentProvider::codex, QString("w1"), true},
        {"the other agent named",
         {{"agent_provider", "cursor-agent"}},
         TobbinAgentProvider::codex,
         QString("w1"),
         false},
        {"the agent named", {{"agent_provider", "Codex"}}, TobbinAgentProvider::codex, QString("w1"), true},
        // The worker could not run a task for the agent it did not make ready: still its answer.
        {"the other agent, named by this worker",
         {{"worker_id", "w1"}, {"agent_provider", "cursorAgent"}, {"exit_code", "127"}},
         TobbinAgentProvider::codex,
         QString("w1"),
         true},
        {"the other agent in the report",
         {{"report", kCodexStart}},
         TobbinAgentProvider::cursorAgent,
         QString("w1"),
         false},
        {"the named agent beats the report",
         {{"agent_provider", "cursor"}, {"report", kCodexStart}},
         TobbinAgentProvider::cursorAgent,
         QString("w1"),
         true},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const auto &c = cases[i];
        // Goes through the encoded text instead of filling the struct by hand, so that spellings
        // such as "Codex", "cursor-agent" and "cursor" are read as they would be from a file.
        const TobbinMailboxResult decoded =
            TobbinMailboxProtocol::decodeResult(TobbinMailboxProtocol::encodeMap(c.fields));
        EXPECT_EQ(service.mailboxResultBelongsTo(decoded, c.provider, c.workerId), c.belongs) << c.what;

        const QString id = QString::number(i + 1);
        Fields fields = c.fields;
        fields.prepend({"task_id", id});
        result(root, id + ".result", fields);
        EXPECT_EQ(runTask(service.readPendingResultTaskIds(ws, c.provider, c.workerId)).contains(id), c.belongs)
            << c.what;
        EXPECT_EQ(taskIds(consume(c.provider, c.workerId)).contains(id), c.belongs) << c.what;
        // Removes the file directly because a result that does not belong is never returned, so
        // there would be nothing to hand to confirmResultConsumed.
        QFile::remove(root + "/results/" + id + ".result");
    }
}

// The log named by log_path takes precedence over the report and status in the result file. The
// expected values come from summarizeRun applied to the same text, and the last block then checks
// one case against literal values.
TEST_F(TobbinWorkerServiceResults, ResultsCompletedFromTheRunLog) {
    // A log can begin with the prompt that was sent. This line comes before the agent's own output
    // and must not hide the answer that follows it.
    const QByteArray prompt = R"({"type":"prompt","title":"Fix","content":"Fix it","agent_provider":"cursorAgent"})";
    struct Case {
        const char *what;
        QByteArray log;  // null: no log file
        QString raw;     // what the run's output is taken to be
    };
    const QList<Case> cases = {
        {"a Cursor Agent answer",
         prompt + "\n" +
             R"({"type":"system","subtype":"init","session_id":"cs-1"})"
             "\n" +
             R"({"type":"result","subtype":"success","is_error":false,"result":"All done.","session_id":"cs-1"})"
             "\n",
         QString()},
        {"a Codex transcript",
         R"({"type":"thread.started","thread_id":"th-9"})"
         "\n" +
             QByteArray(R"({"type":"item.completed","item":{"type":"agent_message","text":"line one"}})") + "\n" +
             R"({"type":"turn.completed"})",
         QString()},
        {"the log is the raw output when no report", "\n  worker failed before the agent ran  \n\n second line \n",
         QString()},
        {"no log: the report stands in", QByteArray(), QString("report text")},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const auto &c = cases[i];
        const QString id = QString::number(i + 1);
        // Tests for null and not for empty: a null log means that no file is written and log_path
        // points to a missing one, so the result file's report has to serve as the output.
        if (!c.log.isNull()) write(root + "/logs/" + id + ".log", c.log);
        result(root, id + ".result",
               {{"task_id", id},
                {"status", "failed"},
                {"summary", "执行失败"},
                {"report", "report text"},
                {"log_path", c.log.isNull() ? ws + "/.tobbin/logs/missing.log" : "logs/" + id + ".log"},
                {"interrupt_stage", "processTree"},
                {"resume_available", "1"},
                {"exit_code", "1"}});
        const auto consumed = consume(TobbinAgentProvider::cursorAgent);
        ASSERT_EQ(consumed.size(), 1) << c.what;
        const TobbinMailboxResult &r = consumed[0].result;
        // An empty raw stands for the whole log, trimmed at both ends. In the third case that
        // removes the outer line breaks and blanks but keeps the empty line between the two
        // messages.
        const QString raw = c.raw.isEmpty() ? QString::fromUtf8(c.log).trimmed() : c.raw;
        const TobbinRunOutcome expected = TobbinExecutionSummary::summarizeRun(raw, "failed", "执行失败", std::nullopt);
        EXPECT_EQ(r.status, expected.status) << c.what;
        EXPECT_EQ(r.report, expected.report) << c.what;
        EXPECT_EQ(r.summary, expected.summary) << c.what;
        EXPECT_EQ(r.sessionId, expected.sessionId) << c.what;
        // These fields are not derived from the log and must come through unchanged; "1" is read
        // as true for resume_available and as the number 1 for exit_code.
        EXPECT_EQ(r.interruptStage, "processTree");
        EXPECT_TRUE(r.resumeAvailable);
        EXPECT_EQ(r.exitCode, 1);
        // Without this the result would still be waiting in the next round, and the check for
        // exactly one result would fail.
        runTask(service.confirmResultConsumed(consumed[0]));
    }
    // Spot checks of what the rules give, so the wiring is not only compared with itself.
    write(root + "/logs/9.log", cases[0].log);
    // The file says failed, but the log ends in a result event with is_error false, so the
    // consumed result becomes completed and takes its report and session id from that event.
    result(root, "9.result", {{"task_id", "9"}, {"status", "failed"}, {"log_path", "logs/9.log"}});
    const TobbinMailboxResult answered = consume(TobbinAgentProvider::cursorAgent).first().result;
    EXPECT_EQ(answered.status, "completed");
    EXPECT_EQ(answered.report, "All done.");
    EXPECT_EQ(answered.sessionId, "cs-1");
}

// The readers refuse a link anywhere below the mailbox root, but the workspace itself is the user's
// choice: reached through a link of theirs, its mailbox reads as ever, its run logs included.
TEST_F(TobbinWorkerServiceResults, AWorkspaceReachedThroughALinkIsReadAsItself) {
    const QString linked = dir.path() + "/linked";
    ASSERT_TRUE(QFile::link(ws, linked));
    write(root + "/logs/1.log", R"({"type":"result","subtype":"success","is_error":false,"result":"All done."})");
    // The log is named once relative to the mailbox and once absolutely through the link. The
    // second form must be recognised as lying in the same mailbox although its text does not begin
    // with the real workspace path.
    for (const QString &logPath : {QString("logs/1.log"), linked + "/.tobbin/logs/1.log"}) {
        SCOPED_TRACE(logPath.toStdString());
        result(root, "1.result", {{"task_id", "1"}, {"status", "failed"}, {"log_path", logPath}});
        // The files were written under the real path, while the service is given only the linked
        // one.
        const auto consumed = runTask(service.consumeResults(linked, TobbinAgentProvider::cursorAgent, QString("w1")));
        ASSERT_EQ(consumed.size(), 1);
        EXPECT_EQ(consumed[0].result.report, "All done.");
    }
    task(root, "inbox", "2");
    EXPECT_EQ(runTask(service.readMailboxSnapshot(linked)).inboxTaskIds, QStringList{"2"});
}

TEST_F(TobbinWorkerServiceResults, ALogPathOutsideTheMailboxLogsIsIgnored) {
    // Lies outside the mailbox. If its text ever turned up as a report, a result file could make
    // the app show a file of its choosing.
    write(dir.path() + "/secret.log", "stolen secret");
    write(root + "/logs/1.log", "from the root log");
    write(root + "/sessions/YWJj/logs/2.log", "from a session log");
    write(root + "/control/3.steer", "not a log folder");
    // The path logs/link.log looks harmless as text, so this case can be caught only by looking at
    // the file itself.
    ASSERT_TRUE(QFile::link(dir.path() + "/secret.log", root + "/logs/link.log"));
    struct Case {
        QString logPath;
        std::optional<QString> report;  // what the consumed result reports
        bool keepsLogPath;
    };
    // Paths are judged after they are resolved: logs/../logs/1.log stays inside and is kept, while
    // logs/../../../secret.log climbs to the same place as ../../secret.log, two folders above the
    // mailbox root. Backslashes separate folders too, in accepted and refused paths alike. Being
    // inside the mailbox is not enough, as the control file shows.
    const QList<Case> cases = {
        {"logs/1.log", QString("from the root log"), true},
        {"logs\\1.log", QString("from the root log"), true},
        {root + "/logs/1.log", QString("from the root log"), true},
        {ws + "/.tobbin/sessions/YWJj/logs/2.log", QString("from a session log"), true},
        {"logs/../logs/1.log", QString("from the root log"), true},
        {"../../secret.log", QString("fallback"), false},
        {"logs/../../../secret.log", QString("fallback"), false},
        {"..\\..\\secret.log", QString("fallback"), false},
        {dir.path() + "/secret.log", QString("fallback"), false},
        {"logs/link.log", QString("fallback"), false},
        {"control/3.steer", QString("fallback"), false},
        {"%PATH%", QString("fallback"), false},
    };
    for (const auto &c : cases) {
        result(root, "9.result", {{"task_id", "9"}, {"report", "fallback"}, {"log_path", c.logPath}});
        const auto consumed = consume();
        ASSERT_EQ(consumed.size(), 1);
        EXPECT_EQ(consumed[0].result.report, c.report) << c.logPath.toStdString();
        // A refused path is also removed from the result, so later users of it, such as a recorded
        // run, cannot pick it up again.
        EXPECT_EQ(consumed[0].result.logPath.has_value(), c.keepsLogPath) << c.logPath.toStdString();
        runTask(service.confirmResultConsumed(consumed[0]));
    }
}

TEST_F(TobbinWorkerServiceResults, UnusableResultsStayForALaterPass) {
    // Bytes that are not UTF-8 make a result file unusable as a whole, unlike a log, which is
    // still read.
    write(root + "/results/2.result", "\xff\xfe");  // result not UTF-8
    result(root, "3.result", {{"task_id", "../x"}});  // no todo id
    result(root, "4.result", {{"task_id", ""}});
    // The one good file comes last by name, which shows that the three unusable ones before it do
    // not end the pass.
    result(root, "5.result", {{"task_id", "5"}});
    EXPECT_EQ(taskIds(consume()), QStringList{"5"});
    for (const QString name : {"2.result", "3.result", "4.result"}) EXPECT_TRUE(exists(root + "/results/" + name));
}

// An agent's stray bytes in its log do not hold its result back: they read as replacement characters.
TEST_F(TobbinWorkerServiceResults, ALogThatIsNotUtf8ReadsWithReplacementCharacters) {
    // A hex escape takes in every hex digit that follows it, so the blank after \xfe is needed to
    // end it before the word "and".
    write(root + "/logs/1.log", "caf\xff\xfe and the rest");
    result(root, "1.result", {{"task_id", "1"}, {"log_path", "logs/1.log"}});
    const auto consumed = consume();
    ASSERT_EQ(consumed.size(), 1);
    // Each of the two bad bytes becomes one U+FFFD, and the text around them is kept.
    EXPECT_EQ(consumed[0].result.report, QString("caf\uFFFD\uFFFD and the rest"));
}

// Covers how a run is filled from a result, first with the optional fields missing and then with
// all of them given.
TEST_F(TobbinWorkerServiceResults, RecordingARun) {
    TobbinMailboxResult r;
    r.taskId = "77";
    r.status = "completed";
    r.summary = "short";
    r.report = "  the report  ";
    r.logPath = "logs/77.log";
    const TobbinExecutionRun run = runTask(service.recordConversationRun(TobbinAgentProvider::cursorAgent, r, ws));
    // The test clock moves only when told to, so the time read here equals the one the service
    // used a moment before.
    const Instant now = clock->nowUtc();
    // With no conversation or session id the run is filed under "pending-77", and with no finish
    // time it takes the current one. The run id joins the task id and that time in milliseconds.
    EXPECT_EQ(run, (TobbinExecutionRun{"77-" + QString::number(now.millisSinceEpoch()), "pending-77", "completed",
                                       "the report", now, QString("logs/77.log"), QString("cursorAgent")}));

    // A blank report counts as missing, so the summary "short" takes its place.
    r.report = " ";
    r.sessionId = " th ";
    r.conversationId = " c ";
    r.finishedAt = now.addSeconds(-60);
    const TobbinExecutionRun earlier = runTask(service.recordConversationRun(TobbinAgentProvider::codex, r, ws));
    EXPECT_EQ(earlier.summary, "short");
    EXPECT_EQ(earlier.sessionId, "th");
    EXPECT_EQ(earlier.conversationId, "c");
    // The list runs from the older to the newer finish time: the run recorded second finished 60 s
    // before the first and stands in front of it.
    EXPECT_EQ(runTask(TobbinConversationIndex::read(ws, "77")), (QList<TobbinExecutionRun>{earlier, run}));

    // The task id becomes part of a file name in the index, so an id that climbs out of its folder
    // must throw before anything is written.
    r.taskId = "../x";
    EXPECT_THROW(runTask(service.recordConversationRun(TobbinAgentProvider::codex, r, ws)), ArgumentError);
    EXPECT_FALSE(exists(root + "/x.json"));
}

// A session id is checked whether it comes from the result's field or from the agent's output. A
// refused id does not cost the result: it is consumed without one.
TEST_F(TobbinWorkerServiceResults, OnlyValidSessionIdsAreKept) {
    struct Case {
        const char *what;
        QString sessionField;   // the result's "session_id"; empty: none
        QByteArray threadInLog;  // the session the agent's output names; empty: no log
        std::optional<QString> kept;
    };
    const QList<Case> cases = {
        {"plain id, blanks around", "  th-1  ", "", QString("th-1")},
        {"with a colon", "chat:42", "", QString("chat:42")},
        {"climbing out", "../../etc", "", std::nullopt},
        {"a blank inside", "th 1", "", std::nullopt},
        {"too long", QString(129, 'a'), "", std::nullopt},
        {"from the log", "", "th-9", QString("th-9")},
        {"from the log, climbing out", "", "../../etc", std::nullopt},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString id = QString::number(i + 1);
        Fields fields{{"task_id", id}, {"status", "completed"}};
        if (!c.sessionField.isEmpty()) fields.append({"session_id", c.sessionField});
        if (!c.threadInLog.isEmpty()) {
            // The id is spliced into the JSON without escaping, which works because these ids
            // contain neither quotes nor backslashes.
            write(root + "/logs/" + id + ".log", R"({"type":"thread.started","thread_id":")" + c.threadInLog + "\"}");
            fields.append({"log_path", "logs/" + id + ".log"});
        }
        result(root, id + ".result", fields);
        const auto consumed = consume();
        ASSERT_EQ(consumed.size(), 1) << c.what;
        EXPECT_EQ(consumed[0].result.sessionId, c.kept) << c.what;
        const TobbinExecutionRun run = runTask(service.recordConversationRun(TobbinAgentProvider::codex,
                                                                             consumed[0].result, ws));
        // A dropped id is recorded as "pending-" plus the task id, just like one that was never
        // given.
        EXPECT_EQ(run.sessionId, c.kept.value_or("pending-" + id)) << c.what;
        runTask(service.confirmResultConsumed(consumed[0]));
    }
}
