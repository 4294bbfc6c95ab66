#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// An HTTP relay on loopback between a client and a server that breaks chosen requests the way a
// network or something in between does. Requests pass through unchanged until a fault is set;
// each fault applies to every matching request until heal().
class FaultRelay : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        CloseBeforeForwarding,  // the connection drops before the server sees the request
        CloseAfterForwarding,   // the server handles the request, then the connection drops
        ServerError,            // a 500 in the server's error shape, request not forwarded
        LateReply,              // forwarded, but the reply comes only after `lateReplyMs`
        EmptyObject,            // 200 "{}", not forwarded
        HtmlPage,               // 200 with an HTML page, not forwarded
        EmptyBody,              // 200 with no body, not forwarded
        BrokenJson,             // 200 with truncated JSON, not forwarded
        Redirect,               // 307 to the same path on `redirectTarget`
    };

    FaultRelay(QString upstreamHost, quint16 upstreamPort, QObject *parent = nullptr);
    ~FaultRelay() override;

    quint16 start();
    QString url() const;

    // Breaks requests whose method is `method` ("" for any but GET, "*" for any) and whose path
    // contains `pathPart`.
    void inject(Fault fault, QByteArray method, QString pathPart);
    void heal();
    int faultsApplied() const { return m_applied; }

    int lateReplyMs = 2000;
    QString redirectTarget;

private:
    struct Rule {
        Fault fault;
        QByteArray method;
        QString pathPart;
    };
    struct Client;
    void onReadable(const std::shared_ptr<Client> &client);
    void handle(const std::shared_ptr<Client> &client, const QByteArray &method, const QString &path,
                const QByteArray &raw);
    void forward(QTcpSocket *client, const QByteArray &raw, std::function<void(QByteArray)> done);
    static void reply(QTcpSocket *client, int status, const QByteArray &contentType, const QByteArray &body,
                      const QByteArray &extraHeaders = {});

    QString m_upstreamHost;
    quint16 m_upstreamPort;
    QTcpServer *m_server;
    QList<Rule> m_rules;
    int m_applied = 0;
};

// A server on loopback that only records what reaches it: where a credential must never go.
class SpyServer : public QObject {
    Q_OBJECT
public:
    explicit SpyServer(QObject *parent = nullptr);
    quint16 start();
    QString url() const;
    int connections() const { return m_connections; }
    const QByteArray &received() const { return m_received; }

private:
    QTcpServer *m_server;
    int m_connections = 0;
    QByteArray m_received;
};
