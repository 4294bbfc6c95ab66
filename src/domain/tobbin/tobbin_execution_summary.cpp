/*
 * Turns the raw output of a Codex or Cursor Agent run into a status, a session id, a report and a
 * one-line summary. An AgentLog splits the text into lines, decodes a JSON line into an Event on
 * first use, and caches the answer, the transcript and the stated failure. The functions of
 * TobbinExecutionSummary mostly build such a log and combine these three. The log viewer has a
 * second path, which renders line by line in localised words and serves when the transcript has
 * nothing from the agent.
 */
#include "domain/tobbin/tobbin_execution_summary.h"

#include "core/app_error.h"
#include "core/json/json_reader.h"
#include "l10n/app_localizations.h"
#include "l10n/stored_texts.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <memory>
#include <vector>

namespace {

const QString kBackgroundShell = QStringLiteral("background shell");
// These two texts are the last clue inferAgentProvider tries. They are searched for in the raw log
// as they stand, so they must equal the words written there.
const QString kNotReadyCodex = QStringLiteral("Codex 未就绪");
const QString kNotReadyCursor = QStringLiteral("Cursor Agent 未就绪");
// The order is the precedence: resultFromJson lets the first key that is present and not null
// decide.
constexpr std::string_view kResultKeys[] = {"result", "summary", "final_summary", "final_answer",
                                            "report", "output",  "analysis"};

// ---- text helpers ------------------------------------------------------------------------------

bool isBlank(QStringView text) {
    for (QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}

// Trimmed, every white-space run one blank.
QString normalizedWhitespace(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            // A blank is only noted here and written before the next visible character, so none
            // can end up at the end. With nothing written yet it is not even noted, which trims
            // the start: "  a \n b " gives "a b".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) out.append(QLatin1Char(' '));
        pendingSpace = false;
        out.append(c);
    }
    return out;
}

std::optional<QString> singleLine(QStringView text) {
    QString line = normalizedWhitespace(text);
    if (line.isEmpty()) return std::nullopt;
    return line;
}

// Non-empty trimmed lines; LF, CR and CR LF all end a line.
QList<QStringView> splitTrimmedLines(const QString &text) {
    // The views point into `text`, which must outlive the returned list.
    QList<QStringView> lines;
    const QStringView all(text);
    qsizetype start = 0;
    const qsizetype n = all.size();
    // The loop runs one step past the last character so that a final line without a line break is
    // added too.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && all[i] != QLatin1Char('\n') && all[i] != QLatin1Char('\r')) continue;
        const QStringView line = all.mid(start, i - start).trimmed();
        if (!line.isEmpty()) lines.append(line);
        if (i + 1 < n && all[i] == QLatin1Char('\r') && all[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    return lines;
}

// A line of an agent's own diagnostic log on its error output (timestamp, level, source), as Codex
// writes with RUST_LOG set: it tells how the program ran, never what the agent answered.
bool isDiagnosticLogLine(QStringView line) {
    // A line needs a full date and time at its start and then an upper-case level word followed by
    // white space. Colour escapes may stand before the date and around the level. A sentence that
    // merely begins with a date does not match and stays part of the plain text.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:\x1b\[[0-9;]*m)*\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}:\d{2}(?:[.,]\d+)?(?:Z|[+-]\d{2}:?\d{2})?)"
        R"((?:\x1b\[[0-9;]*m|\s)+(?:TRACE|DEBUG|INFO|WARN|WARNING|ERROR)(?:\x1b\[[0-9;]*m)*\s)"));
    return pattern.match(line).hasMatch();
}

bool containsBackgroundShell(const std::optional<QString> &text) {
    return text && text->contains(kBackgroundShell, Qt::CaseInsensitive);
}

// ---- JSON reading helpers ----------------------------------------------------------------------

std::shared_ptr<JsonDocument> parseObject(QStringView text) {
    // Lines that only look like JSON are normal in a log, so a parse error gives null just as a
    // non-object root does. Other exceptions pass through.
    try {
        auto doc = JsonDocument::parse(text.toUtf8());
        if (doc->root().isObject()) return doc;
    } catch (const FormatError &) {
    }
    return nullptr;
}

// Blank text counts as no text, which lets callers go on to their next candidate. The text itself
// comes back untrimmed.
std::optional<QString> stringValue(const std::optional<JsonValue> &v) {
    if (!v || !v->isString()) return std::nullopt;
    QString s = v->toString();
    if (isBlank(s)) return std::nullopt;
    return s;
}

// Content is either a text or an array of texts and part objects, and the usable parts are joined
// by LF: ["a", {"text":"b"}, {"type":"image"}] gives "a\nb". A bare object as content gives none.
std::optional<QString> stringifyContent(const std::optional<JsonValue> &v) {
    if (!v) return std::nullopt;
    if (v->isString()) return stringValue(v);
    if (!v->isArray()) return std::nullopt;
    QStringList parts;
    for (JsonValue item : v->toArray()) {
        if (item.isString()) {
            if (auto s = stringValue(item)) parts.append(*s);
        } else if (item.isObject()) {
            const JsonObject o = item.toObject();
            // One part adds at most one text. Without the else chain an object carrying both
            // "text" and "content" would appear twice.
            if (auto t = stringValue(o.value("text")))
                parts.append(*t);
            else if (auto c = stringifyContent(o.value("content")))
                parts.append(*c);
            else if (auto ot = stringValue(o.value("output_text")))
                parts.append(*ot);
        }
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QLatin1Char('\n'));
}

// The caller passes in the "content" text it has already extracted, so it is not built twice. An
// object under "message" settles the matter: if it holds no text, the outer "text" is not
// consulted. A "message" that is plain text is passed over.
std::optional<QString> contentFromJson(const JsonObject &o, std::optional<QString> contentField) {
    if (contentField) return contentField;
    const auto message = o.value("message");
    if (message && message->isObject()) {
        const JsonObject m = message->toObject();
        if (auto c = stringifyContent(m.value("content"))) return c;
        return stringValue(m.value("text"));
    }
    return stringValue(o.value("text"));
}

std::optional<QString> resultFromJson(const JsonObject &o, const std::optional<QString> &content) {
    for (std::string_view key : kResultKeys) {
        const auto v = o.value(key);
        // A null counts as absent: {"result":null,"summary":"x"} gives "x", whereas
        // {"result":"","summary":"x"} falls back to the content.
        if (!v || v->isNull()) continue;
        // A present candidate that is blank or not text keeps later keys out.
        if (auto s = stringValue(v)) return s;
        break;
    }
    return content;
}

// "type"/"subtype" trimmed and lower-cased; empty when absent; none when present but not text.
std::optional<QString> normalizedField(const JsonObject &o, std::string_view key) {
    const auto v = o.value(key);
    if (!v || v->isNull()) return QString();
    if (!v->isString()) return std::nullopt;
    return v->toString().trimmed().toLower();
}

// An error message that may itself be JSON text (an API reply): its innermost message.
std::optional<QString> messageFromJsonObject(const JsonObject &o, int depth);

std::optional<QString> messageFromJsonText(QStringView text, int depth) {
    // The depth bounds JSON texts packed inside one another. Each text uses two steps, one here
    // and one in messageFromJsonObject, so texts are opened at depths 0, 2 and 4, and what the
    // third one holds is returned as it is. Objects nested directly use up one step each.
    if (depth > 4 || !text.startsWith(QLatin1Char('{'))) return std::nullopt;
    const auto doc = parseObject(text);
    if (!doc) return std::nullopt;
    return messageFromJsonObject(doc->root().toObject(), depth + 1);
}

std::optional<QString> messageFromJsonObject(const JsonObject &o, int depth) {
    // The order matters, since an API reply often has its real message inside "error" and a vaguer
    // one beside it. An "error" object without any message does not end the search: "message" and
    // "detail" are still tried.
    for (std::string_view key : {std::string_view("error"), std::string_view("message"), std::string_view("detail")}) {
        const auto v = o.value(key);
        if (!v) continue;
        if (v->isObject()) {
            if (auto inner = messageFromJsonObject(v->toObject(), depth + 1)) return inner;
        } else if (auto s = stringValue(v)) {
            const QString t = s->trimmed();
            if (auto inner = messageFromJsonText(t, depth + 1)) return inner;
            return t;
        }
    }
    return std::nullopt;
}

QString readableFailureMessage(const QString &message) {
    const QString t = message.trimmed();
    if (auto inner = messageFromJsonText(t, 0)) return *inner;
    // The JSON may follow some words: `status 400: {"error":{"message":"bad model"}}` becomes
    // "status 400: bad model". If anything other than JSON follows the closing brace, the parse
    // fails and the message stays whole.
    const qsizetype brace = t.indexOf(QLatin1Char('{'));
    if (brace > 0) {
        if (auto inner = messageFromJsonText(QStringView(t).mid(brace), 0)) {
            QString prefix = t.left(brace).trimmed();
            while (prefix.endsWith(QLatin1Char(':')) || prefix.endsWith(QChar(0xFF1A))) prefix.chop(1);
            // The prefix has lost its own colon, ASCII or full-width, so that joining it with ": "
            // does not double it.
            prefix = prefix.trimmed();
            return prefix.isEmpty() ? *inner : prefix + QStringLiteral(": ") + *inner;
        }
    }
    return t;
}

// ---- one decoded event -------------------------------------------------------------------------

// What the summary reads of one JSON object, decoded once.
struct Event {
    QString rawType;       // "type" exactly as written; empty when absent or not text
    bool isEvent = true;   // false when "type" or "subtype" is present but not text
    // A "type" that is present but not text still counts, while a null one does not. This flag is
    // what makes a log one of events instead of plain text.
    bool hasType = false;  // carries a "type" (or is an older Codex envelope)
    QString type;          // trimmed, lower-cased
    QString subtype;       // trimmed, lower-cased; empty when absent
    // Tells an absent subtype from one of the wrong kind, since `subtype` is empty in both cases.
    bool subtypeIsText = true;
    bool isErrorTrue = false;
    std::optional<QString> result;        // the result keys, else the content
    std::optional<QString> contentField;  // "content" alone
    std::optional<QString> content;       // "content", else "message", else "text"
    // Filled for "item.completed" and "item.updated" alone.
    std::optional<QString> itemBlock;     // what an item event adds to the transcript
    std::optional<QString> title;
    std::optional<QString> declaredAgent;
    // True even when the declared value is not text, in which case declaredAgent stays empty.
    bool declaresAgent = false;
    std::optional<QString> sessionId;  // "session_id", else "thread_id"; trimmed, not blank
    // This and the next flag record which key carried an id. sessionId merges the two keys, but
    // inferAgentProvider needs to tell them apart.
    bool hasThreadId = false;
    bool hasSessionIdText = false;
    std::optional<QString> errorMessage;  // of "turn.failed" and "error" events
    // Older Codex versions wrapped every event as {"id": ..., "msg": {"type": ...}}.
    bool legacyCodex = false;
    QString legacyType;
    std::optional<QString> legacyMessage;
};

bool isMessageItemType(const std::optional<QString> &type) {
    // An item without a kind, or with one that is not text, is read as a message. A known other
    // kind, such as a command, is not: its inner text is no answer.
    return !type || type->isEmpty() || *type == QLatin1String("agent_message") || *type == QLatin1String("message") ||
           *type == QLatin1String("assistant_message");
}

void readItem(Event &e, const JsonObject &o) {
    const auto item = o.value("item");
    if (!item || !item->isObject()) {
        // Without a readable message item the event's own content is used, if it has any.
        // readEvent must therefore set `content` before it calls this.
        e.itemBlock = e.content;
        return;
    }
    const JsonObject it = item->toObject();
    // Older versions named the item's kind "item_type".
    std::optional<QString> itemType = normalizedField(it, "type");
    // normalizedField gives the empty text for an absent, a null and a blank "type" alike. The
    // contains check lets only a truly absent one fall back to "item_type".
    if (itemType && itemType->isEmpty() && !it.contains("type")) itemType = normalizedField(it, "item_type");
    if (!isMessageItemType(itemType)) {
        e.itemBlock = e.content;
        return;
    }
    if (auto c = stringifyContent(it.value("content")))
        e.itemBlock = c;
    else
        e.itemBlock = stringValue(it.value("text"));
}

void readLegacyEnvelope(Event &e, const JsonObject &o) {
    const auto msg = o.value("msg");
    if (!msg || !msg->isObject()) return;
    const JsonObject m = msg->toObject();
    const auto type = m.value("type");
    if (!type || !type->isString()) return;
    // Set only once "msg" is known to be an object with a text type, so that some other object
    // with a "msg" key is not taken for an event. `type` stays empty for these events, so isType
    // never matches them and callers must look at legacyType.
    e.legacyCodex = true;
    e.hasType = true;
    e.legacyType = type->toString().trimmed().toLower();
    // Some versions put the answer only in the closing event.
    const bool closing = e.legacyType == QLatin1String("task_complete");
    e.legacyMessage = stringValue(m.value(closing ? "last_agent_message" : "message"));
    if (!e.sessionId) {
        if (auto s = stringValue(m.value("session_id"))) e.sessionId = s->trimmed();
    }
}

Event readEvent(const JsonObject &o) {
    Event e;
    const auto type = o.value("type");
    e.hasType = type && !type->isNull();
    if (type && type->isString()) e.rawType = type->toString();
    const auto normalizedType = normalizedField(o, "type");
    const auto normalizedSubtype = normalizedField(o, "subtype");
    e.isEvent = normalizedType && normalizedSubtype;
    e.type = normalizedType.value_or(QString());
    e.subtype = normalizedSubtype.value_or(QString());
    e.subtypeIsText = normalizedSubtype.has_value();
    const auto isError = o.value("is_error");
    e.isErrorTrue = isError && isError->isBool() && isError->toBool();

    // The next three steps build on each other: "content" alone, then the content with its
    // fallbacks, then the result keys with that content as their fallback.
    e.contentField = stringifyContent(o.value("content"));
    e.content = contentFromJson(o, e.contentField);
    e.result = resultFromJson(o, e.content);
    if (e.type == QLatin1String("item.completed") || e.type == QLatin1String("item.updated")) readItem(e, o);

    if (auto title = stringValue(o.value("title"))) e.title = title;
    // The snake-case key wins whenever it is present, even with a value that is not text.
    if (const auto declared = o.value("agent_provider")) {
        e.declaresAgent = true;
        if (declared->isString()) e.declaredAgent = declared->toString();
    } else if (const auto declaredCamel = o.value("agentProvider")) {
        e.declaresAgent = true;
        if (declaredCamel->isString()) e.declaredAgent = declaredCamel->toString();
    }

    const auto session = o.value("session_id");
    e.hasSessionIdText = stringValue(session).has_value();
    e.hasThreadId = stringValue(o.value("thread_id")).has_value();
    // A "session_id" of another kind hides "thread_id".
    if (session) {
        if (auto s = stringValue(session)) e.sessionId = s->trimmed();
    } else if (auto t = stringValue(o.value("thread_id"))) {
        e.sessionId = t->trimmed();
    }

    if (e.type == QLatin1String("turn.failed")) {
        const auto error = o.value("error");
        // The error may be an object with a "message" or the message text itself.
        if (error && error->isObject())
            e.errorMessage = stringValue(error->toObject().value("message"));
        else
            e.errorMessage = stringValue(error);
    } else if (e.type == QLatin1String("error")) {
        e.errorMessage = stringValue(o.value("message"));
    }

    // The older envelope is looked for only when the object has no type and neither id key, so a
    // current event with an extra "msg" key keeps its meaning.
    if (!e.hasType && !session && !o.contains("thread_id")) readLegacyEnvelope(e, o);
    return e;
}

bool isType(const Event &e, const char *type) { return e.type == QLatin1String(type); }

bool isResultType(const Event &e) { return isType(e, "result") || isType(e, "turn.completed"); }

// These events repeat what the agent was asked. computeAnswer skips them so that the question is
// never shown as the answer, and extractPromptHeadline reads nothing else.
bool isPromptEcho(const Event &e) { return e.isEvent && (isType(e, "prompt") || isType(e, "user")); }

// A closing result that mentions a background shell and is marked as failed, or is not marked at
// all. Subtype "success" without is_error makes it an ordinary result, while is_error makes it a
// wrap-up whatever the subtype. An unfamiliar subtype without is_error is not one.
bool isBackgroundShellWrapUp(const Event &e) {
    if (!containsBackgroundShell(e.result.value_or(QString()))) return false;
    if (e.isErrorTrue) return true;
    if (!e.subtypeIsText) return false;
    if (e.subtype == QLatin1String("success")) return false;
    return e.subtype.isEmpty() || e.subtype == QLatin1String("error") || e.subtype == QLatin1String("failure") ||
           e.subtype == QLatin1String("failed");
}

bool isSuccessfulResult(const Event &e) {
    // The wrap-up check has to come first, because a wrap-up without a subtype would otherwise
    // pass the last line as a success.
    if (isBackgroundShellWrapUp(e) || e.isErrorTrue) return false;
    const QString &s = e.subtype;
    if (s == QLatin1String("error") || s == QLatin1String("failure") || s == QLatin1String("failed")) return false;
    if (s == QLatin1String("success")) return true;
    // Without a subtype only "result" counts as a success. A bare "turn.completed" does not, so
    // resolveStatus leaves the reported status alone for it.
    return isType(e, "result") && s.isEmpty() && e.subtypeIsText;
}

bool isSkippedInTranscript(const Event &e) {
    static const QStringList skipped = {
        QStringLiteral("system"),    QStringLiteral("prompt"),         QStringLiteral("user"),
        QStringLiteral("tool_call"), QStringLiteral("tool_result"),    QStringLiteral("tool_use"),
        QStringLiteral("thinking"),  QStringLiteral("thread.started"), QStringLiteral("turn.started"),
    };
    return skipped.contains(e.type);
}

std::optional<QString> transcriptBlock(const Event &e) {
    // Prompts, tool traffic and thinking are left out because they are not the agent's reply.
    // Types that are in no list pass through to the last line and show their content.
    if (!e.isEvent || isSkippedInTranscript(e)) return std::nullopt;
    if (isResultType(e)) return isBackgroundShellWrapUp(e) ? std::nullopt : e.result;
    if (isType(e, "item.completed") || isType(e, "item.updated")) return e.itemBlock;
    // The older envelope needs its own branch, since its words are inside "msg" and `content` is
    // read from the outer object.
    if (e.legacyCodex) {
        const bool answers =
            e.legacyType == QLatin1String("agent_message") || e.legacyType == QLatin1String("task_complete");
        return answers ? e.legacyMessage : std::nullopt;
    }
    return e.content;
}

// ---- de-duplication of transcript blocks --------------------------------------------------------

QString withoutWhitespace(const QString &normalized) {
    // The input has already been normalised, so the plain blank is the only white space left to
    // remove.
    QString out = normalized;
    out.remove(QLatin1Char(' '));
    return out;
}

// Keeps each block once, in the place it first appeared and in its fullest form, and drops a
// final message that repeats the whole conversation so far: with separators, or (as Cursor
// Agent's result joins its messages) with none.
QStringList dedupeBlocks(const QStringList &blocks) {
    QStringList kept;
    QList<qsizetype> lineFeeds;
    QHash<QString, qsizetype> indexOf;
    QString joined;       // the kept blocks normalised and joined by one blank
    QString joinedTight;  // the same without any white space
    for (const QString &block : blocks) {
        const QString n = normalizedWhitespace(block);
        if (n.isEmpty()) continue;
        const qsizetype feeds = block.count(QLatin1Char('\n'));
        const auto found = indexOf.constFind(n);
        if (found != indexOf.constEnd()) {
            // The same words with more line breaks replace the form kept so far, at its old place.
            // "a b" followed by "a\nb" keeps the latter, whose layout is richer. The joined texts
            // need no update, since both forms normalise alike.
            if (feeds > lineFeeds[*found]) {
                kept[*found] = block;
                lineFeeds[*found] = feeds;
            }
            continue;
        }
        const QString tight = withoutWhitespace(n);
        // After "Step one." and "Done.", a result "Step one.Done." equals the tight text
        // "Stepone.Done." and is dropped. The tight comparison needs at least two kept blocks:
        // with one, "ab" would be dropped after "a b", although no messages were joined there.
        if (!kept.isEmpty() && (n == joined || (kept.size() > 1 && tight == joinedTight))) continue;
        // Must come before the append, while the size is still the index the block will get.
        indexOf.insert(n, kept.size());
        kept.append(block);
        lineFeeds.append(feeds);
        if (!joined.isEmpty()) joined.append(QLatin1Char(' '));
        joined.append(n);
        joinedTight.append(tight);
    }
    return kept;
}

// ---- a log, read once -------------------------------------------------------------------------

class AgentLog {
public:
    // The log keeps a reference to the text and views into it, so the text must outlive the log
    // and must not change meanwhile. A blank text leaves the line list empty.
    explicit AgentLog(const QString &text) : m_text(text), m_blank(::isBlank(text)) {
        if (m_blank) return;
        m_lines = splitTrimmedLines(text);
        m_events.resize(static_cast<size_t>(m_lines.size()));
        m_tried.assign(static_cast<size_t>(m_lines.size()), false);
    }

