#pragma once

#include "domain/tobbin/tobbin_worker.h"

#include <QtCore/QString>
#include <optional>

class AppLocalizations;

// The first paragraph of a run's prompt and the rest of it on one line.
struct TobbinPromptHeadline {
    std::optional<QString> headline;
    std::optional<QString> subline;

    bool isEmpty() const { return !headline && !subline; }
    friend bool operator==(const TobbinPromptHeadline &, const TobbinPromptHeadline &) = default;
};

// What a consumed result keeps of its run once the run's raw output has been read.
struct TobbinRunOutcome {
    QString report;
    QString summary;
    QString status;
    std::optional<QString> sessionId;
    std::optional<QString> unknownSessionId;  // a session the agent said it has no record of

    friend bool operator==(const TobbinRunOutcome &, const TobbinRunOutcome &) = default;
};

// Reads the raw output of one agent run: the text of its log, which holds the worker script's
// prompt line, the agent's JSON event lines (the Codex agent's events or Cursor Agent's
// stream-JSON, older and newer shapes) and any plain text the agent or the script printed.
// Pure functions over text: nothing here reads files or throws on malformed input; lines that do
// not decode and events or fields it does not know are skipped.
class TobbinExecutionSummary {
public:
    // The summary stored when a run ended without anything to show.
    static inline const QString kNoDisplayableResult = QStringLiteral("任务已结束，但未返回可显示的结果。");
    // What earlier worker scripts stored for any failed run.
    static inline const QString kSeeTheLog = QStringLiteral("执行失败，查看日志定位原因");

    // Which agent wrote the output: the event shapes first, then the agent the prompt line
    // declared, then the worker script's "not ready" message.
    static std::optional<TobbinAgentProvider> inferAgentProvider(const QString &text);
    // The status to record: the trimmed status, or "completed" when the last result event says
    // the run succeeded (or only wrapped up a background shell after real output).
    static QString resolveReportedStatus(const QString &status, const QString &text);
    // The agent's session id ("session_id", else "thread_id"), searched from the end.
    static std::optional<QString> extractSessionId(const QString &text);
    // The agent's final answer. Never the prompt: the prompt line and the agent's echo of it are
    // not candidates. A blank text means the agent answered with nothing.
    static std::optional<QString> extractedAgentResult(const QString &text);
    // The failure the agent reported: the message of a failed turn or of an error event that no
    // finished turn followed (a message holding JSON is read for its inner message), or, when
    // the run never reached its final event, the plain text the agent or the script printed.
    static std::optional<QString> agentFailure(const QString &text);
    // The conversation as readable blocks separated by blank lines, each shown once. A log with
    // events but no readable block shows its final answer, else the failure its events state,
    // else its plain text; a log without events shows itself, trimmed.
    static QString readableTranscript(const QString &text);
    // What to show for a run: the reported failure first, then the final answer, else the
    // transcript. Never raw event JSON: a log of events with nothing readable gives "".
    static QString fullText(const QString &text);
    // Whether the text holds the agent's events but nothing the agent said in them: no answer, no
    // readable block, no failure the events state (plain text beside them is how it ran and ended).
    static bool agentSaidNothing(const QString &text);
    // A log with events as the log viewer shows it when the agent said nothing: each event a short
    // line in the language of `texts` (the prompt and its echo left out: the round shows its
    // headline; an event it does not know by its type), each plain line as written, the worker's
    // fixed texts among them in that language.
    static QString readableLines(const QString &text, const AppLocalizations &texts);
    // What the log viewer shows of one run: the readable transcript, or readableLines when the agent
    // said nothing or the transcript is blank. Reads the text once.
    static QString logViewerText(const QString &text, const AppLocalizations &texts);
    // The session a resume asked for that the agent has no record of (Codex: "no rollout found for
    // thread id <id>"): continuing it can only fail the same way again.
    static std::optional<QString> unknownSession(const QString &text);
    // Lines trimmed, blank lines dropped, the rest joined by one blank.
    static QString compact(const QString &text);
    static TobbinPromptHeadline extractPromptHeadline(const QString &text, const QString &systemPrompt);

    // A result file's status, summary and session id refined by the run's raw output: the report
    // is fullText; the summary its compacted form (kNoDisplayableResult when that is empty), or
    // the given summary when the output holds nothing readable at all or the run was interrupted;
    // for a failed or interrupted run whose agent said nothing (see agentSaidNothing) the given
    // summary, unless it is kSeeTheLog, is the report as well (compacted as the summary of a failure);
    // the session id the given one, else the output's; the status through resolveReportedStatus.
    // Reads the output once.
    static TobbinRunOutcome summarizeRun(const QString &rawOutput, const QString &status, const QString &summary,
                                         const std::optional<QString> &sessionId);
};
