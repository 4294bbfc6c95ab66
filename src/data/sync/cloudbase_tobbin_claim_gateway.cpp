/*
 * Claims a task by sending the four ids to a cloud function and reading its reply into a claim
 * result. The request runs as an action inside the client's session helper, and its answer is
 * checked before it leaves that action. A refusal therefore surfaces as a StateError from within
 * the helper, and only an object without a code reaches the reply reader.
 */
#include "data/sync/cloudbase_tobbin_claim_gateway.h"

#include "core/app_error.h"

#include <functional>

namespace {

QCoro::Task<QJsonValue> callClaimFunction(std::shared_ptr<CloudBaseApp> app, QJsonObject data) {
    const CloudBaseFunctionResult result = co_await app->callFunction(CloudBaseTobbinClaimGateway::kFunction, data);
    co_return CloudBaseTobbinClaimGateway::checkAnswer(result);
}

}  // namespace

CloudBaseTobbinClaimGateway::CloudBaseTobbinClaimGateway(CloudBaseClient::AppFuture app, std::shared_ptr<Clock> clock)
    : m_app(std::move(app)), m_clock(std::move(clock)) {}

QJsonValue CloudBaseTobbinClaimGateway::checkAnswer(const CloudBaseFunctionResult &result) {
    if (result.success) {
        if (!result.data.isObject()) throw StateError(QStringLiteral("Claim reply is not an object"));
        const QJsonObject data = result.data.toObject();
        const QJsonValue code = data.value(QLatin1String("code"));
        // A missing or null code means that the claim was accepted; every other value, even 0 or
        // false, is a refusal.
        if (code.isUndefined() || code.isNull()) return data;
        const QJsonValue message = data.value(QLatin1String("message"));
        // A code that is not text is converted, so 403 with the message "busy" is reported as
        // "403: busy".
        const QString codeText = code.isString() ? code.toString() : code.toVariant().toString();
        throw StateError(codeText + QStringLiteral(": ") +
                         (message.isString() ? message.toString() : QStringLiteral("任务不可领取。")));
    }
    const QString message = result.message.isEmpty() ? QStringLiteral("领取任务失败。") : result.message;
    throw StateError(result.code.isEmpty() ? message : result.code + QStringLiteral(": ") + message);
}

QCoro::Task<TobbinClaimResult> CloudBaseTobbinClaimGateway::claim(QString deviceId, QString executionId, QString taskId,
                                                                  QString workerId) {
    // The body is built once and bound into the action, so repeated runs of the action would send
    // the same ids.
    std::function<QCoro::Task<QJsonValue>(std::shared_ptr<CloudBaseApp>)> action = std::bind(
        callClaimFunction, std::placeholders::_1, requestBody(deviceId, executionId, taskId, workerId).toQt());
    const QJsonValue data = co_await CloudBaseClient::withFreshSession<QJsonValue>(m_app, action, m_clock);
    co_return readReply(data, taskId, executionId);
}
