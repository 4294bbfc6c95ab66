#pragma once

#include "core/instant.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtHttpServer/QAbstractHttpServer>
#include <functional>
#include <optional>

// A PocketBase server in the test process, over real HTTP on loopback, that behaves like the real
// one for everything our client uses:
// - the auth collection "users": password and one-time-code sign-in, token refresh (JWT-shaped
//   HS256 tokens with an "exp" claim), sign-up and updates of one's own record;
// - base collections such as "sync_records" (unique owner + entity_type + record_id,
//   "server_updated_at" kept by the server, rows visible and writable only by their owner; a create
//   whose owner is missing or not the signed-in user is refused with 400, as the owner rule does):
//   list with filter, sort, page, perPage and skipTotal, create, update; texts over 5,000
//   characters and JSON over 1 MB refused with the server's validation errors;
// - one-time codes that expire after 3 minutes and allow 5 attempts in that time (then 429);
// - exact paths: a trailing slash is another route (404);
// - PocketBase's error shapes ({"status","message","data"}, "validation_not_unique") and date format;
// - GET /api/system-mails.
// Further routes (the account and claim routes) are added with addRoute; they win over built-ins.
class PocketBaseEmulator : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;                      // "GET", "POST", "PATCH", ...
        QString path;                           // decoded, without the query
        QHash<QString, QString> query;          // decoded as a Go server does ('+' is a blank)
        QHash<QByteArray, QByteArray> headers;  // lower-case names
        QByteArray body;
        QJsonValue json;                  // the body as JSON; undefined when absent or not JSON
        std::optional<QJsonObject> auth;  // the user of a valid token (as a user record)
        QHash<QString, QString> params;   // {name} segments of an added route
    };
    struct Response {
        int status = 200;
        QJsonValue body;
        static Response json(const QJsonValue &body, int status = 200) { return {status, body}; }
        // {"status","message","data"}
        static Response error(int status, const QString &message, const QJsonObject &data = {});
        static Response notFound();
    };
    using Handler = std::function<Response(const Request &)>;

    enum class FieldType { Text, Number, Bool, Date, Json, Relation, AutodateCreate, AutodateCreateUpdate };
    struct Field {
        QString name;
        FieldType type;
    };
    struct CollectionSpec {
        QString name;
        QList<Field> fields;      // "id" is implied
        QString ownerField;       // set: rows belong to the signed-in user in this field
        QStringList uniqueIndex;  // fields that are unique together
    };

    struct Otp {
        QString id;
        QString email;
        QString code;
        QString userId;
        Instant issuedAt;
    };

    // The server's limits.
    static constexpr int kMaxTextLength = 5000;          // characters of a text field
    static constexpr qsizetype kMaxJsonBytes = 1 << 20;  // a JSON field
    static constexpr int kOtpLifetimeSeconds = 180;
    static constexpr int kMaxOtpAttempts = 5;  // per code within its lifetime, then 429

    explicit PocketBaseEmulator(QObject *parent = nullptr);
    ~PocketBaseEmulator() override;

    // Listens on 127.0.0.1 on a free port; returns the port.
    quint16 start();
    QString url() const;  // "http://127.0.0.1:<port>"

    // ---- time: the server's clock (dates and token expiry); frozen for ties and expiry tests ----
    void freezeTime(std::optional<Instant> at);
    void advanceTime(std::int64_t millis);  // moves a frozen clock
    Instant now() const;
    void setTokenLifetimeSeconds(std::int64_t seconds) { m_tokenLifetime = seconds; }

    // ---- users ----
    QString addUser(const QString &email, const QString &password, const QString &name = {}, bool verified = true);
    std::optional<QJsonObject> user(const QString &id) const;
    std::optional<QJsonObject> userByEmail(const QString &email) const;
    void setUserField(const QString &id, const QString &field, const QJsonValue &value);
    QString tokenFor(const QString &userId) const;  // a valid token as if signed in now
    std::optional<Otp> lastOtp(const QString &email) const;
    Otp issueOtp(const QString &userId);  // as request-otp would
    // A code for that user sent to another address (binding an address to an account).
    Otp issueOtpTo(const QString &userId, const QString &email);
    // Consumes the code with that id when it matches and has not expired; none otherwise (the code
    // stays).
    std::optional<Otp> takeOtp(const QString &otpId, const QString &code);
    bool hasOtp(const QString &otpId) const;
    // Counts one attempt at the code with that id; false once it had kMaxOtpAttempts within
    // kOtpLifetimeSeconds, and the route answers 429 (every route that checks a code counts).
    bool countOtpAttempt(const QString &otpId);
    bool isExpired(const Otp &otp) const;
    void setUserPassword(const QString &id, const QString &password);
    void removeUser(const QString &id);
    // {"token","record"} as a sign-in of that user answers.
    QJsonObject authReply(const QString &userId) const;
    // The account server refuses the password sign-in of an unverified address ("请先验证邮箱").
    void setRequireVerifiedEmail(bool require) { m_requireVerified = require; }

    // ---- collections and rows ----
    void addCollection(const CollectionSpec &spec);
    QList<QJsonObject> rows(const QString &collection) const;  // every row, any owner, insertion order
    // Writes a row as the server would (id and server dates filled in), bypassing the rules.
    QJsonObject insertRow(const QString &collection, const QJsonObject &fields);
    void clearRows(const QString &collection);

    // ---- routes ----
    // Pattern segments like "{id}" match one path segment; method "*" matches any.
    void addRoute(const QByteArray &method, const QString &pattern, Handler handler);
    // Runs before every request; a returned response is sent instead of the normal one.
    void setInterceptor(std::function<std::optional<Response>(const Request &)> interceptor) {
        m_interceptor = std::move(interceptor);
    }

    // ---- GET /api/system-mails ----
    void setSystemMailsReply(const QJsonValue &reply, int status = 200);

    // ---- what happened ----
    int requestCount() const { return m_requestCount; }
    int connectionCount() const { return m_connectionCount; }
    QStringList requestLog() const { return m_log; }  // "METHOD /path?query"
    void clearLog() { m_log.clear(); }

    // Shared helpers.
    static QString dateText(const Instant &t);  // "2025-03-07 09:05:03.042Z"
    static std::optional<Instant> parseDate(const QString &text);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    // Rows keep their values in field order, texts as QString, so filters read them without
    // converting anything.
    struct Cell {
        QString text;
        double number = 0;
        QJsonValue json;
    };
    struct Row {
        QString id;
        QList<Cell> cells;
    };
    struct Collection {
        CollectionSpec spec;
        QHash<QString, int> fieldIndex;  // field name -> cell index
        QList<Row> rows;
        QHash<QString, qsizetype> byId;
        QHash<QString, qsizetype> byUnique;
    };
    struct UserEntry {
        QJsonObject record;
        QString password;
    };
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };

    Response dispatch(Request &request);
    std::optional<Response> builtIn(Request &request);
    std::optional<QJsonObject> authenticate(const Request &request) const;

    // users
    Response authWithPassword(const Request &r);
    Response requestOtp(const Request &r);
    Response authWithOtp(const Request &r);
    Response authRefresh(const Request &r);
    Response createUser(const Request &r);
    Response updateUser(const Request &r, const QString &id);
    Response authResponse(const QString &userId) const;
    QJsonObject publicUser(const QJsonObject &record, bool self) const;
    QString makeToken(const QString &userId) const;

    // base collections
    Response listRows(const Request &r, Collection &c);
    Response viewRow(const Request &r, Collection &c, const QString &id);
    Response createRow(const Request &r, Collection &c);
    Response updateRow(const Request &r, Collection &c, const QString &id);
    bool visibleTo(const Collection &c, const Row &row, const std::optional<QJsonObject> &auth) const;
    std::optional<Response> applyFields(Collection &c, Row &row, const QJsonObject &body, bool creating,
                                        const QString &failMessage);
    static QString uniqueKey(const Collection &c, const Row &row);
    std::optional<Response> checkUnique(const Collection &c, const Row &row, const QString &failMessage) const;
    void store(Collection &c, Row row, std::optional<qsizetype> at);
    QJsonObject output(const Collection &c, const Row &row) const;
    QString newId();

    QHash<QString, Collection> m_collections;
    QHash<QString, UserEntry> m_users;
    QList<Otp> m_otps;
    QHash<QString, QList<Instant>> m_otpAttempts;  // by otpId
    QList<Route> m_routes;
    std::function<std::optional<Response>(const Request &)> m_interceptor;
    QJsonValue m_systemMailsReply;
    int m_systemMailsStatus = 200;
    std::optional<Instant> m_frozen;
    std::int64_t m_tokenLifetime = 7 * 24 * 3600;
    QByteArray m_secret;
    quint16 m_port = 0;
    int m_requestCount = 0;
    int m_connectionCount = 0;
    QStringList m_log;
    quint64 m_idCounter = 0;
    bool m_requireVerified = false;
};
