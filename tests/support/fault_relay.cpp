/*
 * Accepts loopback connections, gathers the bytes of each client until a whole HTTP request is
 * there, and hands requests one by one to handle(). That looks for the first matching rule and
 * either forwards the raw bytes over a new upstream connection or plays the fault. The busy flag
 * in Client ties this together: while a reply is outstanding, later requests on the same
 * connection stay buffered, so replies keep the order of requests. SpyServer uses the same
 * listening pattern but just collects bytes and does not answer.
 */
#include "support/fault_relay.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <memory>

namespace {
// The length of one whole HTTP message at the start of `buffer` (headers and a Content-Length
// body), or -1 while it is incomplete.
qsizetype messageLength(const QByteArray &buffer) {
    // The head ends at the blank line. A head of 24 bytes with a Content-Length of 10 needs 24 + 4
    // + 10 = 38 bytes; with 37 in the buffer the result is still -1. Without a Content-Length the
    // message counts as ending at the blank line.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return -1;
    qsizetype bodyLength = 0;
    for (const QByteArray &line : buffer.left(end).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // The header name is matched in any letter case; 15 is the length of "content-length:", so
        // the rest of the line is the number.
        if (trimmed.toLower().startsWith("content-length:")) bodyLength = trimmed.mid(15).trimmed().toLongLong();
    }
    const qsizetype total = end + 4 + bodyLength;
    return buffer.size() >= total ? total : -1;
}

const char *reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 307: return "Temporary Redirect";
    default: return "Internal Server Error";
    }
}
}  // namespace

// State of one client connection, shared by the readyRead handler and by replies still under way.
// The socket is a QPointer because it deletes itself on disconnect, possibly before an upstream
// reply arrives.
struct FaultRelay::Client {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool busy = false;
};

FaultRelay::FaultRelay(QString upstreamHost, quint16 upstreamPort, QObject *parent)
    : QObject(parent),
      m_upstreamHost(std::move(upstreamHost)),
      m_upstreamPort(upstreamPort),
      m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several pending sockets, so the queue is drained
        // until it returns null.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            auto client = std::make_shared<Client>();
            client->socket = socket;
            connect(socket, &QTcpSocket::readyRead, this, [this, client] { onReadable(client); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FaultRelay::~FaultRelay() = default;

quint16 FaultRelay::start() {
    // Port 0 lets the system pick a free port, so url() is meaningful after start() has run.
    m_server->listen(QHostAddress::LocalHost, 0);
    return m_server->serverPort();
}

QString FaultRelay::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()); }

void FaultRelay::inject(Fault fault, QByteArray method, QString pathPart) {
    m_rules.append({fault, std::move(method), std::move(pathPart)});
}

// Affects requests handled from now on. A late reply already scheduled still comes late, and the
// faultsApplied() count is kept.
void FaultRelay::heal() { m_rules.clear(); }

void FaultRelay::onReadable(const std::shared_ptr<Client> &client) {
    if (!client->socket) return;
    client->buffer += client->socket->readAll();
    // Several requests may have arrived in one read. The loop stops as soon as handle() leaves the
    // client busy, and passOn calls back in here once the reply is written.
    while (!client->busy) {
        const qsizetype length = messageLength(client->buffer);
        if (length < 0) return;
        const QByteArray raw = client->buffer.left(length);
        client->buffer.remove(0, length);
        const QList<QByteArray> requestLine = raw.left(raw.indexOf("\r\n")).split(' ');
        if (requestLine.size() < 2) return;
        // The query is cut off here, so a rule's path part is compared with the path alone.
        const QString path = QString::fromUtf8(requestLine[1]).section(QLatin1Char('?'), 0, 0);
        handle(client, requestLine[0], path, raw);
    }
}

