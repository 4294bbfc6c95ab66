#include "data/remote/http_get_client.h"

#include "core/delete_later.h"

#include <QtCore/QStringDecoder>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QCoro/QCoroNetworkReply>

namespace {
std::optional<QByteArray> charsetOf(const QByteArray &contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        if (!part.toLower().startsWith("charset=")) continue;
        QByteArray value = part.mid(8).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}
}  // namespace

std::optional<QString> HttpGetReply::text() const {
    // The documents fetched here are JSON, whose encoding is UTF-8: read as Latin-1, a reply that
    // declares no charset would turn Chinese into mojibake that still parses.
    const QByteArray charset = charsetOf(contentType).value_or(QByteArrayLiteral("UTF-8"));
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) return std::nullopt;
    QString decoded = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;
    return decoded;
}

NetworkHttpGetClient::NetworkHttpGetClient() : m_network(std::make_unique<QNetworkAccessManager>()) {}

NetworkHttpGetClient::~NetworkHttpGetClient() = default;

QCoro::Task<HttpGetReply> NetworkHttpGetClient::get(QUrl url, std::chrono::milliseconds timeout) {
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->get(request));
    QNetworkReply *raw = reply.get();
    bool timedOut = false;
    // The timer lives on the reply, so it goes with it when the request ends first.
    QTimer::singleShot(timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    co_await raw;
    if (timedOut)
        throw HttpGetError(QStringLiteral("No answer from %1 within %2 ms").arg(url.toString()).arg(timeout.count()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw HttpGetError(QStringLiteral("%1: %2").arg(url.toString(), reply->errorString()));
    co_return HttpGetReply{status.toInt(), reply->readAll(), reply->rawHeader("Content-Type")};
}
