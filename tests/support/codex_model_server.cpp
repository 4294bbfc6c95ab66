/*
 * Turns a posted JSON body into a scripted reply, chosen afresh from the conversation the body
 * carries, so a thread's progress is not remembered between requests. handleRequest() has
 * readRequest() reduce the body to a Request, appends that to m_requests, then holds the reply
 * back, sends an error status or builds a stream. The turn builders chain event() blocks under an
 * id taken from the length of m_requests, and the whole stream goes out in one write. start() has
 * to run before baseUrl() or configToml(), because both use the port it stores.
 */
#include "support/codex_model_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QTcpSocket>

namespace {

// `fields` is a by-value copy, so adding the type leaves the caller's object alone. Compact JSON
// escapes line breaks inside strings, which keeps the payload on a single data line; the blank
// line after it ends the event.
QByteArray event(const QString &type, QJsonObject fields) {
    fields.insert(QStringLiteral("type"), type);
    return "event: " + type.toUtf8() + "\ndata: " + QJsonDocument(fields).toJson(QJsonDocument::Compact) + "\n\n";
}

// Usage goes only into the closing event of a successful turn. The total has to stay the sum of
// the other two: 12 + 7 = 19.
QJsonObject responseObject(const QString &id, bool withUsage) {
    QJsonObject response{{QStringLiteral("id"), id}};
    if (withUsage)
        response.insert(QStringLiteral("usage"), QJsonObject{{QStringLiteral("input_tokens"), 12},
                                                             {QStringLiteral("output_tokens"), 7},
                                                             {QStringLiteral("total_tokens"), 19}});
    return response;
}

// A turn that answers with one message, its text streamed in pieces of about 1 KB.
QByteArray messageTurn(const QString &responseId, const QString &text) {
    // The added item, the deltas and the finished item share this id, which ties the pieces of
    // text to their message.
    const QString itemId = QStringLiteral("msg_") + responseId;
    QByteArray out = event(QStringLiteral("response.created"), {{QStringLiteral("response"), responseObject(responseId, false)}});
    out += event(QStringLiteral("response.output_item.added"),
                 {{QStringLiteral("output_index"), 0},
                  {QStringLiteral("item"), QJsonObject{{QStringLiteral("type"), QStringLiteral("message")},
                                                       {QStringLiteral("id"), itemId},
                                                       {QStringLiteral("role"), QStringLiteral("assistant")},
                                                       {QStringLiteral("content"), QJsonArray()}}}});
    // Sizes are in UTF-16 units, not bytes. A text of 2500 units gives pieces of 1024, 1024 and
    // 452, since mid() stops at the end; an empty text gives no delta at all.
    for (qsizetype at = 0; at < text.size(); at += 1024) {
        out += event(QStringLiteral("response.output_text.delta"), {{QStringLiteral("output_index"), 0},
                                                                    {QStringLiteral("item_id"), itemId},
                                                                    {QStringLiteral("content_index"), 0},
                                                                    {QStringLiteral("delta"), text.mid(at, 1024)}});
    }
    // The finished item repeats the full text, so it must equal the deltas joined together.
    const QJsonObject part{{QStringLiteral("type"), QStringLiteral("output_text")}, {QStringLiteral("text"), text}};
    out += event(QStringLiteral("response.output_item.done"),
                 {{QStringLiteral("output_index"), 0},
                  {QStringLiteral("item"), QJsonObject{{QStringLiteral("type"), QStringLiteral("message")},
                                                       {QStringLiteral("id"), itemId},
                                                       {QStringLiteral("role"), QStringLiteral("assistant")},
                                                       {QStringLiteral("content"), QJsonArray{part}}}}});
    out += event(QStringLiteral("response.completed"), {{QStringLiteral("response"), responseObject(responseId, true)}});
    return out;
}

// A turn that calls Codex's shell tool with `command`.
QByteArray commandTurn(const QString &responseId, const QString &command) {
    // The arguments travel as a string that itself holds JSON, so they are encoded twice: the
    // command ls becomes {"cmd":"ls"} here, and its quotes are escaped again when event() writes
    // the enclosing object.
    const QString arguments =
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("cmd"), command}}).toJson(QJsonDocument::Compact));
    // The call is announced with empty arguments, which are filled in only after the delta has
    // carried them. The call_id, such as call_1 for response 1, is what pairs a call with its
    // output.
    QJsonObject call{{QStringLiteral("type"), QStringLiteral("function_call")},
                     {QStringLiteral("id"), QStringLiteral("fc_") + responseId},
                     {QStringLiteral("call_id"), QStringLiteral("call_") + responseId},
                     {QStringLiteral("name"), QStringLiteral("exec_command")},
                     {QStringLiteral("arguments"), QString()}};
    QByteArray out = event(QStringLiteral("response.created"), {{QStringLiteral("response"), responseObject(responseId, false)}});
    out += event(QStringLiteral("response.output_item.added"), {{QStringLiteral("output_index"), 0}, {QStringLiteral("item"), call}});
    out += event(QStringLiteral("response.function_call_arguments.delta"),
                 {{QStringLiteral("output_index"), 0},
                  {QStringLiteral("item_id"), call.value(QStringLiteral("id"))},
                  {QStringLiteral("delta"), arguments}});
    call.insert(QStringLiteral("arguments"), arguments);
    out += event(QStringLiteral("response.output_item.done"), {{QStringLiteral("output_index"), 0}, {QStringLiteral("item"), call}});
    out += event(QStringLiteral("response.completed"), {{QStringLiteral("response"), responseObject(responseId, true)}});
    return out;
}

