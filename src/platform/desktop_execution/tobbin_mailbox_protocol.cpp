/*
 * Writes tasks as key and Base64 lines and reads such text back into results. On the way out
 * encodeTask picks the fields and encodeMap renders them; on the way in decodeMap collects raw
 * values by key and decodeResult gives each its type and default. A value that cannot be decoded
 * or parsed falls back to raw text, a default or none, so the readers have no error path for
 * damaged input.
 */
#include "platform/desktop_execution/tobbin_mailbox_protocol.h"

#include <QtCore/QStringDecoder>

namespace {

std::optional<QString> emptyAsNull(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<Instant> parseDate(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return Instant::tryParse(*text);
}

std::optional<QString> valueOf(const QHash<QString, QString> &map, const QString &key) {
    const auto it = map.constFind(key);
    if (it == map.cend()) return std::nullopt;
    return *it;
}

// Base64 (white space removed) of strict UTF-8, or none.
std::optional<QString> decodeBase64Utf8(const QString &collected) {
    // White space goes first because decodeMap joins continuation lines with their indentation,
    // and the decoder below aborts on the first character outside the Base64 alphabet.
    QString compact;
    compact.reserve(collected.size());
    for (const QChar c : collected) {
        if (!c.isSpace()) compact.append(c);
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        compact.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters beyond Latin-1 into "?", which the strict decoder refuses.
    if (!decoded) return std::nullopt;
    // Stateless makes a UTF-8 sequence cut off at the end count as an error instead of being kept
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*decoded);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

}  // namespace

namespace TobbinMailboxProtocol {

// decodeMap starts a new field only at a key listed here. A key that is written but not listed
// would be read as a continuation of the field before it and spoil that value.
const QList<QString> &knownKeys() {
    static const QList<QString> keys = {
        QStringLiteral("version"),
        QStringLiteral("task_id"),
        QStringLiteral("title"),
        QStringLiteral("note"),
        QStringLiteral("category"),
        QStringLiteral("agent_provider"),
        QStringLiteral("created_at"),
        QStringLiteral("system_prompt"),
        QStringLiteral("resume_session_id"),
        QStringLiteral("conversation_id"),
        QStringLiteral("worker_id"),
        QStringLiteral("status"),
        QStringLiteral("summary"),
        QStringLiteral("report"),
        QStringLiteral("log_path"),
        QStringLiteral("exit_code"),
        QStringLiteral("finished_at"),
        QStringLiteral("session_id"),
        QStringLiteral("interrupt_stage"),
        QStringLiteral("resume_available"),
    };
    return keys;
}

// Base64 keeps a value with line breaks or "=" on one line: the pair title and "hi" becomes
// "title=aGk=". Keys are written as they are, so they must not hold "=" or a line break.
QString encodeMap(const QList<std::pair<QString, QString>> &entries) {
    QString out;
    for (const auto &[key, value] : entries) {
        out += key;
        out += QLatin1Char('=');
        out += QString::fromLatin1(value.toUtf8().toBase64());
        out += QLatin1Char('\n');
    }
    return out;
}

QHash<QString, QString> decodeMap(const QString &text) {
    QHash<QString, QString> map;
    std::optional<QString> key;
    QString buffer;
    // Stores the field collected so far and resets the state for the next one. It runs at each new
    // key and once after the last line, since only then is a value known to be complete.
    auto finish = [&] {
        if (!key) return;
        map.insert(*key, decodeBase64Utf8(buffer).value_or(buffer));
        key.reset();
        buffer.clear();
    };
    QString normalized = text;
    // A lone CR must end a line too, or two fields would merge into one; a CR left before LF would
    // stay in values kept as raw text.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const auto lines = QStringView(normalized).split(u'\n');
    for (const QStringView line : lines) {
        if (line.trimmed().isEmpty()) continue;
        const qsizetype eq = line.indexOf(u'=');
        // Base64 padding also contains "=", so its presence alone does not make a field. In a
        // continuation line "aGk=" the candidate is "aGk", which is no known key, and the line
        // joins the value being collected.
        if (eq > 0) {
            const QString candidate = line.left(eq).toString();
            if (knownKeys().contains(candidate)) {
                finish();
                key = candidate;
                buffer = line.mid(eq + 1).toString();
                continue;
            }
        }
        // Lines before the first known key belong to no field and are dropped.
        if (key) buffer += line;
    }
    finish();
    return map;
}

QString encodeTask(const TobbinMailboxTask &task) {
    QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("version"), QStringLiteral("1")},
        {QStringLiteral("task_id"), task.taskId},
        {QStringLiteral("title"), task.title},
        {QStringLiteral("note"), task.note},
        {QStringLiteral("category"), task.category},
        {QStringLiteral("agent_provider"), tobbinAgentProviderName(task.agentProvider)},
        {QStringLiteral("created_at"), task.createdAt.toUtc().toIsoString()},
    };
    // The prompt is written trimmed, whereas title, note and category go out unchanged and even
    // when empty.
    const QString prompt = task.systemPrompt.trimmed();
    if (!prompt.isEmpty()) entries.append({QStringLiteral("system_prompt"), prompt});
    if (task.resumeSessionId && !task.resumeSessionId->isEmpty())
        entries.append({QStringLiteral("resume_session_id"), *task.resumeSessionId});
    if (task.conversationId && !task.conversationId->isEmpty())
        entries.append({QStringLiteral("conversation_id"), *task.conversationId});
    if (!task.workerId.isEmpty()) entries.append({QStringLiteral("worker_id"), task.workerId});
    return encodeMap(entries);
}

TobbinMailboxResult decodeResult(const QString &text) {
    const auto map = decodeMap(text);
    auto get = [&](const char *key) { return valueOf(map, QString::fromLatin1(key)); };
    TobbinMailboxResult r;
    r.taskId = get("task_id").value_or(QString());
    // "failed" stands in only for a missing key; a status that is present but empty stays empty.
    r.status = get("status").value_or(QStringLiteral("failed"));
    r.summary = get("summary").value_or(QString());
    r.report = get("report");
    r.logPath = get("log_path");
    // A missing or non-numeric code leaves exitCode none, so an unknown outcome is not mistaken
    // for exit code 0. The whole trimmed text must be a number: " 3 " gives 3, "3x" gives none.
    if (const auto code = get("exit_code")) {
        bool ok = false;
        const qlonglong value = code->trimmed().toLongLong(&ok);
        if (ok) r.exitCode = value;
    }
    r.finishedAt = parseDate(get("finished_at"));
    r.sessionId = emptyAsNull(get("session_id"));
    r.conversationId = emptyAsNull(get("conversation_id"));
    r.workerId = emptyAsNull(get("worker_id"));
    r.agentProvider = parseTobbinAgentProvider(get("agent_provider"));
    r.interruptStage = emptyAsNull(get("interrupt_stage"));
    // Resuming needs an explicit "1"; a missing key, "0" or "true" all read as false.
    r.resumeAvailable = get("resume_available").value_or(QString()).trimmed() == QLatin1String("1");
    return r;
}

// The id is only trimmed here, not checked against the worker id rules.
std::optional<QString> decodeTaskWorkerId(const QString &text) {
    return emptyAsNull(valueOf(decodeMap(text), QStringLiteral("worker_id")));
}

}  // namespace TobbinMailboxProtocol
