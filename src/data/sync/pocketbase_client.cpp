/*
 * Talks to a PocketBase server over HTTP and keeps one shared client per server address. The API
 * calls build a path with a query or JSON body and pass them to request(); those that sign in,
 * list or save records check the reply's shape before using it. request() reads the token from the
 * session store and takeAuthResponse() puts a new one there, so a sign-in takes effect on the next
 * call. Failures of a call surface as PocketBaseClientError, with status 0 when no HTTP answer
 * came and 200 when the answer had the wrong shape. shared() restores the stored session before it
 * hands out a client.
 */
#include "data/sync/pocketbase_client.h"

#include "build_settings.h"
#include "core/delete_later.h"
#include "data/sync/pb_auth_storage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QCoro/QCoroNetworkReply>
#include <cmath>
#include <limits>

// ---- errors ----------------------------------------------------------------------------------------

PocketBaseClientError::PocketBaseClientError(QString url, int status, QJsonObject response, QString transportError,
                                             bool isAbort)
    : QuillmereException(describe(status, response, transportError)),
      m_url(std::move(url)),
      m_status(status),
      m_response(std::move(response)),
      m_isAbort(isAbort) {}

// The constructor calls this for the base class, which is initialised before the members, so the
// response is read here before it is moved away. A failed connection reads like
// "ClientResponseError 0: Connection refused {}".
QString PocketBaseClientError::describe(int status, const QJsonObject &response, const QString &transportError) {
    QString text = QStringLiteral("ClientResponseError %1: ").arg(status);
    if (!transportError.isEmpty()) text += transportError + QLatin1Char(' ');
    text += QString::fromUtf8(QJsonDocument(response).toJson(QJsonDocument::Compact));
    return text;
}

// Gives an empty text when the server sent no message, for instance when the error body was not
// JSON.
QString PocketBaseClientError::responseMessage() const {
    const QJsonValue message = m_response.value(QLatin1String("message"));
    return message.isString() ? message.toString() : message.toVariant().toString();
}

// ---- dates -----------------------------------------------------------------------------------------

namespace pocketbase_client {

// Milliseconds are cut, not rounded: 45999 microseconds give ".045", so the text never names a
// moment after the given one. With a four-digit year the text has 24 characters, which fits the
// buffer with its end mark.
QString serverDateText(const Instant &time) {
    const Instant::Fields f = time.toUtc().fields();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03dZ", f.year, f.month, f.day, f.hour, f.minute,
                  f.second, f.microsecond / 1000);
    return QString::fromLatin1(buf);
}

std::optional<Instant> parseServerDate(const QString &text) {
    QString iso = text;
    const qsizetype blank = iso.indexOf(QLatin1Char(' '));
    // The server writes a blank between date and time where ISO 8601 has a "T"; only the first
    // blank is replaced.
    if (blank >= 0) iso[blank] = QLatin1Char('T');
    const auto parsed = Instant::tryParse(iso);
    // The server keeps four-digit years: anything else is not a date it wrote.
    if (!parsed || parsed->toUtc().fields().year < 1 || parsed->toUtc().fields().year > 9999) return std::nullopt;
    return parsed->toUtc();
}

}  // namespace pocketbase_client

// ---- the client ------------------------------------------------------------------------------------

namespace {
// Encodes reserved characters too, so a value cannot alter the structure of the URL: "a&b" becomes
// "a%26b" and stays one query value, "a/b" becomes "a%2Fb" and stays one path segment.
QByteArray percent(const QString &text) { return QUrl::toPercentEncoding(text); }
using Query = QList<std::pair<QString, QString>>;

// Up to 2^53 a double holds every whole number exactly, so a count within this limit is not
// rounded on its way through JSON.
constexpr std::int64_t kMaxCount = std::int64_t(1) << 53;

// A whole number within [min, max]; none for anything else (a text, a fraction, a huge real).
std::optional<std::int64_t> wholeNumber(const QJsonValue &value, std::int64_t min, std::int64_t max) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    // The range is checked before the cast, which is undefined for a double that does not fit. The
    // negated form also refuses NaN, and 2.5 fails because its floor is 2. Both limits themselves
    // are allowed.
    if (!(d >= static_cast<double>(min) && d <= static_cast<double>(max)) || d != std::floor(d)) return std::nullopt;
    return static_cast<std::int64_t>(d);
}
}  // namespace