void FaultRelay::handle(const std::shared_ptr<Client> &client, const QByteArray &method, const QString &path,
                        const QByteArray &raw) {
    const Rule *rule = nullptr;
    // Rules are tried in the order they were injected and the first match wins. An empty path part
    // matches every path.
    for (const Rule &r : std::as_const(m_rules)) {
        const bool methodMatches = r.method == "*" || r.method == method || (r.method.isEmpty() && method != "GET");
        if (methodMatches && path.contains(r.pathPart)) {
            rule = &r;
            break;
        }
    }
    QTcpSocket *socket = client->socket;
    const auto passOn = [this, client](QByteArray response) {
        // Cleared before onReadable(), whose loop would otherwise not run. That call is needed
        // because requests buffered during the wait may get no further readyRead signal.
        client->busy = false;
        if (!client->socket) return;
        client->socket->write(response);
        onReadable(client);
    };
    client->busy = true;
    if (!rule) {
        forward(socket, raw, passOn);
        return;
    }
    // Counts broken requests, not rules: one rule that hits three requests adds three.
    ++m_applied;
    const QByteArray json = "application/json";
    switch (rule->fault) {
    // The client stays busy after an abort, so requests left in its buffer are not handled.
    case Fault::CloseBeforeForwarding: socket->abort(); break;
    case Fault::CloseAfterForwarding:
        // The drop waits for the complete upstream reply, which shows that the server has dealt
        // with the request; the reply itself is thrown away.
        forward(socket, raw, [client](QByteArray) {
            if (client->socket) client->socket->abort();
        });
        break;
    case Fault::ServerError:
        reply(socket, 500, json,
              R"({"status":500,"message":"Something went wrong while processing your request.","data":{}})");
        client->busy = false;
        break;
    case Fault::LateReply: {
        // Copied now, so changing lateReplyMs does not alter a request already on its way. The
        // delay starts when the upstream reply arrives, and further requests on this connection
        // wait as well.
        const int delay = lateReplyMs;
        forward(socket, raw, [this, passOn, delay](QByteArray response) {
            QTimer::singleShot(delay, this, [passOn, response] { passOn(response); });
        });
        break;
    }
    case Fault::EmptyObject:
        reply(socket, 200, json, "{}");
        client->busy = false;
        break;
    case Fault::HtmlPage:
        reply(socket, 200, "text/html", "<html><body><h1>Welcome to the network</h1></body></html>");
        client->busy = false;
        break;
    case Fault::EmptyBody:
        reply(socket, 200, json, "");
        client->busy = false;
        break;
    case Fault::BrokenJson:
        // reply() sets Content-Length to the size of the cut text, so the HTTP message is complete
        // and the failure shows up in JSON parsing.
        reply(socket, 200, json, R"({"page":1,"perPage":500,"items":[{"id":)");
        client->busy = false;
        break;
    case Fault::Redirect:
        // 307 asks the client to repeat the same method and body at the new address. The path
        // carries no query here, so the Location has none either.
        reply(socket, 307, json, "{}", "Location: " + (redirectTarget + path).toUtf8() + "\r\n");
        client->busy = false;
        break;
    }
}

// Opens a fresh upstream connection for each request and sends the bytes unchanged once connected.
// `done` runs once, with exactly one whole message.
void FaultRelay::forward(QTcpSocket *client, const QByteArray &raw, std::function<void(QByteArray)> done) {
    Q_UNUSED(client);
    auto *upstream = new QTcpSocket(this);
    auto buffer = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    connect(upstream, &QTcpSocket::connected, upstream, [upstream, raw] { upstream->write(raw); });
    connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, buffer, finished, done] {
        *buffer += upstream->readAll();
        // A reply may come in pieces, so this waits for its full length. Since deleteLater() acts
        // later, readyRead can fire again; `finished` keeps `done` from running twice.
        const qsizetype length = messageLength(*buffer);
        if (length < 0 || *finished) return;
        *finished = true;
        done(buffer->left(length));
        upstream->disconnectFromHost();
        upstream->deleteLater();
    });
    upstream->connectToHost(m_upstreamHost, m_upstreamPort);
}

void FaultRelay::reply(QTcpSocket *client, int status, const QByteArray &contentType, const QByteArray &body,
                       const QByteArray &extraHeaders) {
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    response += "Content-Type: " + contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += extraHeaders;
    response += "\r\n" + body;
    client->write(response);
}

SpyServer::SpyServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // Counted on connect, so a client that sends nothing is still noticed. The bytes of
            // different connections end up in one buffer in order of arrival.
            ++m_connections;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_received += socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

quint16 SpyServer::start() {
    m_server->listen(QHostAddress::LocalHost, 0);
    return m_server->serverPort();
}

QString SpyServer::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()); }
