/*
 * Sends sync operations to, and fetches records from, one cloud function, with an "action" field
 * telling it which of the two is meant. Push and pull both build a JSON body and hand it to a
 * session helper, which is given the call as an action together with the app future and the clock.
 * The reply then passes through one check that turns refusals and failed calls into a StateError,
 * so the callers see data only from accepted answers. Pull goes on to validate the shape of that
 * data before it builds a result.
 */
#include "data/sync/cloudbase_sync_gateway.h"

#include <QtCore/QJsonArray>

namespace {
const QString kFunction = QStringLiteral("sync_records");
const QString kFallbackMessage = QStringLiteral("CloudBase 同步请求失败。");
}  // namespace

// The default argument covers only an omitted clock; an explicit null is replaced by the system
// clock here.
CloudBaseSyncGateway::CloudBaseSyncGateway(CloudBaseClient::AppFuture app, std::shared_ptr<Clock> clock)
    : m_app(std::move(app)), m_clock(clock ? std::move(clock) : Clock::system()) {}

// A call can succeed in transport and still be refused by the function, so both layers are checked
// here.
QJsonValue CloudBaseSyncGateway::checkAnswer(const CloudBaseFunctionResult &result) {
    if (result.success) {
        if (result.data.isObject()) {
            const QJsonObject data = result.data.toObject();
            const QJsonValue code = data.value(QLatin1String("code"));
            // Only a text code marks a refusal: {"code":"DENIED","message":"no"} throws "DENIED:
            // no", while a numeric code is returned as ordinary data.
            if (code.isString()) {
                const QJsonValue message = data.value(QLatin1String("message"));
                throw StateError(code.toString() + QStringLiteral(": ") +
                                 (message.isString() ? message.toString() : kFallbackMessage));
            }
        }
        return result.data;
    }
    const QString message = result.message.isEmpty() ? kFallbackMessage : result.message;
    throw StateError(result.code.isEmpty() ? message : result.code + QStringLiteral(": ") + message);
}

namespace {
QCoro::Task<QJsonValue> callSyncFunction(std::shared_ptr<CloudBaseApp> app, QJsonObject data) {
    const CloudBaseFunctionResult result = co_await app->callFunction(kFunction, data);
    co_return CloudBaseSyncGateway::checkAnswer(result);
}

QCoro::Task<QJsonValue> callWithFreshSession(CloudBaseClient::AppFuture app, QJsonObject data,
                                             std::shared_ptr<Clock> clock) {
    // The bound action holds its own copy of the body, so running it more than once sends the same
    // request.
    std::function<QCoro::Task<QJsonValue>(std::shared_ptr<CloudBaseApp>)> action =
        std::bind(callSyncFunction, std::placeholders::_1, data);
    co_return co_await CloudBaseClient::withFreshSession<QJsonValue>(app, action, clock);
}
}  // namespace

QCoro::Task<> CloudBaseSyncGateway::push(QList<SyncOperation> operations, QString userId) {
    QJsonArray ops;
    for (const SyncOperation &op : operations) ops.append(op.toJson());
    QJsonObject data;
    data.insert(QStringLiteral("action"), QStringLiteral("push"));
    data.insert(QStringLiteral("userId"), userId);
    data.insert(QStringLiteral("operations"), ops);
    co_await callWithFreshSession(m_app, data, m_clock);
}

QCoro::Task<SyncPullResult> CloudBaseSyncGateway::pull(std::optional<Instant> since, QString userId,
                                                       std::optional<QString>) {
    QJsonObject data;
    data.insert(QStringLiteral("action"), QStringLiteral("pull"));
    data.insert(QStringLiteral("userId"), userId);
    // A first pull sends an explicit null, so the "since" key is present in every request.
    data.insert(QStringLiteral("since"),
                since ? QJsonValue(since->toUtc().toIsoString()) : QJsonValue(QJsonValue::Null));
    const QJsonValue answer = co_await callWithFreshSession(m_app, data, m_clock);

    // An answer that is not an object becomes an empty one here and is then refused by the
    // "records" check.
    const QJsonObject body = answer.toObject();
    const QJsonValue records = body.value(QLatin1String("records"));
    const QJsonValue cursor = body.value(QLatin1String("cursor"));
    if (!records.isArray()) throw StateError(QStringLiteral("CloudBase pull answer has no \"records\" list."));
    if (!cursor.isString()) throw StateError(QStringLiteral("CloudBase pull answer has no \"cursor\" text."));
    // The cursor is parsed before any record, so an unreadable one fails the whole pull instead of
    // yielding rows without a position to continue from.
    const auto parsedCursor = Instant::tryParse(cursor.toString());
    if (!parsedCursor) throw StateError(QStringLiteral("CloudBase pull answer has an unreadable cursor."));

    SyncPullResult result;
    for (const QJsonValue &r : records.toArray()) result.records.append(SyncRecord::fromJson(r.toObject()));
    result.cursor = parsedCursor->toUtc();
    // Only a JSON true counts; a missing field, 1 or "true" all mean that there are no more rows.
    result.hasMore = body.value(QLatin1String("hasMore")) == QJsonValue(true);
    co_return result;
}