// The failure is reported inside the stream: the HTTP status is still 200, unlike the http500 and
// http429 scenarios. The error is added to a separate object, so the opening event does not show
// it.
QByteArray failedTurn(const QString &responseId) {
    QJsonObject response = responseObject(responseId, false);
    response.insert(QStringLiteral("error"),
                    QJsonObject{{QStringLiteral("code"), QStringLiteral("server_error")},
                                {QStringLiteral("message"), CodexModelServer::kFailedTurnMessage}});
    return event(QStringLiteral("response.created"), {{QStringLiteral("response"), responseObject(responseId, false)}}) +
           event(QStringLiteral("response.failed"), {{QStringLiteral("response"), response}});
}

// Parts are joined with nothing between them; a part without a text field adds an empty string.
QString messageText(const QJsonObject &item) {
    QStringList parts;
    for (const QJsonValue part : item.value(QStringLiteral("content")).toArray())
        parts.append(part.toObject().value(QStringLiteral("text")).toString());
    return parts.join(QString());
}

// Walks the input in order, so later items override earlier ones. With user messages "context",
// "scenario:command" and "scenario:long", the result is scenario long and prompts 2. A body that
// is not a JSON object yields no items, hence the markdown scenario with prompts 0.
CodexModelServer::Request readRequest(const QByteArray &body) {
    // The name ends at the first character outside a-z and 0-9: "scenario:http500, please" gives
    // http500. A capital right after the colon prevents a match. Only the first marker in a
    // message counts.
    static const QRegularExpression marker(QStringLiteral("scenario:([a-z0-9]+)"));
    CodexModelServer::Request request;
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    request.model = root.value(QStringLiteral("model")).toString();
    for (const QJsonValue value : root.value(QStringLiteral("input")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("message") && item.value(QStringLiteral("role")).toString() == QLatin1String("user")) {
            const QString text = messageText(item);
            // Codex's own context messages come before the prompt; the prompt is the last.
            request.prompt = text;
            const auto match = marker.match(text);
            if (match.hasMatch()) {
                ++request.prompts;
                request.scenario = match.captured(1);
            } else {
                // Without this, a last message that names no scenario would replay the one named
                // by an earlier prompt.
                request.scenario.clear();
            }
        } else if (type == QLatin1String("function_call_output")) {
            const QJsonValue output = item.value(QStringLiteral("output"));
            // The flag covers the whole input, wherever the output stands relative to the last
            // prompt. With several outputs, commandOutput keeps the last.
            request.carriesCommandOutput = true;
            // A QJsonDocument holds only an object or an array at its top level, so an output that
            // is not a string is wrapped in an array first; a list [a, b] is therefore recorded as
            // [[a, b]].
            request.commandOutput = output.isString()
                                        ? output.toString()
                                        : QString::fromUtf8(QJsonDocument(QJsonArray{output}).toJson(QJsonDocument::Compact));
        }
    }
    if (request.scenario.isEmpty()) request.scenario = QStringLiteral("markdown");
    return request;
}

}  // namespace

CodexModelServer::CodexModelServer(QObject *parent) : QAbstractHttpServer(parent) {}

CodexModelServer::~CodexModelServer() = default;

quint16 CodexModelServer::start() {
    // Port 0 lets the system pick a free port, so servers in parallel tests do not collide.
    // listen() returns 0 when it fails, and start() passes that on.
    m_port = listen(QHostAddress::LocalHost, 0);
    return m_port;
}

QString CodexModelServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port); }

