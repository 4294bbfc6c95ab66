#pragma once

#include "domain/tobbin/tobbin_worker.h"

#include <QtCore/QString>
#include <optional>

// What the worker service needs to know about an agent run's raw output (its log): which agent
// wrote it, the final answer, a readable transcript, the session id and the prompt's headline.
// The execution summary rules implement it; the plain-text reader below knows only plain text.
// The worker service calls it from pool threads: implementations hold no mutable state.
class TobbinAgentOutputReader {
public:
    struct Headline {
        std::optional<QString> headline;
        std::optional<QString> subline;
    };

    virtual ~TobbinAgentOutputReader() = default;
    virtual std::optional<TobbinAgentProvider> inferAgentProvider(const QString &text) const = 0;
    // The status to record: the trimmed status, or "completed" when the output's result event says so.
    virtual QString resolveReportedStatus(const QString &status, const QString &text) const = 0;
    virtual std::optional<QString> extractSessionId(const QString &text) const = 0;
    virtual std::optional<QString> extractedAgentResult(const QString &text) const = 0;
    virtual QString readableTranscript(const QString &text) const = 0;
    // The final answer, else the transcript, else the text.
    virtual QString fullText(const QString &text) const = 0;
    virtual Headline extractPromptHeadline(const QString &text, const QString &systemPrompt) const = 0;
};

// Output read as plain text: no agent, no session, no final answer; the transcript is the
// trimmed text.
class TobbinPlainTextOutputReader final : public TobbinAgentOutputReader {
public:
    std::optional<TobbinAgentProvider> inferAgentProvider(const QString &) const override { return std::nullopt; }
    QString resolveReportedStatus(const QString &status, const QString &) const override { return status.trimmed(); }
    std::optional<QString> extractSessionId(const QString &) const override { return std::nullopt; }
    std::optional<QString> extractedAgentResult(const QString &) const override { return std::nullopt; }
    QString readableTranscript(const QString &text) const override { return text.trimmed(); }
    QString fullText(const QString &text) const override {
        const QString transcript = text.trimmed();
        return transcript.isEmpty() ? text : transcript;
    }
    Headline extractPromptHeadline(const QString &, const QString &) const override { return {}; }
};
