#pragma once

#include "data/sync/cloudbase_client.h"
#include "data/sync/sync_gateway.h"

// The sync backend over the CloudBase cloud function "sync_records".
class CloudBaseSyncGateway final : public SyncGateway {
public:
    explicit CloudBaseSyncGateway(CloudBaseClient::AppFuture app, std::shared_ptr<Clock> clock = Clock::system());

    QCoro::Task<> push(QList<SyncOperation> operations, QString userId) override;
    // Rows sharing one time are not paged through here: afterRowId is ignored.
    QCoro::Task<SyncPullResult> pull(std::optional<Instant> since, QString userId,
                                     std::optional<QString> afterRowId = std::nullopt) override;

    // Fails with a StateError for a refusal or a failed call; returns the answer's data otherwise.
    static QJsonValue checkAnswer(const CloudBaseFunctionResult &result);

private:
    CloudBaseClient::AppFuture m_app;
    std::shared_ptr<Clock> m_clock;
};
