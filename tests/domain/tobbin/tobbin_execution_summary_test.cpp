#include "domain/tobbin/tobbin_execution_summary.h"

#include "l10n/app_localizations.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

namespace {
using S = TobbinExecutionSummary;
using P = TobbinAgentProvider;

const QString kFailedSummary = QStringLiteral("执行失败，查看日志定位原因");

QString agentLog(const char *name) {
    QFile file(QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/domain/tobbin/agent_logs/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing fixture " << name;
    return QString::fromUtf8(file.readAll());
}

QString lines(std::initializer_list<const char *> parts) {
    QStringList out;
    for (const char *p : parts) out << QString::fromUtf8(p);
    return out.join(QLatin1Char('\n'));
}

std::string show(const std::optional<QString> &v) { return v ? "\"" + v->toStdString() + "\"" : "(none)"; }
}  // namespace

// Recorded-style streams of both agents, read end to end the way a consumed result reads them.
TEST(TobbinExecutionSummary, AgentStreams) {
    struct Case {
        const char *file;
        std::optional<P> agent;
        std::optional<QString> session;
        std::optional<QString> answer;
        QString transcript;
        std::optional<QString> failure;
        QString report;   // fullText
        QString status;   // from a reported "failed"
        QString summary;  // from the result file's kFailedSummary
    };
    const QString cursorAnswer =
        QStringLiteral("I'll look at the failing test first.Fixed the off-by-one in parser.cpp;\nall tests pass.");
    const QString gptFailure =
        QStringLiteral("The 'gpt-9' model is not supported when using Codex with a ChatGPT account.");
    const QString signIn = QStringLiteral(
        "Error: Authentication required. Please run 'cursor-agent login' first,\nor set CURSOR_API_KEY.");
    const QString resumeFailure =
        QStringLiteral("Error: thread/resume failed: no rollout found for thread id 0199-missing");
    const QString truncated = QStringLiteral("Renamed the \"old\" helper\nand updated its calls ");
    const QString turnFailure = QStringLiteral("stream disconnected before completion: The model failed this turn.");
    const QList<Case> cases = {
        // The final result joins the two messages without a separator: the conversation shows once.
        {"cursor_success.log", P::cursorAgent, QStringLiteral("c0ffee-1"), cursorAnswer,
         QStringLiteral("I'll look at the failing test first.\n\nFixed the off-by-one in parser.cpp;\nall tests pass."),
         std::nullopt, cursorAnswer, QStringLiteral("completed"),
         QStringLiteral("I'll look at the failing test first.Fixed the off-by-one in parser.cpp; all tests pass.")},
        // Reasoning, commands and file changes stay out; "turn.completed" is no success of its own.
        {"codex_success.log", P::codex, QStringLiteral("0199a213-81c0-7800-8aa1-bbab2a035a53"), std::nullopt,
         QStringLiteral("Updated README.md:\n- added the build steps"), std::nullopt,
         QStringLiteral("Updated README.md:\n- added the build steps"), QStringLiteral("failed"),
         QStringLiteral("Updated README.md: - added the build steps")},
        // A failed turn whose message is JSON text: its inner message leads the report.
        {"codex_failed.log", P::codex, QStringLiteral("t-failed"), std::nullopt,
         QStringLiteral("Starting the refactor."), gptFailure,
         gptFailure + QStringLiteral("\n\nStarting the refactor."), QStringLiteral("failed"),
         gptFailure + QStringLiteral(" Starting the refactor.")},
        // A failure the events state is also what the log viewer shows of the run.
        {"codex_api_error.log", P::codex, QStringLiteral("t-401"), std::nullopt,
         QStringLiteral("unexpected status 401 Unauthorized: Incorrect API key provided."),
         QStringLiteral("unexpected status 401 Unauthorized: Incorrect API key provided."),
         QStringLiteral("unexpected status 401 Unauthorized: Incorrect API key provided."), QStringLiteral("failed"),
         QStringLiteral("unexpected status 401 Unauthorized: Incorrect API key provided.")},
        // ...and the whole account: what the agent printed beside it (here how it read its input)
        // joins neither the report nor the summary.
        {"codex_failed_turn_stdin.log", P::codex, QStringLiteral("01a27f55-c014-79d1-9c76-c99b238eb7c6"),
         std::nullopt, turnFailure, turnFailure, turnFailure, QStringLiteral("failed"), turnFailure},
        // An error event that a finished turn followed was only a warning.
        {"codex_recovered_error.log", P::codex, QStringLiteral("t-ok"), std::nullopt,
         QStringLiteral("Done after a reconnect."), std::nullopt, QStringLiteral("Done after a reconnect."),
         QStringLiteral("failed"), QStringLiteral("Done after a reconnect.")},
        // Prompt line plus plain text: the prompt is never the answer; the failure text is the report.
        {"cursor_not_signed_in.log", P::cursorAgent, std::nullopt, std::nullopt, signIn, signIn, signIn,
         QStringLiteral("failed"),
         QStringLiteral(
             "Error: Authentication required. Please run 'cursor-agent login' first, or set CURSOR_API_KEY.")},
        {"codex_resume_unknown.log", P::codex, std::nullopt, std::nullopt, resumeFailure, resumeFailure, resumeFailure,
         QStringLiteral("failed"), resumeFailure},
        // A resumed session that ended with an empty result: blank report, a human summary.
        {"cursor_resumed_empty.log", P::cursorAgent, QStringLiteral("c0ffee-2"), QString(), QString(), std::nullopt,
         QString(), QStringLiteral("completed"), S::kNoDisplayableResult},
        // Cut inside the final result, on a lone backslash.
        {"cursor_truncated.log", P::cursorAgent, QStringLiteral("c0ffee-3"), truncated, truncated, std::nullopt,
         truncated, QStringLiteral("failed"), QStringLiteral("Renamed the \"old\" helper and updated its calls")},
        // A result that only wraps up a background shell is neither the answer nor a failure.
        {"cursor_background_shell.log", P::cursorAgent, QStringLiteral("c0ffee-4"), std::nullopt,
         QStringLiteral("All done: migrated the config."), std::nullopt,
         QStringLiteral("All done: migrated the config."), QStringLiteral("completed"),
         QStringLiteral("All done: migrated the config.")},
        // Older shapes: Codex's {"id","msg"} envelope and "item_type" items, Cursor without subtype.
        {"codex_legacy.log", P::codex, QStringLiteral("legacy-1"), std::nullopt, QStringLiteral("Added CHANGELOG.md."),
         std::nullopt, QStringLiteral("Added CHANGELOG.md."), QStringLiteral("failed"),
         QStringLiteral("Added CHANGELOG.md.")},
        // An older Codex whose answer is only in "task_complete", with its diagnostic log after it.
        {"codex_legacy_last_message.log", P::codex, QStringLiteral("legacy-2"), std::nullopt,
         QStringLiteral("Added CHANGELOG.md with the 1.2 entries."), std::nullopt,
         QStringLiteral("Added CHANGELOG.md with the 1.2 entries."), QStringLiteral("failed"),
         QStringLiteral("Added CHANGELOG.md with the 1.2 entries.")},
        // Diagnostic lines on the error output (one in colour) beside a stream that ends without
        // "turn.completed": neither a failure nor part of the report.
        {"codex_tracing.log", P::codex, QStringLiteral("t-trace"), std::nullopt,
         QStringLiteral("Bumped the version to 2.1.0."), std::nullopt, QStringLiteral("Bumped the version to 2.1.0."),
         QStringLiteral("failed"), QStringLiteral("Bumped the version to 2.1.0.")},
        {"codex_item_type.log", P::codex, QStringLiteral("t-items"), std::nullopt, QStringLiteral("Older item answer."),
         std::nullopt, QStringLiteral("Older item answer."), QStringLiteral("failed"),
         QStringLiteral("Older item answer.")},
        {"cursor_older.log", P::cursorAgent, QStringLiteral("c-old"), QStringLiteral("Plain string content."),
         QStringLiteral("Plain string content."), std::nullopt, QStringLiteral("Plain string content."),
         QStringLiteral("completed"), QStringLiteral("Plain string content.")},
        // Unknown events, non-text types, arrays, broken lines and stray text are passed over.
        {"unknown_events.log", P::cursorAgent, QStringLiteral("c-unk"), QStringLiteral("Visible."),
         QStringLiteral("Visible."), std::nullopt, QStringLiteral("Visible."), QStringLiteral("completed"),
         QStringLiteral("Visible.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString log = agentLog(c.file);
        EXPECT_EQ(S::inferAgentProvider(log), c.agent);
        EXPECT_EQ(S::extractSessionId(log), c.session);
        EXPECT_EQ(S::extractedAgentResult(log), c.answer) << show(S::extractedAgentResult(log));
        EXPECT_EQ(S::readableTranscript(log), c.transcript);
        EXPECT_EQ(S::agentFailure(log), c.failure) << show(S::agentFailure(log));
        EXPECT_EQ(S::fullText(log), c.report);
        EXPECT_EQ(S::resolveReportedStatus(QStringLiteral(" failed "), log), c.status);

        const TobbinRunOutcome outcome = S::summarizeRun(log, QStringLiteral("failed"), kFailedSummary, std::nullopt);
        EXPECT_EQ(outcome.report, c.report);
        EXPECT_EQ(outcome.summary, c.summary);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.sessionId, c.session);
    }
}

TEST(TobbinExecutionSummary, RunOutcomeKeepsWhatTheOutputCannotTell) {
    // Only commands and no message: nothing to show, so the result file's summary stays, and the
    // report is blank rather than the raw events or the agent's diagnostic log.
    const QString commandsOnly = lines({
        R"({"type":"thread.started","thread_id":"t-cmd"})",
        "2025-09-14T10:00:00.123456Z  INFO codex_core::codex: new session",
        R"({"type":"item.completed","item":{"id":"i","type":"command_execution","command":"make","status":"completed"}})",
        R"({"type":"turn.completed","usage":{"output_tokens":1}})",
        "2025-09-14 10:00:04+02:00 DEBUG codex_exec: shutting down",
    });
    TobbinRunOutcome outcome = S::summarizeRun(commandsOnly, QStringLiteral("completed"), QStringLiteral("执行完成"),
                                               QStringLiteral(" s-given "));
    EXPECT_EQ(outcome, (TobbinRunOutcome{QString(), QStringLiteral("执行完成"), QStringLiteral("completed"),
                                         QStringLiteral(" s-given ")}));

    // A plain-text log: the trimmed text is the report, folded onto one line as the summary.
    outcome = S::summarizeRun(QStringLiteral("\n  line one  \r\n\r\n line two\n"), QStringLiteral("failed"),
                              kFailedSummary, std::nullopt);
    EXPECT_EQ(outcome.report, QStringLiteral("line one  \r\n\r\n line two"));
    EXPECT_EQ(outcome.summary, QStringLiteral("line one line two"));
    EXPECT_EQ(outcome.status, QStringLiteral("failed"));

    // The worker script's own "not ready" message: which agent, and the message as the report.
    const QString notReady = QStringLiteral("Cursor Agent 未就绪，请重启 Worker 并完成安装/登录。");
    EXPECT_EQ(S::inferAgentProvider(notReady), P::cursorAgent);
    EXPECT_EQ(S::inferAgentProvider(QStringLiteral("Codex 未就绪，请重启 Worker 并完成安装/登录。")), P::codex);
    EXPECT_EQ(S::summarizeRun(notReady, QStringLiteral("failed"), kFailedSummary, std::nullopt).report, notReady);

    // An interrupt keeps the worker's words as the summary, whatever the agent printed so far.
    const QString interruptText = QStringLiteral("已中断本次执行（processTree），可继续执行或重新排队。");
    for (const char *file : {"codex_interrupted_stdin.log", "codex_success.log"}) {
        outcome = S::summarizeRun(agentLog(file), QStringLiteral("interrupted"), interruptText, std::nullopt);
        EXPECT_EQ(outcome.summary, interruptText) << file;
        EXPECT_EQ(outcome.status, QStringLiteral("interrupted")) << file;
    }
    EXPECT_EQ(outcome.report, QStringLiteral("Updated README.md:\n- added the build steps"));
}

TEST(TobbinExecutionSummary, AResumeOfASessionTheAgentDoesNotHaveNamesIt) {
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {agentLog("codex_resume_unknown.log"), QStringLiteral("0199-missing")},
        {QStringLiteral("Error: thread/resume: thread/resume failed: no rollout found for thread id "
                        "01a27f52-0000-7000-8000-00000000dead (code -32600)\n\nStack backtrace:\n   0: <unknown>"),
         QStringLiteral("01a27f52-0000-7000-8000-00000000dead")},
        {agentLog("codex_success.log"), std::nullopt},
        {QStringLiteral("no rollout found for thread id "), std::nullopt},
    };
    for (const auto &[log, id] : cases) {
        EXPECT_EQ(S::unknownSession(log), id) << log.toStdString();
        EXPECT_EQ(S::summarizeRun(log, QStringLiteral("failed"), kFailedSummary, std::nullopt).unknownSessionId, id);
    }
}

TEST(TobbinExecutionSummary, BlankInput) {
    for (const QString &blank : {QString(), QStringLiteral(" \n\t ")}) {
        EXPECT_EQ(S::inferAgentProvider(blank), std::nullopt);
        EXPECT_EQ(S::extractSessionId(blank), std::nullopt);
        EXPECT_EQ(S::extractedAgentResult(blank), std::nullopt);
        EXPECT_EQ(S::readableTranscript(blank), QString());
        EXPECT_EQ(S::fullText(blank), blank);
        EXPECT_TRUE(S::extractPromptHeadline(blank, QStringLiteral("S")).isEmpty());
        EXPECT_EQ(S::resolveReportedStatus(QStringLiteral(" failed "), blank), QStringLiteral("failed"));
    }
}

TEST(TobbinExecutionSummary, AgentInference) {
    struct Case {
        QString log;
        std::optional<P> expected;
    };
    const QList<Case> cases = {
        // The shape of the events outranks the agent the prompt line declared.
        {lines({R"({"type":"prompt","agent_provider":"codex"})", R"({"type":"result","session_id":"c1"})"}),
         P::cursorAgent},
        {lines({R"({"type":"prompt","agentProvider":"cursor"})", R"({"type":"system"})"}), P::cursorAgent},
        // Codex shapes decide at once; a later Cursor-looking line changes nothing.
        {lines({R"({"type":"item.started"})", R"({"type":"result","session_id":"c1"})"}), P::codex},
        // The last signalling line wins.
        {lines({R"({"type":"x","thread_id":"t"})", R"({"type":"result","session_id":"c1"})"}), P::cursorAgent},
        {lines({R"({"type":"result","session_id":"c1"})", R"({"type":"x","thread_id":"t"})"}), P::codex},
        // Types compare exactly as written here.
        {QStringLiteral(R"({"type":" Result ","session_id":"c1"})"), std::nullopt},
        {QStringLiteral("plain words"), std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(S::inferAgentProvider(c.log), c.expected) << c.log.toStdString();
}

TEST(TobbinExecutionSummary, SessionIdSearch) {
    // A "session_id" that is not text hides that line's "thread_id"; the search goes on upwards.
    EXPECT_EQ(S::extractSessionId(
                  lines({R"({"session_id":" early "})", R"({"session_id":7,"thread_id":"hidden"})", "tail text"})),
              QStringLiteral("early"));
    EXPECT_EQ(S::extractSessionId(QStringLiteral(R"({"thread_id":"t1"})")), QStringLiteral("t1"));
    // Without a line of its own, the last object of the text still counts.
    EXPECT_EQ(S::extractSessionId(QStringLiteral(R"(done: {"session_id":"inline"})")), QStringLiteral("inline"));
}

TEST(TobbinExecutionSummary, TranscriptDeduplication) {
    auto assistant = [](const char *text) {
        QString escaped = QString::fromUtf8(text).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return QStringLiteral(R"({"type":"assistant","message":{"content":[{"type":"text","text":"%1"}]}})")
            .arg(escaped);
    };
    struct Case {
        QStringList blocks;
        QString expected;
    };
    const QList<Case> cases = {
        {{assistant("Same."), assistant("Same.")}, QStringLiteral("Same.")},
        // The fuller, two-line form takes the first one's place.
        {{assistant("alpha beta"), assistant("Next."), assistant("alpha\nbeta")},
         QStringLiteral("alpha\nbeta\n\nNext.")},
        // A final message repeating the conversation so far is dropped, with or without separators.
        {{assistant("X"), assistant("Y"), assistant("X\nY")}, QStringLiteral("X\n\nY")},
        {{assistant("One."), assistant("Two."), assistant("One.Two.")}, QStringLiteral("One.\n\nTwo.")},
        // A single earlier message is not a conversation to repeat: different spacing stays.
        {{assistant("ab"), assistant("a b")}, QStringLiteral("ab\n\na b")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S::readableTranscript(c.blocks.join(QLatin1Char('\n'))), c.expected)
            << c.blocks.join(QLatin1Char('|')).toStdString();
}

TEST(TobbinExecutionSummary, PromptHeadline) {
    const QString system = QStringLiteral("You are careful.");
    auto prompt = [](const QString &content, const QString &title = QStringLiteral("Title line\nsecond")) {
        QString c = content;
        c.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return QStringLiteral(R"({"type":"prompt","title":"%1","content":"%2"})")
            .arg(QString(title).replace(QLatin1Char('\n'), QStringLiteral("\\n")), c);
    };
    struct Case {
        QString log;
        TobbinPromptHeadline expected;
    };
    const QList<Case> cases = {
        {prompt(QStringLiteral("You are careful.\n\nFix it\n\nThe note\n  spans   lines")),
         {QStringLiteral("Fix it"), QStringLiteral("The note spans lines")}},
        {prompt(QStringLiteral("Other   start\nstill first\n\nrest")),
         {QStringLiteral("Other start still first"), QStringLiteral("rest")}},
        {prompt(QStringLiteral("Only a title")), {QStringLiteral("Only a title"), std::nullopt}},
        // Nothing after the system prompt: the title's first line.
        {prompt(QStringLiteral("You are careful.")), {QStringLiteral("Title line"), std::nullopt}},
        // The agent's echo of the prompt comes before the prompt line's own content.
        {lines({prompt(QStringLiteral("From prompt")).toUtf8().constData(),
                R"({"type":"user","message":{"content":[{"type":"text","text":"From user"}]}})"}),
         {QStringLiteral("From user"), std::nullopt}},
    };
    for (const Case &c : cases) EXPECT_EQ(S::extractPromptHeadline(c.log, system), c.expected) << c.log.toStdString();
}

TEST(TobbinExecutionSummary, TruncatedResultBeforeOtherOutput) {
    // The cut line is followed by the agent's error output: the salvage stops at the line break.
    const QString log = lines({R"({"type":"result","subtype":"success","result":"Half a \u00e9 sent)", "Killed"});
    EXPECT_EQ(S::extractedAgentResult(log), QStringLiteral("Half a é sent"));
}

TEST(TobbinExecutionSummary, StoredReportsShowAsTheyAre) {
    // A report already stored as text may quote JSON; without events it is not read as a log.
    const QString report = QStringLiteral("Set the option:\n{\"retries\": 3}\n");
    EXPECT_EQ(S::fullText(report), report.trimmed());
    EXPECT_EQ(S::compact(QStringLiteral("  a  b \n\n\t\n c\r\nd ")), QStringLiteral("a  b c d"));
}

// Killed before its first answer, Codex leaves only its start events, how it read its input and the
// worker's line on how it ended: the worker's account is the summary and the report, and the log
// viewer reads the events line by line.
TEST(TobbinExecutionSummary, ARunWhoseAgentSaidNothingIsTheWorkersAccount) {
    const QString killed = lines({
        R"({"type":"prompt","title":"Release","content":"Release","agent_provider":"codex"})",
        R"({"type":"thread.started","thread_id":"t-9"})",
        R"({"type":"item.completed","item":{"id":"item_0","type":"error","message":"Model metadata not found."}})",
        R"({"type":"turn.started"})",
        R"({"type":"item.started","item":{"type":"command_execution","command":"sleep 300","status":"in_progress"}})",
        "Reading additional input from stdin...",
        "执行器被信号 SIGKILL 结束（退出码 137）。",
    });
    const QString account =
        QStringLiteral("执行器被信号 SIGKILL 结束（退出码 137）。最后的错误输出：\nwarning: slow\nkilled");
    const QString stopped = QStringLiteral("Worker 在执行期间停止（Ctrl-C），已结束执行器及其启动的命令。");
    const QString interruptText = QStringLiteral("已中断本次执行（processTree），可继续执行或重新排队。");
    struct Case {
        const char *name;
        QString log;
        QString status;
        QString given;
        QString summary;
        QString report;
    };
    const QList<Case> cases = {
        {"failed", killed, "failed", account,
         QStringLiteral("执行器被信号 SIGKILL 结束（退出码 137）。最后的错误输出： warning: slow killed"), account},
        {"a stop", killed, "failed", stopped, stopped, stopped},
        {"interrupted", killed, "interrupted", interruptText, interruptText, interruptText},
        // Plain text beside no events at all is the run's whole account, as before.
        {"plain log", QStringLiteral("Error: no rollout found"), "failed", account,
         QStringLiteral("Error: no rollout found"), QStringLiteral("Error: no rollout found")},
        // An earlier worker's "see the log" gives way to what the log says.
        {"earlier worker", killed, "failed", kFailedSummary,
         QStringLiteral("Reading additional input from stdin... 执行器被信号 SIGKILL 结束（退出码 137）。"),
         QStringLiteral("Reading additional input from stdin...\n执行器被信号 SIGKILL 结束（退出码 137）。")},
        // An agent that stated its failure keeps its own words.
        {"failed turn", agentLog("codex_failed_turn_stdin.log"), "failed", account,
         QStringLiteral("stream disconnected before completion: The model failed this turn."),
         QStringLiteral("stream disconnected before completion: The model failed this turn.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TobbinRunOutcome outcome = S::summarizeRun(c.log, c.status, c.given, std::nullopt);
        EXPECT_EQ(outcome.summary, c.summary);
        EXPECT_EQ(outcome.report, c.report);
    }

    EXPECT_TRUE(S::agentSaidNothing(killed));
    for (const char *file : {"codex_success.log", "codex_failed.log", "cursor_success.log", "cursor_resumed_empty.log"})
        EXPECT_FALSE(S::agentSaidNothing(agentLog(file))) << file;
    EXPECT_FALSE(S::agentSaidNothing(QStringLiteral("plain words")));
    EXPECT_FALSE(S::agentSaidNothing(QString()));

    EXPECT_EQ(S::logViewerText(killed, AppLocalizations::english()),
              QStringLiteral("Session started: t-9\nWarning: Model metadata not found.\nTurn started\n"
                             "Running: sleep 300\nReading additional input from stdin...\n"
                             "The agent was ended by signal SIGKILL (exit code 137)."));
    EXPECT_EQ(S::logViewerText(killed, AppLocalizations::chinese()),
              QStringLiteral("会话开始：t-9\n警告：Model metadata not found.\n本轮开始\n执行命令：sleep 300\n"
                             "Reading additional input from stdin...\n执行器被信号 SIGKILL 结束（退出码 137）。"));
    // An agent that answered shows its answer, as before.
    EXPECT_EQ(S::logViewerText(agentLog("codex_success.log"), AppLocalizations::english()),
              S::readableTranscript(agentLog("codex_success.log")));
}

TEST(TobbinExecutionSummary, EachEventReadsAsOneLine) {
    struct Case {
        const char *event;
        const char *english;  // "" leaves the event out
    };
    const QList<Case> cases = {
        {R"({"type":"prompt","title":"t","content":"c"})", ""},
        {R"({"type":"user","message":{"content":[{"type":"text","text":"echo"}]}})", ""},
        {R"({"type":"system","subtype":"init","session_id":"c-1"})", "Session started: c-1"},
        {R"({"type":"turn.completed","usage":{"input_tokens":3}})", "Turn completed"},
        {R"({"type":"turn.failed","error":{"message":"{\"error\":{\"message\":\"quota\"}}"}})", "Turn failed: quota"},
        {R"({"type":"error","message":"Reconnecting..."})", "Error: Reconnecting..."},
        {R"({"type":"item.completed","item":{"type":"command_execution","command":"ls","exit_code":2}})",
         "Command finished (exit code 2): ls"},
        {R"({"type":"item.completed","item":{"type":"file_change","changes":[{"path":"a.txt"},{"path":"b.txt"}]}})",
         "Changed files: a.txt, b.txt"},
        {R"({"type":"item.completed","item":{"type":"reasoning","text":"Thinking it over"}})", "Thinking it over"},
        {R"({"type":"item.completed","item":{"type":"web_search"}})", "web_search"},
        {R"({"type":"item.started","item":{"type":"web_search"}})", ""},
        {R"({"type":"tool_call","subtype":"started","tool_call":{"shellToolCall":{"args":{"command":"make"}}}})",
         "Running: make"},
        {R"({"type":"tool_call","subtype":"started","tool_call":{"readToolCall":{"args":{}}}})",
         "Tool call: readToolCall"},
        {R"({"type":"tool_call","subtype":"completed","tool_call":{"readToolCall":{}}})", ""},
        {R"({"type":"assistant","message":{"content":[{"type":"text","text":"Hello"}]}})", "Hello"},
        {R"({"type":"result","subtype":"success","result":""})", "Turn completed"},
        {R"({"type":"something.new"})", "something.new"},
        {R"({"broken)", R"({"broken)"},
        {"任务已结束，但未返回可显示的结果。", "The task ended without a result to show."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S::readableLines(QString::fromUtf8(c.event), AppLocalizations::english()),
                  QString::fromUtf8(c.english))
            << c.event;
}