PocketBaseClient::PocketBaseClient(QString baseUrl, std::shared_ptr<PocketBaseAuthStore> authStore)
    : m_baseUrl(std::move(baseUrl)),
      m_authStore(authStore ? std::move(authStore) : std::make_shared<PocketBaseAuthStore>()),
      m_network(std::make_unique<QNetworkAccessManager>()) {
    // Paths begin with a slash, so one at the end of the base would double it.
    if (m_baseUrl.endsWith(QLatin1Char('/'))) m_baseUrl.chop(1);
    // A request that hangs must not hold up every later sync pass.
    m_network->setTransferTimeout(kTransferTimeoutMs);
    // The token and passwords must never follow a redirect to another server.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

void PocketBaseClient::setTransferTimeout(int millis) { m_network->setTransferTimeout(millis); }

// Stands for an answer that arrived with a success status but cannot be used. Callers can tell it
// from a lost connection, which has status 0; the reason takes the place of the transport error
// text.
PocketBaseClientError PocketBaseClient::unexpectedReply(const QString &path, const QString &what) const {
    return PocketBaseClientError(m_baseUrl + path, 200, {}, what);
}

PocketBaseClient::~PocketBaseClient() = default;

QString PocketBaseClient::collectionPath(const QString &collection) {
    return QStringLiteral("/api/collections/") + QString::fromLatin1(percent(collection));
}

// Sends one request and returns the reply's JSON, or throws for a missing answer, a redirect or a
// status from 400 up. The parameters are taken by value because the coroutine suspends while the
// network works, and references to a caller's temporaries could dangle by then.
QCoro::Task<QJsonValue> PocketBaseClient::request(QByteArray method, QString path,
                                                  QList<std::pair<QString, QString>> query,
                                                  std::optional<OrderedJsonObject> body) {
    // The path must arrive already percent-encoded; only query names and values are encoded here.
    // Pairs page=2 and perPage=50 give "?page=2&perPage=50".
    QByteArray url = m_baseUrl.toUtf8() + path.toUtf8();
    for (qsizetype i = 0; i < query.size(); ++i) {
        url += i == 0 ? '?' : '&';
        url += percent(query[i].first) + '=' + percent(query[i].second);
    }
    // fromEncoded takes the bytes as finished, so "%26" is not encoded a second time into "%2526".
    QNetworkRequest request(QUrl::fromEncoded(url, QUrl::StrictMode));
    request.setRawHeader("Accept", "application/json");
    // Read for each request, so a client kept for a long time follows sign-in and sign-out. Signed
    // out, the header is left off entirely.
    const QString token = m_authStore->token();
    if (!token.isEmpty()) request.setRawHeader("Authorization", token.toUtf8());
    QByteArray payload;
    if (body) {
        payload = body->text();
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }

    // The pointer owns the reply from here on, so every throw and return below releases it.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(body ? m_network->sendCustomRequest(request, method, payload)
                                                            : m_network->sendCustomRequest(request, method));
    // Network errors do not throw here; they are read from the reply afterwards.
    co_await reply.get();

    const QString urlText = QString::fromUtf8(url);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status attribute no HTTP answer came at all, so status 0 is reported with Qt's own
    // error text.
    if (!statusAttribute.isValid()) {
        throw PocketBaseClientError(urlText, 0, {}, reply->errorString(),
                                    reply->error() == QNetworkReply::OperationCanceledError);
    }
    const int status = statusAttribute.toInt();
    // A redirect that the same-origin policy refuses still carries its 3xx status. It must end as
    // a failure, or its body would be taken for the result.
    if (status >= 300 && status < 400)
        throw PocketBaseClientError(urlText, status, {}, QStringLiteral("redirect not followed"));
    const QByteArray data = reply->readAll();
    QJsonParseError parseError;
    // An empty body is not parsed, as it is no error in itself. A body that is not JSON also
    // leaves the document null: with an error status the exception then carries an empty response,
    // otherwise the caller gets JSON null and judges by shape.
    const QJsonDocument doc = data.isEmpty() ? QJsonDocument() : QJsonDocument::fromJson(data, &parseError);
    if (status >= 400) throw PocketBaseClientError(urlText, status, doc.isObject() ? doc.object() : QJsonObject());
    if (doc.isObject()) co_return doc.object();
    if (doc.isArray()) co_return doc.array();
    co_return QJsonValue(QJsonValue::Null);
}