// The values are placed between quotes unescaped, so `model` and `envKey` must hold no double
// quote or backslash. Both retry counts are 0 so that a scripted failure is not repeated and does
// not add further entries to requests().
QString CodexModelServer::configToml(const QString &model, const QString &envKey) const {
    return QStringLiteral("model = \"%1\"\nmodel_provider = \"local\"\n\n[model_providers.local]\nname = \"local\"\n"
                          "base_url = \"%2\"\nwire_api = \"responses\"\nenv_key = \"%3\"\nrequest_max_retries = 0\n"
                          "stream_max_retries = 0\n\n"
                          // Left on, Codex clones its plugin catalogue from github.com and exports
                          // metrics at every start: the tests talk to 127.0.0.1 only, and a network
                          // that is slow to refuse held Codex's first line back.
                          "[features]\nplugins = false\n\n[analytics]\nenabled = false\n")
        .arg(model, baseUrl(), envKey);
}

// Counts by scenario name, so a sleep request that is left unanswered is not included.
int CodexModelServer::silentRequests() const {
    int count = 0;
    for (const Request &r : m_requests) count += r.scenario == QLatin1String("silent") ? 1 : 0;
    return count;
}

QString CodexModelServer::markdownAnswer(int round) {
    return QStringLiteral("## Round %1\n\n- **Checked** the workspace\n- Nothing else to do\n\n```sh\nmake check\n```")
        .arg(round);
}

QString CodexModelServer::commandAnswer() {
    return QStringLiteral("Wrote `%1` with the shell tool.").arg(kMadeFile);
}

QString CodexModelServer::longAnswer() {
    QStringList lines{QStringLiteral("# A long report")};
    for (int i = 1; i <= 300; ++i)
        lines.append(QStringLiteral("- Step %1: checked the module and its tests, nothing to change.").arg(i, 3, 10, QLatin1Char('0')));
    return lines.join(QLatin1Char('\n'));
}

QString CodexModelServer::chineseAnswer() {
    return QStringLiteral("已完成：整理了说明文档。\n\n- 第一步：检查目录\n- 第二步：更新「使用说明」");
}

// Returning false hands the request to missingHandler(); returning true means it has been dealt
// with, even if nothing was written.
bool CodexModelServer::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket) {
    if (httpRequest.method() != QHttpServerRequest::Method::Post ||
        httpRequest.url().path() != QLatin1String("/v1/responses"))
        return false;
    const Request request = readRequest(httpRequest.body());
    // Recorded before the scenario is played, so silent and failing requests show up in requests()
    // too. The id is the new length of the list: the first accepted request is 1, and no id
    // repeats during the server's life.
    m_requests.append(request);
    const QString id = QString::number(m_requests.size());
    const QString &scenario = request.scenario;
    if (scenario == QLatin1String("silent") || (scenario == QLatin1String("sleep") && request.carriesCommandOutput))
        return true;  // the connection stays open, unanswered
    auto responder = makeResponder(httpRequest, socket);
    if (scenario == QLatin1String("http500") || scenario == QLatin1String("http429")) {
        // The enclosing condition admits just two names, so whatever is not http500 is 429 here.
        const int status = scenario == QLatin1String("http500") ? 500 : 429;
        const QJsonObject error{{QStringLiteral("message"), QStringLiteral("scripted HTTP %1").arg(status)},
                                {QStringLiteral("type"), QStringLiteral("server_error")}};
        responder.write(QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact),
                        {{"Content-Type", "application/json"}}, static_cast<QHttpServerResponder::StatusCode>(status));
        return true;
    }
    QByteArray body;
    // The order of the branches matters. A sleep request that carries output has already returned
    // above, and the second command branch is reached only once an output is present. In the shell
    // line the marker is written first, so its presence shows that the command has begun. A name
    // that matches no branch gets the markdown answer.
    if (scenario == QLatin1String("sleep"))
        body = commandTurn(id, QStringLiteral("printf started > %1 && (sleep 301 &) && sleep 300").arg(kSleepMarker));
    else if (scenario == QLatin1String("command") && !request.carriesCommandOutput)
        body = commandTurn(id, QStringLiteral("printf '%1' > %2 && cat %2").arg(kMadeText, kMadeFile));
    else if (scenario == QLatin1String("command"))
        body = messageTurn(id, commandAnswer());
    else if (scenario == QLatin1String("failed"))
        body = failedTurn(id);
    else if (scenario == QLatin1String("long"))
        body = messageTurn(id, longAnswer());
    else if (scenario == QLatin1String("chinese"))
        body = messageTurn(id, chineseAnswer());
    else
        body = messageTurn(id, markdownAnswer(request.prompts));
    responder.write(body, {{"Content-Type", "text/event-stream"}}, QHttpServerResponder::StatusCode::Ok);
    return true;
}

// Answers 404 to any other path or method; such requests are not added to m_requests and use up no
// id.
void CodexModelServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
