#include "data/sync/pocketbase_sync_gateway.h"

#include "core/clock.h"

#include <QtCore/QJsonArray>

using pocketbase_client::parseServerDate;
using pocketbase_client::serverDateText;

namespace {
std::int64_t readInteger(const QJsonValue &value, const char *field) {
    if (value.isDouble()) return static_cast<std::int64_t>(value.toDouble());
    bool ok = false;
    const std::int64_t parsed = value.toVariant().toString().toLongLong(&ok);
    if (!ok) throw FormatError(QStringLiteral("sync row: \"%1\" is not an integer").arg(QLatin1String(field)));
    return parsed;
}

Instant readTime(const QJsonValue &value, const char *field) {
    const auto parsed = value.isString() ? parseServerDate(value.toString()) : std::nullopt;
    if (!parsed) throw FormatError(QStringLiteral("sync row: \"%1\" is not a date").arg(QLatin1String(field)));
    return *parsed;
}

bool isNonEmptyText(const QJsonValue &value) { return value.isString() && !value.toString().isEmpty(); }

// The row keeps milliseconds only: compare at that precision, or a version pushed again would
// always look newer than its own stored copy.
std::int64_t millis(const Instant &t) { return t.millisSinceEpoch(); }
}  // namespace

PocketBaseSyncGateway::PocketBaseSyncGateway(SharedFuture<std::shared_ptr<PocketBaseClient>> client,
                                             std::shared_ptr<Clock> clock)
    : m_client(std::move(client)), m_clock(clock ? std::move(clock) : Clock::system()) {}

PocketBaseSyncGateway::PocketBaseSyncGateway(std::shared_ptr<PocketBaseClient> client, std::shared_ptr<Clock> clock)
    : PocketBaseSyncGateway(SharedFuture<std::shared_ptr<PocketBaseClient>>::fromValue(std::move(client)),
                            std::move(clock)) {}

QCoro::Task<std::shared_ptr<PocketBaseClient>> PocketBaseSyncGateway::signedInClient() {
    auto client = co_await m_client.get();
    if (client->authStore().token().isEmpty())
        throw StateError(QStringLiteral("UNAUTHENTICATED: 必须登录后才能同步。"));
    co_return client;
}

bool PocketBaseSyncGateway::replacesRow(const SyncRecord &pushed, const std::optional<QJsonObject> &row) {
    if (!row) return true;
    // A tombstone beats a live version whatever the times, as in the devices' conflict rule: were a
    // later live row to keep an earlier tombstone out, the deleting device would keep its tombstone
    // while everyone else kept the row.
    const bool rowDeleted = isNonEmptyText(row->value(QLatin1String("deleted_at")));
    if (rowDeleted != pushed.isDeleted()) return pushed.isDeleted();
    const std::int64_t rowTime = millis(readTime(row->value(QLatin1String("updated_at")), "updated_at"));
    const std::int64_t pushedTime = millis(pushed.updatedAt);
    if (pushedTime != rowTime) return pushedTime > rowTime;
    return pushed.revision > readInteger(row->value(QLatin1String("revision")), "revision");
}

std::int64_t PocketBaseSyncGateway::revisionToWrite(const SyncRecord &pushed, const std::optional<QJsonObject> &row) {
    if (!row) return std::max<std::int64_t>(pushed.revision, 1);
    const std::int64_t rowRevision = readInteger(row->value(QLatin1String("revision")), "revision");
    return pushed.revision > rowRevision ? pushed.revision : rowRevision + 1;
}

SyncRecord PocketBaseSyncGateway::recordFromRow(const QJsonObject &row) {
    SyncRecord r;
    r.entityType = row.value(QLatin1String("entity_type")).toString();
    r.recordId = row.value(QLatin1String("record_id")).toString();
    r.revision = readInteger(row.value(QLatin1String("revision")), "revision");
    r.updatedAt = readTime(row.value(QLatin1String("updated_at")), "updated_at");
    const QJsonValue deleted = row.value(QLatin1String("deleted_at"));
    if (isNonEmptyText(deleted)) r.deletedAt = readTime(deleted, "deleted_at");
    r.payload = row.value(QLatin1String("payload")).toObject();
    return r;
}

bool PocketBaseSyncGateway::isUniquenessConflict(const PocketBaseClientError &error) {
    if (error.status() != 400) return false;
    const QJsonValue data = error.response().value(QLatin1String("data"));
    if (data.isObject()) {
        const QJsonObject fields = data.toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (!it.value().isObject()) continue;
            const QJsonValue code = it.value().toObject().value(QLatin1String("code"));
            if (code.toVariant().toString().contains(QLatin1String("unique"))) return true;
        }
    }
    return error.responseMessage().toLower().contains(QLatin1String("unique"));
}