// Shared last step of the sign-in calls and the refresh. JSON null turns into an empty object
// here, so an empty reply fails the same check as one without a token. The id must be a text; a
// number counts as missing.
PocketBaseAuthResult PocketBaseClient::takeAuthResponse(const QString &path, const QJsonValue &reply) {
    PocketBaseAuthResult result;
    result.response = reply.toObject();
    result.token = result.response.value(QLatin1String("token")).toString();
    result.record = result.response.value(QLatin1String("record")).toObject();
    // Something in between can answer 200 without a session: saving that would sign the user out.
    if (result.token.isEmpty() || result.record.value(QLatin1String("id")).toString().isEmpty())
        throw unexpectedReply(path, QStringLiteral("the reply holds no session"));
    // Comes after the check, so a bad reply leaves the previous session untouched. Saving runs the
    // listeners, but a store that persists may still be writing on return; await its persisted()
    // when that matters.
    m_authStore->save(result.token, result.record);
    return result;
}

QCoro::Task<PocketBaseAuthResult> PocketBaseClient::authWithPassword(QString collection, QString identity,
                                                                     QString password) {
    QJsonObject body;
    body.insert(QStringLiteral("identity"), identity);
    body.insert(QStringLiteral("password"), password);
    const QString path = collectionPath(collection) + QStringLiteral("/auth-with-password");
    const QJsonValue reply = co_await request("POST", path, Query(), OrderedJsonObject(body));
    co_return takeAuthResponse(path, reply);
}

QCoro::Task<QString> PocketBaseClient::requestOtp(QString collection, QString email) {
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    const QString path = collectionPath(collection) + QStringLiteral("/request-otp");
    const QJsonValue reply = co_await request("POST", path, Query(), OrderedJsonObject(body));
    // A reply without the id gives an empty text, not an exception.
    co_return reply.toObject().value(QLatin1String("otpId")).toString();
}

QCoro::Task<PocketBaseAuthResult> PocketBaseClient::authWithOtp(QString collection, QString otpId, QString code) {
    QJsonObject body;
    body.insert(QStringLiteral("otpId"), otpId);
    // The one-time code travels in the password field; otpId must be the id that requestOtp
    // returned for it.
    body.insert(QStringLiteral("password"), code);
    const QString path = collectionPath(collection) + QStringLiteral("/auth-with-otp");
    const QJsonValue reply = co_await request("POST", path, Query(), OrderedJsonObject(body));
    co_return takeAuthResponse(path, reply);
}

// Sends no body: the stored token in the Authorization header tells the server whose session to
// renew. If the call fails, that token stays in the store.
QCoro::Task<PocketBaseAuthResult> PocketBaseClient::authRefresh(QString collection) {
    const QString path = collectionPath(collection) + QStringLiteral("/auth-refresh");
    const QJsonValue reply = co_await request("POST", path, Query(), std::nullopt);
    co_return takeAuthResponse(path, reply);
}

QCoro::Task<PocketBaseListResult> PocketBaseClient::getList(QString collection, int page, int perPage,
                                                            PocketBaseListOptions options) {
    Query query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("perPage"), QString::number(perPage)});
    if (options.skipTotal) query.append({QStringLiteral("skipTotal"), QStringLiteral("1")});
    if (!options.filter.isEmpty()) query.append({QStringLiteral("filter"), options.filter});
    if (!options.sort.isEmpty()) query.append({QStringLiteral("sort"), options.sort});
    const QString path = collectionPath(collection) + QStringLiteral("/records");
    const QJsonValue replyValue = co_await request("GET", path, query, std::nullopt);
    // An empty or foreign reply must fail: read as an empty page it would move the pull cursor on.
    const QJsonObject reply = replyValue.toObject();
    // A missing field is no number and yields nothing, which fails the test below. The upper limit
    // keeps page and perPage within int for the casts further down.
    const auto pageNumber = wholeNumber(reply.value(QLatin1String("page")), 1, std::numeric_limits<int>::max());
    const auto pageSize = wholeNumber(reply.value(QLatin1String("perPage")), 0, std::numeric_limits<int>::max());
    // With skipTotal the server does not count and reports -1 for both totals, so -1 has to pass.
    const auto totalItems = wholeNumber(reply.value(QLatin1String("totalItems")), -1, kMaxCount);
    const auto totalPages = wholeNumber(reply.value(QLatin1String("totalPages")), -1, kMaxCount);
    if (!replyValue.isObject() || !reply.value(QLatin1String("items")).isArray() || !pageNumber || !pageSize ||
        !totalItems || !totalPages)
        throw unexpectedReply(path, QStringLiteral("the reply is not a record list"));
    PocketBaseListResult result;
    result.page = static_cast<int>(*pageNumber);
    result.perPage = static_cast<int>(*pageSize);
    result.totalItems = *totalItems;
    result.totalPages = *totalPages;
    const QJsonArray items = reply.value(QLatin1String("items")).toArray();
    result.items.reserve(items.size());
    // Entries that are not objects are dropped, so the list can be shorter than the page the
    // server sent.
    for (const QJsonValue &item : items)
        if (item.isObject()) result.items.append(item.toObject());
    co_return result;
}