    bool isBlank() const { return m_blank; }

    // The agent printed events but said nothing in them: no answer, no readable block, no failure
    // they state. What else the log holds is how the agent was run and how it ended.
    bool agentSaidNothing() {
        if (m_blank) return false;
        // Both calls are made for the flags they set. The return statement below reads m_sawEvent,
        // m_transcriptFromEvents and m_failureFromEvents, which mean nothing before that.
        transcript();
        failure();
        return m_sawEvent && !answer() && !m_transcriptFromEvents && !m_failureFromEvents;
    }
    qsizetype lineCount() const { return m_lines.size(); }
    QStringView line(qsizetype i) const { return m_lines[i]; }

    // The line's decoded object, or null when it is not a JSON object.
    const Event *event(qsizetype i) {
        const auto k = static_cast<size_t>(i);
        // Marked before the attempt, so that a line that is no JSON object is not parsed again.
        // The returned pointer is owned by the log and stays valid as long as it does, since each
        // slot is filled at most once.
        if (!m_tried[k]) {
            m_tried[k] = true;
            if (m_lines[i].startsWith(QLatin1Char('{'))) {
                if (const auto doc = parseObject(m_lines[i]))
                    m_events[k] = std::make_unique<Event>(readEvent(doc->root().toObject()));
            }
        }
        return m_events[k].get();
    }