QCoro::Task<std::optional<QJsonObject>> PocketBaseSyncGateway::findRow(PocketBaseClient &client, QString userId,
                                                                       SyncRecord record) {
    // (Statements, not braced lists: g++ 12 can destroy a braced temporary twice when a coroutine
    // unwinds.)
    QHash<QString, PocketBaseFilterValue> params;
    params.insert(QStringLiteral("owner"), userId);
    params.insert(QStringLiteral("entityType"), record.entityType);
    params.insert(QStringLiteral("recordId"), record.recordId);
    const QString filter = PocketBaseClient::filter(
        QStringLiteral("owner = {:owner} && entity_type = {:entityType} && record_id = {:recordId}"), params);
    PocketBaseListOptions options;
    options.filter = filter;
    const PocketBaseListResult page = co_await client.getList(kCollection, 1, 1, options);
    if (page.items.isEmpty()) co_return std::nullopt;
    co_return page.items.first();
}

QCoro::Task<> PocketBaseSyncGateway::push(QList<SyncOperation> operations, QString userId) {
    if (operations.size() > kMaxOperationsPerPush) throw StateError(QStringLiteral("单次最多同步 100 条变更。"));
    auto client = co_await signedInClient();
    for (const SyncOperation &op : operations) co_await pushOne(*client, op, userId);
}

QCoro::Task<> PocketBaseSyncGateway::pushOne(PocketBaseClient &client, SyncOperation op, QString userId) {
    const SyncRecord &record = op.record;
    std::optional<QJsonObject> row = co_await findRow(client, userId, record);
    if (!replacesRow(record, row)) co_return;

    const auto bodyFor = [&](const std::optional<QJsonObject> &target) {
        QJsonObject body{
            {QStringLiteral("entity_type"), record.entityType},
            {QStringLiteral("record_id"), record.recordId},
            {QStringLiteral("revision"), static_cast<qint64>(revisionToWrite(record, target))},
            {QStringLiteral("updated_at"), serverDateText(record.updatedAt)},
            {QStringLiteral("payload"), record.payload.isEmpty() ? QJsonObject{{QStringLiteral("id"), record.recordId}}
                                                                 : record.payload},
            {QStringLiteral("operation_id"), op.id},
        };
        if (record.deletedAt) body.insert(QStringLiteral("deleted_at"), serverDateText(*record.deletedAt));
        return body;
    };

    if (row) {
        bool vanished = false;
        try {
            co_await client.update(kCollection, row->value(QLatin1String("id")).toString(), bodyFor(row));
            co_return;
        } catch (const PocketBaseClientError &e) {
            if (e.status() != 404) throw;
            vanished = true;
        }
        if (vanished) row.reset();
    }

    std::exception_ptr createFailure;
    try {
        QJsonObject body = bodyFor(std::nullopt);
        body.insert(QStringLiteral("owner"), userId);
        co_await client.create(kCollection, body);
        co_return;
    } catch (const PocketBaseClientError &e) {
        if (e.status() != 404 && !isUniquenessConflict(e)) throw;
        createFailure = std::current_exception();
    }

    // Another device wrote the row meanwhile: the replace rule decides again against that row.
    const std::optional<QJsonObject> found = co_await findRow(client, userId, record);
    if (!found) std::rethrow_exception(createFailure);
    if (!replacesRow(record, found)) co_return;
    co_await client.update(kCollection, found->value(QLatin1String("id")).toString(), bodyFor(found));
}

QCoro::Task<SyncPullResult> PocketBaseSyncGateway::pull(std::optional<Instant> since, QString userId,
                                                        std::optional<QString> afterRowId) {
    auto client = co_await signedInClient();
    QHash<QString, PocketBaseFilterValue> params;
    params.insert(QStringLiteral("owner"), userId);
    QString expression = QStringLiteral("owner = {:owner}");
    if (since) {
        params.insert(QStringLiteral("since"), since->toUtc());
        if (afterRowId) {
            // Rows sharing the cursor time are paged through by id, so a run of them longer than a
            // page cannot stall the cursor.
            params.insert(QStringLiteral("after"), *afterRowId);
            expression += QStringLiteral(
                " && (server_updated_at > {:since} || (server_updated_at = {:since} && id > {:after}))");
        } else {
            expression += QStringLiteral(" && server_updated_at >= {:since}");
        }
    }
    PocketBaseListOptions options;
    options.filter = PocketBaseClient::filter(expression, params);
    options.sort = QStringLiteral("server_updated_at,id");
    const PocketBaseListResult page = co_await client->getList(kCollection, 1, kPullPageSize, options);

    SyncPullResult result;
    result.records.reserve(page.items.size());
    for (const QJsonObject &row : page.items) result.records.append(recordFromRow(row));
    if (!page.items.isEmpty()) {
        const QJsonObject &last = page.items.last();
        result.cursor = readTime(last.value(QLatin1String("server_updated_at")), "server_updated_at");
        result.cursorRowId = last.value(QLatin1String("id")).toString();
    } else {
        result.cursor = since ? since->toUtc() : m_clock->nowUtc();
    }
    result.hasMore = static_cast<std::int64_t>(page.page) * page.perPage < page.totalItems;
    co_return result;
}