QCoro::Task<QJsonObject> PocketBaseClient::create(QString collection, OrderedJsonObject body) {
    const QString path = collectionPath(collection) + QStringLiteral("/records");
    const QJsonValue reply = co_await request("POST", path, Query(), std::move(body));
    // Passing the reply through savedRecord() means that returning normally confirms the write;
    // anything doubtful throws.
    co_return savedRecord(path, reply);
}

QCoro::Task<QJsonObject> PocketBaseClient::update(QString collection, QString id, OrderedJsonObject body) {
    // The id is one path segment, so it is encoded separately from the slashes around it.
    const QString path = collectionPath(collection) + QStringLiteral("/records/") + QString::fromLatin1(percent(id));
    const QJsonValue reply = co_await request("PATCH", path, Query(), std::move(body));
    co_return savedRecord(path, reply);
}

QJsonObject PocketBaseClient::savedRecord(const QString &path, const QJsonValue &reply) const {
    // Only the record itself proves the write: an error page or "{}" from something in between
    // would otherwise count as saved and the change would leave the outbox.
    const QJsonObject record = reply.toObject();
    // toString() gives an empty text for an id that is missing or not a text, so both are refused.
    if (record.value(QLatin1String("id")).toString().isEmpty())
        throw unexpectedReply(path, QStringLiteral("the reply is not the saved record"));
    return record;
}

// For endpoints without a method of their own. Apart from the leading slash the path is used as
// given, so the caller encodes it. The reply's shape is not checked: an empty one comes back as
// JSON null.
QCoro::Task<QJsonValue> PocketBaseClient::send(QString path, QByteArray method, std::optional<OrderedJsonObject> body,
                                               QList<std::pair<QString, QString>> query) {
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    co_return co_await request(method, path, query, body);
}

// ---- filters ---------------------------------------------------------------------------------------

namespace {
// Turns a value into the text that stands for it in a filter expression. Texts and dates bring
// their own quotes, so a placeholder is written without quotes around it.
QString filterLiteral(const PocketBaseFilterValue &value) {
    struct Visitor {
        QString operator()(std::nullptr_t) const { return QStringLiteral("null"); }
        QString operator()(bool b) const { return b ? QStringLiteral("true") : QStringLiteral("false"); }
        QString operator()(std::int64_t i) const { return QString::number(i); }
        // 17 significant digits bring back exactly the same double when read: 0.1 is written as
        // 0.10000000000000001.
        QString operator()(double d) const { return QString::number(d, 'g', 17); }
        QString operator()(const Instant &t) const {
            return QLatin1Char('\'') + pocketbase_client::serverDateText(t) + QLatin1Char('\'');
        }
        QString operator()(const QString &s) const {
            // The server ends a quoted text at the first quote not preceded by a backslash and only
            // unescapes \' inside it: a trailing backslash would swallow the closing quote.
            if (s.endsWith(QLatin1Char('\\')))
                throw ArgumentError(QStringLiteral("A filter value cannot end with a backslash."));
            QString quoted = s;
            // Turns it's into 'it\'s'. Other backslashes stay as they are, since the server does
            // not unescape them.
            quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
            return QLatin1Char('\'') + quoted + QLatin1Char('\'');
        }
    };
    return std::visit(Visitor{}, value);
}
}  // namespace

