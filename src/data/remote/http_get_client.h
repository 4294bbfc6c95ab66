#pragma once

#include "core/app_error.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// One answered GET: any status counts as an answer.
struct HttpGetReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;  // the Content-Type header as sent; empty when absent

    // The body in the character set the reply declares, UTF-8 when it declares none. None for a
    // character set this build cannot decode, or for bytes that are not valid in it.
    std::optional<QString> text() const;
};

// A GET that got no answer: a network failure, or no complete answer within the time-out.
class HttpGetError : public QuillmereException {
public:
    using QuillmereException::QuillmereException;
};

// Plain unauthenticated GETs of public documents, each with the caller's own time-out for the
// whole request.
class HttpGetClient {
public:
    virtual ~HttpGetClient() = default;
    // Raises HttpGetError when no answer came.
    virtual QCoro::Task<HttpGetReply> get(QUrl url, std::chrono::milliseconds timeout) = 0;
};

class NetworkHttpGetClient final : public HttpGetClient {
public:
    NetworkHttpGetClient();
    ~NetworkHttpGetClient() override;
    QCoro::Task<HttpGetReply> get(QUrl url, std::chrono::milliseconds timeout) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
};