    // The text from the last "{" before the last "}" to that "}", when it is a JSON object. An
    // object ending in a nested object is not found this way.
    const Event *lastJsonObject() {
        if (!m_lastObjectTried) {
            m_lastObjectTried = true;
            // This finds an object that event() misses because it spans several lines or has other
            // text before it on its line.
            const qsizetype close = m_text.lastIndexOf(QLatin1Char('}'));
            const qsizetype open = close < 0 ? -1 : m_text.lastIndexOf(QLatin1Char('{'), close);
            if (open >= 0) {
                if (const auto doc = parseObject(QStringView(m_text).mid(open, close - open + 1)))
                    m_lastObject = std::make_unique<Event>(readEvent(doc->root().toObject()));
            }
        }
        return m_lastObject.get();
    }

    const Event *lastResultEvent() {
        // Searched from the end, so that in a log with several turns the last one decides.
        for (qsizetype i = lineCount() - 1; i >= 0; --i) {
            const Event *e = event(i);
            if (e && e->isEvent && isResultType(*e)) return e;
        }
        const Event *last = lastJsonObject();
        return last && last->isEvent && isResultType(*last) ? last : nullptr;
    }

    const std::optional<QString> &answer() {
        // The flag is needed beside the value, because no answer is a valid outcome that would
        // otherwise be computed on every call.
        if (!m_answerDone) {
            m_answerDone = true;
            m_answer = computeAnswer();
        }
        return m_answer;
    }

