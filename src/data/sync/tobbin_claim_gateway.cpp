/*
 * Builds the body of a claim request, checks the reply against the claim and tells a refusal from
 * other errors by its text. The functions are static and keep no request state, so an
 * implementation of claim() can use them around its own transport.
 */
#include "data/sync/tobbin_claim_gateway.h"

#include "core/app_error.h"

OrderedJsonObject TobbinClaimGateway::requestBody(const QString &deviceId, const QString &executionId,
                                                  const QString &taskId, const QString &workerId) {
    // Only the worker id is trimmed; the other ids are sent exactly as given.
    const QString worker = workerId.trimmed();
    return OrderedJsonObject::written([&](JsonWriter &w) {
        w.beginObject();
        w.field("taskId", taskId);
        w.field("executionId", executionId);
        w.field("deviceId", deviceId);
        if (!worker.isEmpty()) w.field("workerId", worker);
        w.endObject();
    });
}

TobbinClaimResult TobbinClaimGateway::readReply(const QJsonValue &reply, const QString &taskId,
                                                const QString &executionId) {
    if (!reply.isObject()) throw StateError(QStringLiteral("Claim reply is not an object"));
    const QJsonObject o = reply.toObject();
    const auto text = [&o](const char *key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString()) throw StateError(QStringLiteral("Claim reply lacks \"%1\"").arg(QLatin1String(key)));
        return v.toString();
    };
    // Read in this order, so the first missing key is the one named in the error. An empty text
    // passes here, but an empty id still has to equal the claimed one.
    TobbinClaimResult result{text("taskId"), text("executionId"), text("status")};
    if (result.taskId != taskId || result.executionId != executionId)
        throw StateError(QStringLiteral("Claim reply grants task %1 (%2), not the claimed %3 (%4)")
                             .arg(result.taskId, result.executionId, taskId, executionId));
    return result;
}

// Looks for a marker anywhere in the text, with case significant, so the server's wording may be
// wrapped in a longer message.
bool TobbinClaimGateway::isRefusal(const QString &errorText) {
    static const QStringList markers{QStringLiteral("NOT_CLAIMABLE"), QStringLiteral("不可领取"),
                                     QStringLiteral("尚未确认"), QStringLiteral("已被领取"),
                                     QStringLiteral("其它 Worker")};
    for (const QString &m : markers)
        if (errorText.contains(m)) return true;
    return false;
}
