/*
 * Answers the reader's questions about agent output from simple prefixed lines, so tests can write
 * an agent's output by hand. Most answers come from field(), which looks up one prefix; the object
 * keeps no state, and each call scans the text again.
 */
#pragma once

#include "platform/desktop_execution/tobbin_agent_output.h"

#include <QtCore/QRegularExpression>

// A stand-in for the agents' event-stream rules with a tiny line language of its own:
// "AGENT:codex" / "AGENT:cursorAgent", "ANSWER:<final answer>", "SAY:<transcript line>",
// "SESSION:<id>", "SUCCESS" (a successful result event), "TITLE:<headline>", "NOTE:<subline>".
class FakeAgentOutput final : public TobbinAgentOutputReader {
public:
    // The first matching line wins. A prefix with nothing after it gives an empty string, while
    // nullopt means that no line has it.
    static std::optional<QString> field(const QString &text, const QString &prefix) {
        for (const QString &line : text.split('\n')) {
            if (line.trimmed().startsWith(prefix)) return line.trimmed().mid(prefix.size());
        }
        return std::nullopt;
    }
    std::optional<TobbinAgentProvider> inferAgentProvider(const QString &text) const override {
        return parseTobbinAgentProvider(field(text, "AGENT:"));
    }
    // A SUCCESS line overrides the given status: "failed" becomes "completed".
    QString resolveReportedStatus(const QString &status, const QString &text) const override {
        return field(text, "SUCCESS") ? QStringLiteral("completed") : status.trimmed();
    }
    std::optional<QString> extractSessionId(const QString &text) const override { return field(text, "SESSION:"); }
    std::optional<QString> extractedAgentResult(const QString &text) const override { return field(text, "ANSWER:"); }
    QString readableTranscript(const QString &text) const override {
        QStringList said;
        bool structured = false;
        for (const QString &line : text.split('\n')) {
            const QString t = line.trimmed();
            if (t.startsWith("SAY:")) said.append(t.mid(4));
            // One line with a colon is enough to make the text structured. "SESSION:7" alone
            // therefore gives an empty transcript, whereas "hello" comes back as it is.
            if (t.contains(':') || t == "SUCCESS") structured = true;
        }
        return structured ? said.join('\n') : text.trimmed();
    }
    QString fullText(const QString &text) const override {
        // Order of preference: a non-blank answer, then the transcript, then the raw text, so
        // structured output without SAY lines still shows something.
        if (const auto answer = extractedAgentResult(text); answer && !answer->trimmed().isEmpty()) return *answer;
        const QString transcript = readableTranscript(text);
        return transcript.trimmed().isEmpty() ? text : transcript;
    }
    Headline extractPromptHeadline(const QString &text, const QString &) const override {
        return {field(text, "TITLE:"), field(text, "NOTE:")};
    }
};
