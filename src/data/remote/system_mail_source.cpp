/*
 * Fetches system mails from the PocketBase server and turns the JSON reply into messages. A pull
 * gets the client, sends one request and parses the reply. When the server lacks the route, a flag
 * is set that makes later pulls return without a request.
 */
#include "data/remote/system_mail_source.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

QList<MailMessage> parseSystemMails(const QJsonValue &reply) {
    const QJsonObject object = reply.toObject();
    QJsonArray list;
    // An "items" array wins even when empty; "mails" counts only when "items" is missing or not an
    // array. With neither, the result is empty.
    if (object.value(QLatin1String("items")).isArray())
        list = object.value(QLatin1String("items")).toArray();
    else if (object.value(QLatin1String("mails")).isArray())
        list = object.value(QLatin1String("mails")).toArray();
    QList<MailMessage> mails;
    for (const QJsonValue &element : list)
        if (auto mail = MailMessage::fromJson(element)) mails.append(std::move(*mail));
    return mails;
}

PocketBaseSystemMailSource::PocketBaseSystemMailSource(SyncBackendConfig config) : m_config(std::move(config)) {}

PocketBaseSystemMailSource::PocketBaseSystemMailSource(SyncBackendConfig config,
                                                       SharedFuture<std::shared_ptr<PocketBaseClient>> client)
    : m_config(std::move(config)), m_client(std::move(client)) {}

QCoro::Task<SystemMailPull> PocketBaseSystemMailSource::pull() {
    if (m_unsupported) co_return SystemMailPull{{}, false};
    if (!m_client.isValid()) m_client = PocketBaseClient::shared(m_config.serverAddress);
    const std::shared_ptr<PocketBaseClient> client = co_await m_client.get();
    QJsonValue reply;
    bool routeMissing = false;
    try {
        reply = co_await client->send(QStringLiteral("/api/system-mails"));
    } catch (const PocketBaseClientError &e) {
        // Other errors go to the caller and leave the flag unset, so the next pull asks again.
        if (e.status() != 404 && e.status() != 501) throw;
        routeMissing = true;
    }
    if (routeMissing) {
        m_unsupported = true;
        co_return SystemMailPull{{}, false};
    }
    // parseSystemMails would read a non-object as no mails, so that case is raised first.
    if (!reply.isObject()) throw StateError(QStringLiteral("The system-mail reply is not a JSON object."));
    co_return SystemMailPull{parseSystemMails(reply), true};
}
