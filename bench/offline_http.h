#pragma once

#include "data/remote/http_get_client.h"

#include <QCoro/QCoroTask>

// A network that never answers, for benchmarks of screens that would fetch remote documents (the
// supervisor's idle phrases): what is shipped stays.
class OfflineHttp final : public HttpGetClient {
public:
    QCoro::Task<HttpGetReply> get(QUrl, std::chrono::milliseconds) override {
        throw HttpGetError(QStringLiteral("offline"));
        co_return HttpGetReply{};
    }
};