    const QString &transcript() {
        if (!m_transcriptDone) {
            m_transcriptDone = true;
            m_transcript = computeTranscript();
        }
        return m_transcript;
    }

    const std::optional<QString> &failure() {
        if (!m_failureDone) {
            m_failureDone = true;
            m_failure = computeFailure();
        }
        return m_failure;
    }

    QString fullText() {
        std::optional<QString> body;
        if (answer() && !::isBlank(*answer()))
            body = *answer();
        else if (!::isBlank(transcript()))
            body = transcript();
        const auto &lead = failure();
        // The failure leads and the body follows after an empty line. The comparison ignores white
        // space and prevents the same words twice, because the transcript itself can be the
        // failure or the same plain text.
        if (lead && body && normalizedWhitespace(*body) != normalizedWhitespace(*lead))
            return *lead + QStringLiteral("\n\n") + body->trimmed();
        if (body) return *body;
        if (lead) return *lead;
        // With nothing to show, a log of events gives the empty text so that raw JSON does not
        // become the report. m_sawEvent is valid only after scanAll.
        scanAll();
        return m_sawEvent ? QString() : m_text;
    }

    // Non-empty lines that neither look like JSON nor are the agent's diagnostic log, joined by LF.
    QString plainText() const {
        QStringList lines;
        for (QStringView l : m_lines)
            if (!l.startsWith(QLatin1Char('{')) && !isDiagnosticLogLine(l)) lines.append(l.toString());
        return lines.join(QLatin1Char('\n'));
    }

