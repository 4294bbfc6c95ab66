#pragma once

#include "data/sync/shared_future.h"
#include "data/sync/tobbin_claim_gateway.h"

#include <memory>

class PocketBaseClient;

// The claim call as the PocketBase server's route POST /api/quillmere/claim-tobbin.
class PocketBaseTobbinClaimGateway final : public TobbinClaimGateway {
public:
    static inline const QString kRoute = QStringLiteral("/api/quillmere/claim-tobbin");
    static inline const QString kSignedOutMessage = QStringLiteral("UNAUTHENTICATED: 必须登录后才能领取任务。");

    explicit PocketBaseTobbinClaimGateway(SharedFuture<std::shared_ptr<PocketBaseClient>> client);
    explicit PocketBaseTobbinClaimGateway(std::shared_ptr<PocketBaseClient> client);

    // StateError with the server's message (else the client error's text) for an HTTP refusal.
    QCoro::Task<TobbinClaimResult> claim(QString deviceId, QString executionId, QString taskId,
                                         QString workerId) override;

private:
    SharedFuture<std::shared_ptr<PocketBaseClient>> m_client;
};
