#include "data/sync/pocketbase_sync_gateway.h"

#include "core/log_categories.h"

#include <QtCore/QJsonArray>
#include <limits>

using pocketbase_client::parseServerDate;
using pocketbase_client::serverDateText;

namespace {
std::int64_t readInteger(const QJsonValue &value, const char *field) {
    if (value.isDouble()) {
        // Casting a real beyond the 64-bit range is undefined.
        const double d = value.toDouble();
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            throw FormatError(QStringLiteral("sync row: \"%1\" is out of range").arg(QLatin1String(field)));
        return static_cast<std::int64_t>(d);
    }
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

// A row another writer left broken (an empty time, a revision that is no number) must not block the
// record for good: our readable version replaces it.
std::optional<Instant> rowTime(const QJsonObject &row) {
    const QJsonValue value = row.value(QLatin1String("updated_at"));
    return value.isString() ? parseServerDate(value.toString()) : std::nullopt;
}

std::optional<std::int64_t> rowRevision(const QJsonObject &row) {
    try {
        return readInteger(row.value(QLatin1String("revision")), "revision");
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

QString serverText(const Instant &time, const SyncRecord &record) {
    if (!sync_time::isStorable(time))
        throw SyncRecordRejected(
            QStringLiteral("%1: the time %2 cannot be stored on the server").arg(record.key(), time.toIsoString()));
    return serverDateText(time);
}

// A refusal of the row's content (a text over 5,000 characters, JSON over 1 MB): sending it again
// would only fail again.
bool isFieldValidationRefusal(const PocketBaseClientError &error) {
    if (error.status() != 400) return false;
    const QJsonValue data = error.response().value(QLatin1String("data"));
    return data.isObject() && !data.toObject().isEmpty();
}
// The row as written: its keys in a fixed order, the payload's keys as the record holds them.
OrderedJsonObject rowBody(const SyncOperation &op, std::int64_t revision, const QString &updatedAt,
                          const std::optional<QString> &deletedAt, const std::optional<QString> &owner = {}) {
    const SyncRecord &record = op.record;
    return OrderedJsonObject::written([&](JsonWriter &w) {
        w.beginObject();
        w.field("entity_type", record.entityType);
        w.field("record_id", record.recordId);
        w.field("revision", revision);
        w.field("updated_at", updatedAt);
        w.key("payload");
        if (record.payload.isEmpty()) {
            w.beginObject();
            w.field("id", record.recordId);
            w.endObject();
        } else {
            w.rawValue(record.payload.text());
        }
        w.field("operation_id", op.id);
        if (deletedAt) w.field("deleted_at", *deletedAt);
        if (owner) w.field("owner", *owner);
        w.endObject();
    });
}
}  // namespace

PocketBaseSyncGateway::PocketBaseSyncGateway(SharedFuture<std::shared_ptr<PocketBaseClient>> client)
    : m_client(std::move(client)) {}

PocketBaseSyncGateway::PocketBaseSyncGateway(std::shared_ptr<PocketBaseClient> client)
    : PocketBaseSyncGateway(SharedFuture<std::shared_ptr<PocketBaseClient>>::fromValue(std::move(client))) {}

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
    const auto time = rowTime(*row);
    if (!time) return true;
    const std::int64_t rowMillis = millis(*time);
    const std::int64_t pushedMillis = millis(pushed.updatedAt);
    if (pushedMillis != rowMillis) return pushedMillis > rowMillis;
    const auto revision = rowRevision(*row);
    return !revision || pushed.revision > *revision;
}

std::int64_t PocketBaseSyncGateway::revisionToWrite(const SyncRecord &pushed, const std::optional<QJsonObject> &row) {
    const auto revision = row ? rowRevision(*row) : std::nullopt;
    if (!revision) return std::max<std::int64_t>(pushed.revision, 1);
    if (pushed.revision > *revision) return pushed.revision;
    return *revision < std::numeric_limits<std::int64_t>::max() ? *revision + 1 : *revision;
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
    std::exception_ptr refusal;
    try {
        co_await writeOne(client, op, userId);
    } catch (const PocketBaseClientError &e) {
        if (!isFieldValidationRefusal(e) || isUniquenessConflict(e)) throw;
        refusal = std::current_exception();
    }
    if (refusal) {
        try {
            std::rethrow_exception(refusal);
        } catch (const PocketBaseClientError &e) {
            throw SyncRecordRejected(op.record.key() + QStringLiteral(": ") + e.message());
        }
    }
}

QCoro::Task<> PocketBaseSyncGateway::writeOne(PocketBaseClient &client, SyncOperation op, QString userId) {
    const SyncRecord &record = op.record;
    // The server's filter cannot quote a text that ends in a backslash, so such a record can never be
    // looked up: refuse it rather than fail every pass.
    if (record.recordId.endsWith(QLatin1Char('\\')) || record.entityType.endsWith(QLatin1Char('\\')))
        throw SyncRecordRejected(record.key() + QStringLiteral(": an id ending in a backslash cannot be synced"));
    const QString updatedAt = serverText(record.updatedAt, record);
    const std::optional<QString> deletedAt =
        record.deletedAt ? std::optional<QString>(serverText(*record.deletedAt, record)) : std::nullopt;
    std::optional<QJsonObject> row = co_await findRow(client, userId, record);
    if (!replacesRow(record, row)) co_return;

    if (row) {
        bool vanished = false;
        try {
            const OrderedJsonObject body = rowBody(op, revisionToWrite(record, row), updatedAt, deletedAt);
            co_await client.update(kCollection, row->value(QLatin1String("id")).toString(), body);
            co_return;
        } catch (const PocketBaseClientError &e) {
            if (e.status() != 404) throw;
            vanished = true;
        }
        if (vanished) row.reset();
    }

    std::exception_ptr createFailure;
    try {
        const OrderedJsonObject body = rowBody(op, revisionToWrite(record, std::nullopt), updatedAt, deletedAt, userId);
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
    const OrderedJsonObject body = rowBody(op, revisionToWrite(record, found), updatedAt, deletedAt);
    co_await client.update(kCollection, found->value(QLatin1String("id")).toString(), body);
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
            expression +=
                QStringLiteral(" && (server_updated_at > {:since} || (server_updated_at = {:since} && id > {:after}))");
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
    for (const QJsonObject &row : page.items) {
        try {
            result.records.append(recordFromRow(row));
        } catch (const FormatError &e) {
            qCWarning(lcSync).noquote() << "Skipped an unreadable sync row" << row.value(QLatin1String("id")).toString()
                                        << e.message();
            result.unreadableRows.append(row.value(QLatin1String("id")).toString());
        }
    }
    // The cursor is the server's own time of the last row it can read; with none, where this pull
    // started (absent on a first pull).
    if (since) result.cursor = since->toUtc();
    for (auto it = page.items.crbegin(); it != page.items.crend(); ++it) {
        const QJsonValue stamp = it->value(QLatin1String("server_updated_at"));
        const auto time = stamp.isString() ? parseServerDate(stamp.toString()) : std::nullopt;
        if (!time) continue;
        result.cursor = *time;
        result.cursorRowId = it->value(QLatin1String("id")).toString();
        break;
    }
    result.hasMore = static_cast<std::int64_t>(page.page) * page.perPage < page.totalItems;
    co_return result;
}