    std::optional<QString> sessionId() {
        if (m_blank) return std::nullopt;
        // The last id in the log wins over earlier ones.
        for (qsizetype i = lineCount() - 1; i >= 0; --i) {
            const Event *e = event(i);
            if (e && e->sessionId) return e->sessionId;
        }
        const Event *last = lastJsonObject();
        return last ? last->sessionId : std::nullopt;
    }

private:
    void scanAll() {
        if (m_scanned) return;
        m_scanned = true;
        for (qsizetype i = 0; i < lineCount(); ++i) {
            const Event *e = event(i);
            if (!e) continue;
            m_sawJson = true;
            // Older envelopes count as well, since readLegacyEnvelope sets hasType. JSON objects
            // without a type do not make the log one of events.
            if (e->hasType) m_sawEvent = true;
        }
    }

    std::optional<QString> computeAnswer() {
        if (m_blank) return std::nullopt;
        // Three sources in turn: the last object of the text, the latest line naming "result", and
        // a result cut off in the middle. The last object may answer with any result key or its
        // content, so a log ending in one plain JSON report works too.
        const Event *last = lastJsonObject();
        if (last && !isPromptEcho(*last) && !isBackgroundShellWrapUp(*last) && last->result) return last->result;
        // One search of the whole text spares a search per line of a log that names no result.
        if (!m_text.contains(QLatin1String("\"result\""))) return std::nullopt;
        for (qsizetype i = lineCount() - 1; i >= 0; --i) {
            // This cheap text test avoids decoding lines that cannot hold the key. Prompt echoes
            // and wrap-ups are passed over, and the search goes on to earlier lines.
            if (!m_lines[i].contains(QLatin1String("\"result\""))) continue;
            const Event *e = event(i);
            if (e && !isPromptEcho(*e) && !isBackgroundShellWrapUp(*e) && e->result) return e->result;
        }
        auto salvaged = salvageTruncatedResult();
        if (salvaged && !containsBackgroundShell(salvaged)) return salvaged;
        return std::nullopt;
    }

    // A log cut off inside the final "result" text: the text up to the cut, escapes undone.
    std::optional<QString> salvageTruncatedResult() const {
        // Only the compact form matches, with no blank around the colon.
        static const QString marker = QStringLiteral("\"result\":\"");
        const qsizetype p = m_text.indexOf(marker);
        if (p < 0) return std::nullopt;
        QStringView rest = QStringView(m_text).mid(p + marker.size());
        bool escaped = false;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            const QChar c = rest[i];
            // A JSON line never continues past a line break: what follows is other output.
            if ((c == QLatin1Char('"') && !escaped) || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                rest = rest.left(i);
                break;
            }
            // Tracks whether the next character is escaped. In `\"` the quote belongs to the text,
            // whereas in `\\"` the second backslash ends the escape and the quote closes the text.
            escaped = c == QLatin1Char('\\') ? !escaped : false;
        }
        while (rest.endsWith(QLatin1Char('\\'))) rest.chop(1);
        const QString json = QStringLiteral("{\"result\":\"") + rest.toString() + QStringLiteral("\"}");
        const auto doc = parseObject(json);
        if (!doc) return std::nullopt;
        const auto v = doc->root().toObject().value("result");
        if (!v || !v->isString()) return std::nullopt;
        return v->toString();
    }

    QString computeTranscript() {
        if (m_blank) return QString();
        QStringList blocks;
        for (qsizetype i = 0; i < lineCount(); ++i) {
            const Event *e = event(i);
            if (!e) continue;
            if (auto block = transcriptBlock(*e); block && !::isBlank(*block)) blocks.append(block->trimmed());
        }
        scanAll();
        // Set in advance for the three returns that follow, which all take their words from the
        // agent's JSON. It is taken back below once none of them applied, so a new source must be
        // placed on the right side of that reset.
        m_transcriptFromEvents = true;
        if (!blocks.isEmpty()) return dedupeBlocks(blocks).join(QStringLiteral("\n\n"));
        // Reached when no line gave a block, for instance because the only event is spread over
        // several lines.
        if (const Event *last = lastJsonObject()) {
            if (auto block = transcriptBlock(*last); block && !::isBlank(*block)) return block->trimmed();
        }
        if (answer()) return *answer();
        m_transcriptFromEvents = false;
        // Events without a word of their own: a failure they state is the account of the run (its
        // plain text is how the agent was run, not what happened); else what the agent printed as
        // plain text. Without events the log is plain text.
        if (!m_sawEvent) return m_text.trimmed();
        // failure() has to be called before the flag is read, because the call sets it. A failure
        // taken from plain text is passed over here, and plainText() returns those words.
        if (failure() && m_failureFromEvents) return *failure();
        return plainText();
    }

