#pragma once

#include "core/account_region.h"
#include "core/instant.h"
#include "core/json/ordered_json_object.h"
#include "data/sync/pocketbase_auth_store.h"
#include "data/sync/shared_future.h"
#include "data/sync/sync_backend_config.h"
#include "core/app_error.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;

// A failed request: the HTTP status (0 when no answer came) and the server's JSON reply
// ({"status","message","data"}). Its text carries both, so callers can search it for codes.
class PocketBaseClientError : public QuillmereException {
public:
    PocketBaseClientError(QString url, int status, QJsonObject response, QString transportError = {},
                          bool isAbort = false);

    int status() const { return m_status; }
    const QJsonObject &response() const { return m_response; }
    const QString &url() const { return m_url; }
    bool isAbort() const { return m_isAbort; }
    // The reply's "message" as text ("" when absent).
    QString responseMessage() const;

private:
    static QString describe(int status, const QJsonObject &response, const QString &transportError);
    QString m_url;
    int m_status;
    QJsonObject m_response;
    bool m_isAbort;
};

struct PocketBaseListOptions {
    QString filter;
    QString sort;
    bool skipTotal = false;
};

struct PocketBaseListResult {
    int page = 1;
    int perPage = 0;
    std::int64_t totalItems = 0;  // -1 with skipTotal
    std::int64_t totalPages = 0;
    QList<QJsonObject> items;
};

struct PocketBaseAuthResult {
    QString token;
    QJsonObject record;
    QJsonObject response;  // the whole reply
};

// A value bound into a filter placeholder.
using PocketBaseFilterValue = std::variant<std::nullptr_t, bool, std::int64_t, double, QString, Instant>;

namespace pocketbase_client {
// "2025-03-07 09:05:03.042Z": UTC, a blank between date and time, milliseconds.
QString serverDateText(const Instant &time);
// Reads a server date text (or any ISO-8601 time) as UTC; absent when it does not parse or its
// year has not four digits.
std::optional<Instant> parseServerDate(const QString &text);
}  // namespace pocketbase_client

// A client of one PocketBase server. It keeps one network manager, so requests reuse connections,
// and sends the session's token in the Authorization header. Redirects are followed only within the
// server's own origin; any other is a failure. Every failure is a PocketBaseClientError. Lives on
// the thread that made it.
class PocketBaseClient {
public:
    static constexpr int kTransferTimeoutMs = 30000;

    explicit PocketBaseClient(QString baseUrl,
                              std::shared_ptr<PocketBaseAuthStore> authStore = std::make_shared<PocketBaseAuthStore>());
    ~PocketBaseClient();
    PocketBaseClient(const PocketBaseClient &) = delete;
    PocketBaseClient &operator=(const PocketBaseClient &) = delete;

    const QString &baseUrl() const { return m_baseUrl; }
    PocketBaseAuthStore &authStore() const { return *m_authStore; }
    const std::shared_ptr<PocketBaseAuthStore> &authStorePtr() const { return m_authStore; }
    // How long a request may go without any data before it fails (tests shorten it).
    void setTransferTimeout(int millis);

    // Auth collections. Each successful authentication or refresh saves the new session.
    QCoro::Task<PocketBaseAuthResult> authWithPassword(QString collection, QString identity, QString password);
    QCoro::Task<QString> requestOtp(QString collection, QString email);  // the otpId
    QCoro::Task<PocketBaseAuthResult> authWithOtp(QString collection, QString otpId, QString code);
    QCoro::Task<PocketBaseAuthResult> authRefresh(QString collection);

    // Records. A list reply that is not a page of records, and a create or update reply that is not
    // the saved record (it has the id), fail with a PocketBaseClientError of status 200.
    QCoro::Task<PocketBaseListResult> getList(QString collection, int page, int perPage,
                                              PocketBaseListOptions options = {});
    // Bodies are sent with their keys in the order they were written.
    QCoro::Task<QJsonObject> create(QString collection, OrderedJsonObject body);
    QCoro::Task<QJsonObject> update(QString collection, QString id, OrderedJsonObject body);

    // Any route of the server ("/api/..."), with the session's token; the decoded JSON reply
    // (null for an empty one).
    QCoro::Task<QJsonValue> send(QString path, QByteArray method = "GET",
                                 std::optional<OrderedJsonObject> body = std::nullopt,
                                 QList<std::pair<QString, QString>> query = {});

    // Binds {:name} placeholders as literals: texts quoted with inner quotes escaped, times as server
    // date texts. Throws ArgumentError for a placeholder without a value, and for a text ending in a
    // backslash, which the server's filter syntax cannot quote.
    static QString filter(const QString &expression, const QHash<QString, PocketBaseFilterValue> &params);

    // ---- one shared client per server -----------------------------------------------------------
    // The pending or finished client of a server address (one trailing "/" removed). The first caller
    // starts its creation (restoring the stored session); everyone shares it.
    static SharedFuture<std::shared_ptr<PocketBaseClient>> shared(const QString &serverAddress);
    static QCoro::Task<std::shared_ptr<PocketBaseClient>> forConfig(SyncBackendConfig config);
    // "pocketbase.auth." and the address's host, or "pocketbase.auth" without one.
    static QString authStorageKeyForUrl(const QString &address);
    // The region whose server alone holds a stored session.
    static QCoro::Task<std::optional<AccountRegion>> storedSessionRegion();
    // Forgets every shared client (tests).
    static void resetShared();

private:
    QCoro::Task<QJsonValue> request(QByteArray method, QString path, QList<std::pair<QString, QString>> query,
                                    std::optional<OrderedJsonObject> body);
    // Refuses a reply without a token and a user record, leaving the session as it was.
    PocketBaseAuthResult takeAuthResponse(const QString &path, const QJsonValue &reply);
    QJsonObject savedRecord(const QString &path, const QJsonValue &reply) const;
    PocketBaseClientError unexpectedReply(const QString &path, const QString &what) const;
    static QString collectionPath(const QString &collection);

    QString m_baseUrl;
    std::shared_ptr<PocketBaseAuthStore> m_authStore;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
