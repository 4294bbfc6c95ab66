#pragma once

#include "core/clock.h"
#include "data/sync/cloudbase_client.h"
#include "data/sync/tobbin_claim_gateway.h"

// The claim call as the CloudBase cloud function "claim_tobbin_task".
class CloudBaseTobbinClaimGateway final : public TobbinClaimGateway {
public:
    static inline const QString kFunction = QStringLiteral("claim_tobbin_task");

    explicit CloudBaseTobbinClaimGateway(CloudBaseClient::AppFuture app,
                                         std::shared_ptr<Clock> clock = Clock::system());

    QCoro::Task<TobbinClaimResult> claim(QString deviceId, QString executionId, QString taskId,
                                         QString workerId) override;

    // The call's data, or StateError: "code: message" for a refusal (the data's code, else the call's).
    static QJsonValue checkAnswer(const CloudBaseFunctionResult &result);

private:
    CloudBaseClient::AppFuture m_app;
    std::shared_ptr<Clock> m_clock;
};
