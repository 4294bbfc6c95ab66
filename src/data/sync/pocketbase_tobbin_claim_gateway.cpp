/*
 * Claims a task by posting it to the server through the shared client, and gives back either the
 * reply read as a result or a StateError with the refusal's text.
 */
#include "data/sync/pocketbase_tobbin_claim_gateway.h"

#include "core/app_error.h"
#include "data/sync/pocketbase_auth_store.h"
#include "data/sync/pocketbase_client.h"

PocketBaseTobbinClaimGateway::PocketBaseTobbinClaimGateway(SharedFuture<std::shared_ptr<PocketBaseClient>> client)
    : m_client(std::move(client)) {}

PocketBaseTobbinClaimGateway::PocketBaseTobbinClaimGateway(std::shared_ptr<PocketBaseClient> client)
    : PocketBaseTobbinClaimGateway(SharedFuture<std::shared_ptr<PocketBaseClient>>::fromValue(std::move(client))) {}

QCoro::Task<TobbinClaimResult> PocketBaseTobbinClaimGateway::claim(QString deviceId, QString executionId,
                                                                   QString taskId, QString workerId) {
    const std::shared_ptr<PocketBaseClient> client = co_await m_client.get();
    // Checked only after the await, since creating the shared client is what restores a stored
    // session.
    if (client->authStore().token().isEmpty()) throw StateError(kSignedOutMessage);
    QJsonValue reply;
    std::optional<QString> refusal;
    try {
        reply = co_await client->send(kRoute, "POST", requestBody(deviceId, executionId, taskId, workerId));
    } catch (const PocketBaseClientError &e) {
        // Without a JSON reply, as when no answer came (status 0), the client error passes through
        // unchanged, so callers can tell it from a refusal.
        if (e.response().isEmpty()) throw;
        const QString message = e.responseMessage();
        refusal = message.isEmpty() ? e.message() : message;
    }
    if (refusal) throw StateError(*refusal);
    co_return readReply(reply, taskId, executionId);
}