    std::optional<QString> computeFailure() {
        if (m_blank) return std::nullopt;
        // Events are read in order and the latest message wins. "error" and then "turn.completed"
        // leaves none, "error" and then a "turn.failed" without a message keeps the first one, and
        // an error after the last finished turn is reported.
        std::optional<QString> message;
        bool finished = false;
        for (qsizetype i = 0; i < lineCount(); ++i) {
            const Event *e = event(i);
            if (!e || !e->isEvent) continue;
            if (isType(*e, "turn.failed")) {
                finished = true;
                if (e->errorMessage) message = e->errorMessage;
            } else if (isType(*e, "error")) {
                if (e->errorMessage) message = e->errorMessage;
            } else if (isResultType(*e)) {
                // A finished turn got past earlier errors; a failed result speaks as the answer.
                finished = true;
                message.reset();
            } else if (e->legacyCodex && e->legacyType == QLatin1String("error")) {
                if (e->legacyMessage) message = e->legacyMessage;
            } else if (e->legacyCodex && e->legacyType == QLatin1String("task_complete")) {
                finished = true;
                message.reset();
            }
        }
        if (message) {
            m_failureFromEvents = true;
            return readableFailureMessage(*message);
        }
        // Plain text tells of a failure only beside events: a log of plain text alone is simply
        // the run's account (or a stored report) and shows as it is.
        scanAll();
        // Once a turn has ended, even as a failure without a message, plain lines beside the
        // events are not taken for a failure. They are used only when the events break off without
        // an end.
        if (finished || !m_sawEvent) return std::nullopt;
        QString plain = plainText();
        if (plain.isEmpty()) return std::nullopt;
        return plain;
    }

    const QString &m_text;
    bool m_blank;
    QList<QStringView> m_lines;
    // Parallel to m_lines, as is m_tried. A null entry means either not decoded yet or no JSON
    // object, and m_tried tells which.
    std::vector<std::unique_ptr<Event>> m_events;
    std::vector<bool> m_tried;
    std::unique_ptr<Event> m_lastObject;
    bool m_lastObjectTried = false;
    bool m_scanned = false;
    bool m_sawJson = false;
    bool m_sawEvent = false;
    bool m_answerDone = false;
    std::optional<QString> m_answer;
    bool m_transcriptDone = false;
    QString m_transcript;
    bool m_failureDone = false;
    // True when the failure is a message from an event, false when it is plain text or there is
    // none. Valid only after failure() has run.
    bool m_failureFromEvents = false;
    // False when the transcript had to fall back on a failure or on plain text. Valid only after
    // transcript() has run.
    bool m_transcriptFromEvents = false;
    std::optional<QString> m_failure;
};

QString resolveStatus(AgentLog &log, const QString &status) {
    const QString s = status.trimmed();
    const QString lower = s.toLower();
    // A run reported as completed or interrupted keeps that status whatever the log says. For any
    // other status the log can only raise it to "completed", never turn it into a failure. The
    // text comes back trimmed, in its own case.
    if (lower == QLatin1String("completed") || lower == QLatin1String("interrupted") || log.isBlank()) return s;
    const Event *e = log.lastResultEvent();
    if (!e) return s;
    if (isSuccessfulResult(*e)) return QStringLiteral("completed");
    if (isBackgroundShellWrapUp(*e)) {
        // A failed wrap-up counts as completed when the log has something else to show. The
        // wrap-up itself cannot supply it, since both the answer and the transcript leave it out.
        const auto &answer = log.answer();
        if ((answer && !isBlank(*answer)) || !isBlank(log.transcript())) return QStringLiteral("completed");
    }
    return s;
}

TobbinPromptHeadline headlineFromPromptContent(const std::optional<QString> &content, const QString &systemPrompt) {
    QString c = content.value_or(QString()).trimmed();
    if (c.isEmpty()) return {};
    const QString prompt = systemPrompt.trimmed();
    // The system prompt is cut off only at the very start, together with the white space after it.
    // With prompt "Sys", the content "Sys\n\nFix login\n\nMore\ndetails" gives "Fix login" and
    // "More details".
    if (!prompt.isEmpty() && c.startsWith(prompt)) {
        qsizetype i = prompt.size();
        while (i < c.size() && c[i].isSpace()) ++i;
        c = c.mid(i);
        // Content that is nothing but the system prompt has no headline, which lets
        // extractPromptHeadline fall back to the title.
        if (c.isEmpty()) return {};
    }
    const qsizetype gap = c.indexOf(QStringLiteral("\n\n"));
    if (gap < 0) return {singleLine(c), std::nullopt};
    return {singleLine(QStringView(c).left(gap)), singleLine(QStringView(c).mid(gap + 2))};
}

}  // namespace

std::optional<TobbinAgentProvider> TobbinExecutionSummary::inferAgentProvider(const QString &text) {
    AgentLog log(text);
    if (log.isBlank()) return std::nullopt;
    // Evidence of different strength is kept apart: certain event types return at once, ids only
    // leave a signal that later lines may replace, and the prompt's declaration counts if no
    // signal was found.
    std::optional<TobbinAgentProvider> signal;
    std::optional<TobbinAgentProvider> declared;
    for (qsizetype i = 0; i < log.lineCount(); ++i) {
        const Event *e = log.event(i);
        if (!e) continue;
        // The type is compared exactly as written here, unlike in the rest of the code, which uses
        // the trimmed lower-case form.
        const QString &type = e->rawType;
        if (type == QLatin1String("prompt")) {
            // The prompt branch comes first so that an id on a prompt line is not taken as a
            // signal.
            if (e->declaresAgent) declared = parseTobbinAgentProvider(e->declaredAgent);
        } else if (type == QLatin1String("thread.started") || type == QLatin1String("turn.started") ||
                   type.startsWith(QLatin1String("thread.")) || type.startsWith(QLatin1String("item.")) ||
                   e->legacyCodex) {
            return TobbinAgentProvider::codex;
        } else if (e->hasThreadId) {
            signal = TobbinAgentProvider::codex;
        } else if (type == QLatin1String("result") && e->hasSessionIdText) {
            signal = TobbinAgentProvider::cursorAgent;
        }
    }
    // What the run's own events show outranks what its prompt declared, and the words in the raw
    // text are tried last.
    if (signal) return signal;
    if (declared) return declared;
    if (text.contains(kNotReadyCodex)) return TobbinAgentProvider::codex;
    if (text.contains(kNotReadyCursor)) return TobbinAgentProvider::cursorAgent;
    return std::nullopt;
}