// Replaces each {:name} with the literal of its value. For "name = {:n}" the match spans positions
// 7 to 11: the 7 characters before it are copied, the literal follows, and copying goes on at 11.
// Only the expression is searched, so a value that itself contains "{:x}" is not expanded. A name
// without a value throws, while unused values are ignored.
QString PocketBaseClient::filter(const QString &expression, const QHash<QString, PocketBaseFilterValue> &params) {
    static const QRegularExpression placeholder(QStringLiteral("\\{:(\\w+)\\}"));
    QString out;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(expression);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString name = match.captured(1);
        const auto value = params.constFind(name);
        if (value == params.cend())
            throw ArgumentError(QStringLiteral("No value for the filter placeholder {:%1}.").arg(name));
        out += QStringView(expression).mid(last, match.capturedStart() - last);
        out += filterLiteral(*value);
        last = match.capturedEnd();
    }
    out += QStringView(expression).mid(last);
    return out;
}

// ---- shared clients --------------------------------------------------------------------------------

namespace {
using ClientFuture = SharedFuture<std::shared_ptr<PocketBaseClient>>;

// Created on first use and deliberately never deleted: the table itself then has no destructor
// that runs after the application object is gone. The post routine empties it while the
// application shuts down.
QHash<QString, ClientFuture> &sharedClients() {
    static QHash<QString, ClientFuture> *table = [] {
        auto *t = new QHash<QString, ClientFuture>();
        // Network managers must go before the application does.
        qAddPostRoutine([] { PocketBaseClient::resetShared(); });
        return t;
    }();
    return *table;
}

// Lets an address with and without a final slash find the same table entry and so the same
// session.
QString normalizedBase(const QString &address) {
    QString base = address;
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

QCoro::Task<std::shared_ptr<PocketBaseClient>> createClient(QString baseUrl) {
    const QString key = PocketBaseClient::authStorageKeyForUrl(baseUrl);
    // Read first because the store takes over the old session in its constructor. The key is
    // captured by value since later writes outlive this coroutine.
    const std::optional<QString> stored = co_await PbAuthStorage::read(key);
    auto store = std::make_shared<PocketBasePrefsAuthStore>(
        stored, [key](QString text) -> QCoro::Task<> { return PbAuthStorage::write(key, text); });
    co_return std::make_shared<PocketBaseClient>(baseUrl, store);
}
}  // namespace

// Keeps the future in the table, not the finished client. A second caller that arrives while the
// stored session is still being read joins the same future, so two clients with separate sessions
// cannot arise for one address.
SharedFuture<std::shared_ptr<PocketBaseClient>> PocketBaseClient::shared(const QString &serverAddress) {
    const QString base = normalizedBase(serverAddress);
    auto &table = sharedClients();
    auto it = table.find(base);
    if (it == table.end()) it = table.insert(base, ClientFuture::start(createClient(base)));
    return *it;
}

// Only the server address counts: configurations that agree in it share a client and its session.
QCoro::Task<std::shared_ptr<PocketBaseClient>> PocketBaseClient::forConfig(SyncBackendConfig config) {
    co_return co_await shared(config.serverAddress).get();
}

// Drops only the table's own references; a client still held elsewhere lives on. The next shared()
// call builds a new one from the stored text.
void PocketBaseClient::resetShared() { sharedClients().clear(); }

// The key depends on the host alone, not on scheme, port or path, and falls back to a common name
// when no host can be read. Saved sessions are found under this name, so changing its form would
// lose them.
QString PocketBaseClient::authStorageKeyForUrl(const QString &address) {
    const QUrl url(normalizedBase(address));
    if (url.isValid() && !url.host().isEmpty()) return QStringLiteral("pocketbase.auth.") + url.host();
    return QStringLiteral("pocketbase.auth");
}

// Looks only at whether a session text is stored for each region's server, not at whether its
// token is still valid. An error while reading counts as no answer.
QCoro::Task<std::optional<AccountRegion>> PocketBaseClient::storedSessionRegion() {
    try {
        const auto china =
            co_await PbAuthStorage::read(authStorageKeyForUrl(QString::fromUtf8(build_settings::kPocketBaseUrlChina)));
        const auto international = co_await PbAuthStorage::read(
            authStorageKeyForUrl(QString::fromUtf8(build_settings::kPocketBaseUrlInternational)));
        const bool hasChina = china && !china->isEmpty();
        const bool hasInternational = international && !international->isEmpty();
        // Equal flags mean both or neither, and in both cases the stored sessions do not single
        // out a region.
        if (hasChina == hasInternational) co_return std::nullopt;
        co_return hasChina ? AccountRegion::china : AccountRegion::international;
    } catch (...) {
        co_return std::nullopt;
    }
}