QString TobbinExecutionSummary::resolveReportedStatus(const QString &status, const QString &text) {
    // Like its neighbours, this reads the log anew on every call. summarizeRun shares one AgentLog
    // among its steps, so prefer it where several results are needed.
    AgentLog log(text);
    return resolveStatus(log, status);
}

std::optional<QString> TobbinExecutionSummary::extractSessionId(const QString &text) {
    AgentLog log(text);
    return log.sessionId();
}

std::optional<QString> TobbinExecutionSummary::extractedAgentResult(const QString &text) {
    AgentLog log(text);
    return log.answer();
}

std::optional<QString> TobbinExecutionSummary::agentFailure(const QString &text) {
    AgentLog log(text);
    return log.failure();
}

QString TobbinExecutionSummary::readableTranscript(const QString &text) {
    AgentLog log(text);
    return log.transcript();
}

QString TobbinExecutionSummary::fullText(const QString &text) {
    AgentLog log(text);
    return log.fullText();
}

QString TobbinExecutionSummary::compact(const QString &text) {
    QStringList parts;
    // Line breaks become single blanks and empty lines vanish, but runs of blanks inside a line
    // stay, unlike with normalizedWhitespace.
    for (QStringView line : splitTrimmedLines(text)) parts.append(line.toString());
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> TobbinExecutionSummary::unknownSession(const QString &text) {
    // The raw text is searched, so the words are found in a plain error line and inside a JSON
    // message alike. A blank or the closing quote of a JSON string ends the id. The match is
    // case-sensitive.
    static const QRegularExpression pattern(QStringLiteral(R"(no rollout found for thread id ([A-Za-z0-9_][A-Za-z0-9._:-]*))"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

TobbinPromptHeadline TobbinExecutionSummary::extractPromptHeadline(const QString &text, const QString &systemPrompt) {
    AgentLog log(text);
    if (log.isBlank()) return {};
    std::optional<QString> title;
    std::optional<QString> userContent;
    std::optional<QString> promptContent;
    for (qsizetype i = 0; i < log.lineCount(); ++i) {
        const Event *e = log.event(i);
        if (!e || !isPromptEcho(*e)) continue;
        // Only the first line of the first title is kept, and it serves only when no headline
        // comes out of the content.
        if (!title && e->title) title = e->title->section(QLatin1Char('\n'), 0, 0).trimmed();
        const std::optional<QString> content = e->contentField ? e->contentField : e->content;
        // For each kind the first event with content counts, so a follow-up question later in the
        // log does not change the headline.
        if (isType(*e, "user") && !userContent) userContent = content;
        if (isType(*e, "prompt") && !promptContent) promptContent = content;
    }
    // The "user" event is preferred to the "prompt" event even when it comes later in the log.
    const TobbinPromptHeadline h = headlineFromPromptContent(userContent ? userContent : promptContent, systemPrompt);
    if (!h.isEmpty()) return h;
    if (title && !title->isEmpty()) return {title, std::nullopt};
    return {};
}

TobbinRunOutcome TobbinExecutionSummary::summarizeRun(const QString &rawOutput, const QString &status,
                                                      const QString &summary, const std::optional<QString> &sessionId) {
    AgentLog log(rawOutput);
    TobbinRunOutcome out;
    out.status = resolveStatus(log, status);
    // The id the caller already knows wins over one found in the log, and a blank one counts as
    // unknown.
    out.sessionId = sessionId && !isBlank(*sessionId) ? sessionId : log.sessionId();
    out.report = log.fullText();
    out.unknownSessionId = unknownSession(rawOutput);
    // An interrupt keeps the worker's own words: what the agent said so far is in the report.
    const bool interrupted = status.trimmed().compare(QLatin1String("interrupted"), Qt::CaseInsensitive) == 0;
    const bool failed = status.trimmed().compare(QLatin1String("failed"), Qt::CaseInsensitive) == 0;
    // A run whose agent said nothing: the worker's account of it (how the agent ended and its last
    // error lines, a stop, a stall) is the summary and the report; the log's plain text is the
    // whole error output, noise first. An older worker's bare "see the log" is no account.
    const QString account = summary.trimmed();
    // Both flags come from the status the caller passed in, not from the resolved one in `out`.
    // Status and both ids are set above, so the early return gives a complete outcome.
    if ((interrupted || failed) && !account.isEmpty() && account != kSeeTheLog && log.agentSaidNothing()) {
        out.report = account;
        // After an interrupt the summary is passed on unchanged, while a failure account of
        // several lines is flattened to one.
        out.summary = interrupted ? summary : compact(account);
        return out;
    }
    // The given summary stays for an interrupted run that has one and for a log with nothing to
    // show. Otherwise the summary is made from the report, including a failure that leads it.
    if ((interrupted && !isBlank(summary)) || (!log.answer() && isBlank(log.transcript()) && !log.failure())) {
        out.summary = summary;
    } else {
        out.summary = compact(out.report);
        // A report can be empty although one of the three sources was present, for example an
        // answer of zero length. The fixed text keeps the summary from being empty.
        if (out.summary.isEmpty()) out.summary = kNoDisplayableResult;
    }
    return out;
}

bool TobbinExecutionSummary::agentSaidNothing(const QString &text) {
    AgentLog log(text);
    return log.agentSaidNothing();
}

namespace {

QString textOr(const JsonObject &o, std::string_view key, const QString &fallback = QString()) {
    const auto v = o.value(key);
    // The fallback applies when the key is missing or not text. A blank text counts as found and
    // gives the empty text.
    return v && v->isString() ? v->toString().trimmed() : fallback;
}

// An item of a Codex event ("item.started", "item.completed"), or "" when it says nothing to show.
QString readableItem(const QString &type, const JsonObject &item, const AppLocalizations &texts) {
    const QString kind = textOr(item, "type", textOr(item, "item_type"));
    if (kind == QLatin1String("command_execution")) {
        const QString command = textOr(item, "command");
        const auto code = item.value("exit_code");
        // A command shows twice at most: when it starts, and when it completes with an integer
        // exit code. A completion without one, or an update in between, adds no line.
        if (type == QLatin1String("item.completed") && code && code->isInteger())
            return texts.text(
                QStringLiteral("tobbinLogLineCommandDone"),
                {{QStringLiteral("command"), command}, {QStringLiteral("code"), QString::number(code->toInteger())}});
        return type == QLatin1String("item.started")
                   ? texts.text(QStringLiteral("tobbinLogLineCommand"), {{QStringLiteral("command"), command}})
                   : QString();
    }
    if (kind == QLatin1String("file_change")) {
        QStringList paths;
        if (const auto changes = item.value("changes"); changes && changes->isArray()) {
            for (JsonValue change : changes->toArray())
                if (change.isObject()) paths.append(textOr(change.toObject(), "path"));
        }
        // Changes without a path gave empty texts, which would otherwise leave stray commas in the
        // joined list.
        paths.removeAll(QString());
        return paths.isEmpty() ? QString()
                               : texts.text(QStringLiteral("tobbinLogLineFiles"),
                                            {{QStringLiteral("paths"), paths.join(QStringLiteral(", "))}});
    }
    if (kind == QLatin1String("error"))
        return texts.text(QStringLiteral("tobbinLogLineWarning"),
                          {{QStringLiteral("message"), textOr(item, "message")}});
    // Messages and reasoning show their words once finished; a kind it does not know, its name.
    if (type != QLatin1String("item.completed")) return QString();
    // An unfamiliar kind with no text shows its name, so the reader still sees that something
    // happened.
    const QString words = textOr(item, "text");
    return words.isEmpty() ? kind : words;
}

QString readableEvent(const JsonObject &o, const AppLocalizations &texts) {
    // From here on an empty return means the line is left out, since readableLines drops blank
    // results.
    const QString type = textOr(o, "type");
    auto say = [&](const char *key, const char *name = nullptr, const QString &value = QString()) {
        return name ? texts.text(QLatin1String(key), {{QLatin1String(name), value}}) : texts.text(QLatin1String(key));
    };
    if (type == QLatin1String("prompt") || type == QLatin1String("user") || type == QLatin1String("thinking"))
        return {};
    if (type == QLatin1String("thread.started") || type == QLatin1String("system")) {
        const QString id = textOr(o, "thread_id", textOr(o, "session_id"));
        return id.isEmpty() ? QString() : say("tobbinLogLineSession", "id", id);
    }
    if (type == QLatin1String("turn.started")) return say("tobbinLogLineTurnStarted");
    if (type == QLatin1String("turn.completed")) return say("tobbinLogLineTurnCompleted");
    if (type == QLatin1String("turn.failed") || type == QLatin1String("error")) {
        QString message = textOr(o, "message");
        // An "error" object replaces the outer message, and readableFailureMessage then unwraps
        // JSON packed inside the text.
        if (const auto error = o.value("error"); error && error->isObject())
            message = textOr(error->toObject(), "message");
        return say(type == QLatin1String("error") ? "tobbinLogLineError" : "tobbinLogLineTurnFailed", "message",
                   readableFailureMessage(message));
    }
    if (type.startsWith(QLatin1String("item."))) {
        const auto item = o.value("item");
        return item && item->isObject() ? readableItem(type, item->toObject(), texts) : QString();
    }
    if (type == QLatin1String("tool_call")) {
        // Cursor Agent names the tool by the one key of "tool_call", a shell call by its command.
        const auto call = o.value("tool_call");
        // Only the start of a call is shown, so a call that also reports its end does not appear
        // twice.
        if (textOr(o, "subtype") != QLatin1String("started") || !call || !call->isObject()) return {};
        const QJsonObject tool = call->toObject().toQt();
        // Looking up a missing key gives an undefined value in Qt, and its toString is empty, so
        // no step needs a check. {"shellToolCall":{"args":{"command":"ls"}}} shows "ls", while
        // another tool shows its key.
        const QString command =
            tool.value(QStringLiteral("shellToolCall"))[QStringLiteral("args")][QStringLiteral("command")].toString();
        if (!command.isEmpty()) return say("tobbinLogLineCommand", "command", command);
        return tool.isEmpty() ? QString() : say("tobbinLogLineTool", "name", tool.keys().first());
    }
    // Has to stand before the check for "result", so that a closing event with words of its own
    // shows them instead of the fixed text.
    if (const auto content = contentFromJson(o, stringifyContent(o.value("content")))) return content->trimmed();
    if (type == QLatin1String("result")) return say("tobbinLogLineTurnCompleted");
    // An unfamiliar event without content shows its type name. An object without a type gives the
    // empty text and is left out.
    return type;
}

}  // namespace

QString TobbinExecutionSummary::readableLines(const QString &text, const AppLocalizations &texts) {
    QStringList out;
    for (QStringView line : splitTrimmedLines(text)) {
        QString shown;
        if (line.startsWith(QLatin1Char('{'))) {
            const auto doc = parseObject(line);
            // A line that starts like JSON but cannot be parsed, such as one cut off, is shown raw
            // instead of being lost.
            shown = doc ? readableEvent(doc->root().toObject(), texts) : line.toString();
        } else {
            shown = l10n::storedTextForDisplay(texts, line.toString());
        }
        // Lines keep the order of the log and repeats are not removed, unlike in the transcript.
        if (!shown.trimmed().isEmpty()) out.append(shown);
    }
    return out.join(QLatin1Char('\n'));
}

QString TobbinExecutionSummary::logViewerText(const QString &text, const AppLocalizations &texts) {
    AgentLog log(text);
    // If the agent said nothing, the events themselves are worth showing, because they tell how
    // far the run got. A blank log satisfies neither condition and gives the empty transcript.
    if (log.agentSaidNothing() || (!log.isBlank() && isBlank(log.transcript()))) return readableLines(text, texts);
    return log.transcript();
}
