/*
 * Emulates a PocketBase server in memory on a loopback port. handleRequest() turns the HTTP
 * request into a Request, resolves its token to a user and lets dispatch() find a handler among
 * the interceptor, added routes and built-in endpoints. Built-in handlers work on the user map,
 * the list of one-time codes and the collections, whose rows are reached by position through two
 * indexes. Stamps, token expiry and code expiry all read now(), so freezing or advancing the clock
 * moves them together.
 */
#include "support/pocketbase_emulator.h"

#include "support/pocketbase_filter.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QTcpServer>
#include <algorithm>
#include <stdexcept>

namespace {
const QString kUsers = QStringLiteral("users");
const QString kUsersCollectionId = QStringLiteral("_pb_users_auth_");

QByteArray base64Url(const QByteArray &bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString decodeQueryPart(QByteArray part) {
    // Plus signs have to be replaced before percent-decoding, or an encoded plus would turn into a
    // blank as well: "a+b%2Bc" becomes "a b+c".
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

QJsonObject fieldError(const QString &code, const QString &message) {
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
}

// The size of a JSON value as the server counts it: its compact encoding.
qsizetype jsonSize(const QJsonValue &v) {
    if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).size();
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).size();
    // UTF-8 bytes plus the two quotes, so "é" counts as 4. Numbers, booleans and null count as a
    // flat 8 below.
    if (v.isString()) return v.toString().toUtf8().size() + 2;
    return 8;
}

// Go's strconv.Atoi: an optional sign and decimal digits, nothing else, within 64 bits.
std::optional<std::int64_t> goAtoi(const QString &text) {
    // The pattern is needed because toLongLong() accepts surrounding blanks: " 7" is refused here
    // while "+7" gives 7. A number too large for 64 bits passes the pattern and is caught by `ok`.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const std::int64_t v = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// Go's strconv.ParseBool.
std::optional<bool> goParseBool(const QString &text) {
    // The spellings are a closed list: "True" is accepted, "tRUE" and "yes" give no value.
    static const QStringList yes{"1", "t", "T", "TRUE", "true", "True"};
    static const QStringList no{"0", "f", "F", "FALSE", "false", "False"};
    if (yes.contains(text)) return true;
    if (no.contains(text)) return false;
    return std::nullopt;
}

bool looksLikeEmail(const QString &email) {
    // A rough check: something on both sides of the first "@" and no blanks. "a@b" passes, "@b"
    // and "a@" do not.
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at < email.size() - 1 && !email.contains(QLatin1Char(' '));
}
}  // namespace

PocketBaseEmulator::Response PocketBaseEmulator::Response::error(int status, const QString &message,
                                                                 const QJsonObject &data) {
    return {status, QJsonObject{{QStringLiteral("status"), status},
                                {QStringLiteral("message"), message},
                                {QStringLiteral("data"), data}}};
}

PocketBaseEmulator::Response PocketBaseEmulator::Response::notFound() {
    return error(404, QStringLiteral("The requested resource wasn't found."));
}

PocketBaseEmulator::PocketBaseEmulator(QObject *parent) : QAbstractHttpServer(parent) {
    // Each emulator signs with its own random key, so a token from one instance does not verify on
    // another.
    m_secret = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_systemMailsReply = QJsonObject{{QStringLiteral("items"), QJsonArray()}};
    // The collection each emulator starts with. Rows are visible to their owner, and the unique
    // index allows one row per owner, entity type and record id; a second create with the same
    // three is refused.
    addCollection({QStringLiteral("sync_records"),
                   {{QStringLiteral("owner"), FieldType::Relation},
                    {QStringLiteral("entity_type"), FieldType::Text},
                    {QStringLiteral("record_id"), FieldType::Text},
                    {QStringLiteral("revision"), FieldType::Number},
                    {QStringLiteral("updated_at"), FieldType::Date},
                    {QStringLiteral("deleted_at"), FieldType::Date},
                    {QStringLiteral("payload"), FieldType::Json},
                    {QStringLiteral("operation_id"), FieldType::Text},
                    {QStringLiteral("server_updated_at"), FieldType::AutodateCreateUpdate},
                    {QStringLiteral("created"), FieldType::AutodateCreate},
                    {QStringLiteral("updated"), FieldType::AutodateCreateUpdate}},
                   QStringLiteral("owner"),
                   {QStringLiteral("owner"), QStringLiteral("entity_type"), QStringLiteral("record_id")}});
}

PocketBaseEmulator::~PocketBaseEmulator() = default;

quint16 PocketBaseEmulator::start() {
    m_port = listen(QHostAddress::LocalHost, 0);
    // listen() creates the underlying server, so the counter can be attached only after it. It
    // counts connections, whereas m_requestCount counts requests, and one connection may carry
    // several.
    for (QTcpServer *server : servers())
        connect(server, &QTcpServer::newConnection, this, [this] { ++m_connectionCount; });
    return m_port;
}

QString PocketBaseEmulator::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

// ---- time ------------------------------------------------------------------------------------------

void PocketBaseEmulator::freezeTime(std::optional<Instant> at) {
    // Cut to whole milliseconds, because dateText() prints no more than that; otherwise a stamp
    // read back would differ from the frozen clock.
    m_frozen = at ? std::optional<Instant>(Instant::fromMicrosUtc(at->millisSinceEpoch() * 1000)) : std::nullopt;
}

void PocketBaseEmulator::advanceTime(std::int64_t millis) {
    // Without a frozen clock this does nothing; real time cannot be pushed forward.
    if (m_frozen) m_frozen = m_frozen->addMicros(millis * 1000);
}

Instant PocketBaseEmulator::now() const {
    if (m_frozen) return *m_frozen;
    return Instant::fromMicrosUtc(QDateTime::currentMSecsSinceEpoch() * 1000);
}

QString PocketBaseEmulator::dateText(const Instant &t) {
    // Fixed-width UTC text such as "2024-05-01 08:03:09.045Z", where 45678 microseconds print as
    // 045. Because of the fixed width, comparing two such texts as strings also orders them by
    // time, which sorting in listRows() relies on.
    const Instant::Fields f = t.toUtc().fields();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03dZ", f.year, f.month, f.day, f.hour, f.minute, f.second,
                             f.microsecond / 1000);
}

std::optional<Instant> PocketBaseEmulator::parseDate(const QString &text) {
    QString iso = text.trimmed();
    const qsizetype blank = iso.indexOf(QLatin1Char(' '));
    // dateText() separates date and time with a blank, the ISO parser is given a "T". Text that
    // cannot be parsed gives no value, which applyFields() stores as an empty date.
    if (blank >= 0) iso[blank] = QLatin1Char('T');
    auto parsed = Instant::tryParse(iso);
    if (!parsed) return std::nullopt;
    return Instant::fromMicrosUtc(parsed->millisSinceEpoch() * 1000);  // the server keeps milliseconds
}

QString PocketBaseEmulator::newId() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(15);
    // The bound of 36 leaves out the terminating zero that ends the array.
    for (int i = 0; i < 15; ++i) id.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(36)]));
    return id;
}

// ---- HTTP ------------------------------------------------------------------------------------------

bool PocketBaseEmulator::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket) {
    // Counted before routing, so refused and unknown requests are included.
    ++m_requestCount;
    Request request;
    switch (httpRequest.method()) {
    case QHttpServerRequest::Method::Get: request.method = "GET"; break;
    case QHttpServerRequest::Method::Post: request.method = "POST"; break;
    case QHttpServerRequest::Method::Patch: request.method = "PATCH"; break;
    case QHttpServerRequest::Method::Put: request.method = "PUT"; break;
    case QHttpServerRequest::Method::Delete: request.method = "DELETE"; break;
    case QHttpServerRequest::Method::Options: request.method = "OPTIONS"; break;
    case QHttpServerRequest::Method::Head: request.method = "HEAD"; break;
    default: request.method = "UNKNOWN"; break;
    }
    const QUrl url = httpRequest.url();
    request.path = url.path(QUrl::FullyDecoded);
    // The query stays encoded until it has been split, so an encoded "&" inside a filter value
    // does not end the pair.
    const QByteArray rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray &pair : rawQuery.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        const QString key = decodeQueryPart(eq < 0 ? pair : pair.left(eq));
        // The first value of a repeated key wins. A key without "=" is stored with an empty value,
        // which listRows() treats like a missing parameter.
        if (!request.query.contains(key))
            request.query.insert(key, eq < 0 ? QString() : decodeQueryPart(pair.mid(eq + 1)));
    }
    // Names are lowered so that authenticate() finds "authorization" however the client wrote it.
    for (const auto &[name, value] : httpRequest.headers()) request.headers.insert(name.toLower(), value);
    request.body = httpRequest.body();
    if (!request.body.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        // A body that does not parse leaves request.json untouched and is not an error here; what
        // to answer is up to the handler.
        if (error.error == QJsonParseError::NoError)
            request.json = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    m_log.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path +
                 (rawQuery.isEmpty() ? QString() : QLatin1Char('?') + QString::fromUtf8(rawQuery)));
    // A bad or missing token just leaves auth empty. Handlers decide whether that matters, and the
    // interceptor and added routes see the same result.
    request.auth = authenticate(request);

    const Response response = dispatch(request);
    // A response whose body is neither object nor array, such as a 204, is written with no
    // content.
    QByteArray body;
    if (response.body.isObject())
        body = QJsonDocument(response.body.toObject()).toJson(QJsonDocument::Compact);
    else if (response.body.isArray())
        body = QJsonDocument(response.body.toArray()).toJson(QJsonDocument::Compact);
    auto responder = makeResponder(httpRequest, socket);
    responder.write(body, QByteArrayLiteral("application/json"),
                    static_cast<QHttpServerResponder::StatusCode>(response.status));
    return true;
}

void PocketBaseEmulator::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    const QByteArray body = QJsonDocument(Response::notFound().body.toObject()).toJson(QJsonDocument::Compact);
    makeResponder(request, socket)
        .write(body, QByteArrayLiteral("application/json"), QHttpServerResponder::StatusCode::NotFound);
}

void PocketBaseEmulator::addRoute(const QByteArray &method, const QString &pattern, Handler handler) {
    // A segment in braces matches whatever stands in its place: "/api/x/{id}" matches "/api/x/7"
    // and puts "7" under "id" in the params.
    m_routes.append({method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler)});
}

// Tries the interceptor, then added routes in the order they were added, then the built-in
// endpoints. An added route can therefore replace a built-in one, and an interceptor that returns
// no value lets the request go on.
PocketBaseEmulator::Response PocketBaseEmulator::dispatch(Request &request) {
    if (m_interceptor)
        if (auto intercepted = m_interceptor(request)) return *intercepted;
    // The server's router matches paths exactly: "/api/collections/x/records/" is another route.
    if (request.path.size() > 1 && request.path.endsWith(QLatin1Char('/'))) return Response::notFound();
    const QStringList segments = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const Route &route : m_routes) {
        if (route.method != "*" && route.method != request.method) continue;
        if (route.segments.size() != segments.size()) continue;
        QHash<QString, QString> params;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i) {
            const QString &p = route.segments[i];
            if (p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}')))
                params.insert(p.mid(1, p.size() - 2), segments[i]);
            else
                match = p == segments[i];
        }
        if (!match) continue;
        request.params = params;
        return route.handler(request);
    }
    if (auto response = builtIn(request)) return *response;
    return Response::notFound();
}

// Returning no value means that no endpoint fits, which dispatch() turns into a 404. Users are
// handled apart from the other collections, so names in m_collections are looked up only when the
// path is not under "users".
std::optional<PocketBaseEmulator::Response> PocketBaseEmulator::builtIn(Request &r) {
    const QStringList s = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (s.size() == 2 && s[0] == QLatin1String("api") && s[1] == QLatin1String("system-mails") && r.method == "GET") {
        // With an error status the configured reply is ignored and the usual error body is sent in
        // its place.
        if (m_systemMailsStatus >= 400)
            return Response::error(m_systemMailsStatus, m_systemMailsStatus == 404
                                                            ? QStringLiteral("The requested resource wasn't found.")
                                                            : QStringLiteral("Something went wrong."));
        return Response::json(m_systemMailsReply, m_systemMailsStatus);
    }
    // This check also makes sure that s[2] and s[3] exist for the code below.
    if (s.size() < 4 || s[0] != QLatin1String("api") || s[1] != QLatin1String("collections")) return std::nullopt;
    const QString &name = s[2];
    if (name == kUsers) {
        if (s.size() == 4 && r.method == "POST") {
            if (s[3] == QLatin1String("auth-with-password")) return authWithPassword(r);
            if (s[3] == QLatin1String("request-otp")) return requestOtp(r);
            if (s[3] == QLatin1String("auth-with-otp")) return authWithOtp(r);
            if (s[3] == QLatin1String("auth-refresh")) return authRefresh(r);
            if (s[3] == QLatin1String("records")) return createUser(r);
        }
        if (s.size() == 5 && s[3] == QLatin1String("records") && r.method == "PATCH") return updateUser(r, s[4]);
        return std::nullopt;
    }
    auto it = m_collections.find(name);
    if (it == m_collections.end() || s[3] != QLatin1String("records")) return std::nullopt;
    if (s.size() == 4 && r.method == "GET") return listRows(r, *it);
    if (s.size() == 4 && r.method == "POST") return createRow(r, *it);
    if (s.size() == 5 && r.method == "GET") return viewRow(r, *it, s[4]);
    if (s.size() == 5 && r.method == "PATCH") return updateRow(r, *it, s[4]);
    return std::nullopt;
}

void PocketBaseEmulator::setSystemMailsReply(const QJsonValue &reply, int status) {
    m_systemMailsReply = reply;
    m_systemMailsStatus = status;
}

// ---- tokens and users ------------------------------------------------------------------------------

QString PocketBaseEmulator::makeToken(const QString &userId) const {
    // A JWT is header, payload and signature, each base64url-encoded and joined by dots; the
    // signature covers the first two parts as encoded. Expiry is in seconds: at second 1000 with a
    // lifetime of 60 it is 1060.
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QJsonObject claims{
        {QStringLiteral("collectionId"), kUsersCollectionId},
        {QStringLiteral("exp"), static_cast<qint64>(now().millisSinceEpoch() / 1000 + m_tokenLifetime)},
        {QStringLiteral("id"), userId},
        {QStringLiteral("refreshable"), true},
        {QStringLiteral("type"), QStringLiteral("auth")}};
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray signingInput = header + '.' + payload;
    const QByteArray signature =
        base64Url(QMessageAuthenticationCode::hash(signingInput, m_secret, QCryptographicHash::Sha256));
    return QString::fromLatin1(signingInput + '.' + signature);
}

QString PocketBaseEmulator::tokenFor(const QString &userId) const { return makeToken(userId); }

std::optional<QJsonObject> PocketBaseEmulator::authenticate(const Request &request) const {
    QByteArray token = request.headers.value("authorization").trimmed();
    // The token is accepted with or without the "Bearer " prefix.
    if (token.startsWith("Bearer ")) token = token.mid(7).trimmed();
    if (token.isEmpty()) return std::nullopt;
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) return std::nullopt;
    // The signature is computed over the text as received, before anything is decoded, so the
    // claims are read only once it matches.
    const QByteArray expected =
        base64Url(QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], m_secret, QCryptographicHash::Sha256));
    if (expected != parts[2]) return std::nullopt;
    const auto claimsBytes = QByteArray::fromBase64Encoding(parts[1], QByteArray::Base64UrlEncoding);
    if (!claimsBytes) return std::nullopt;
    const QJsonObject claims = QJsonDocument::fromJson(*claimsBytes).object();
    // A token expires at its `exp` second, not after it: with 1060 it works at 1059 and fails at
    // 1060.
    if (claims.value(QLatin1String("exp")).toInteger() <= now().millisSinceEpoch() / 1000) return std::nullopt;
    // The user has to exist still, so removeUser() ends their tokens. The caller gets a copy of
    // the record, which does not follow later changes.
    const auto it = m_users.constFind(claims.value(QLatin1String("id")).toString());
    if (it == m_users.cend()) return std::nullopt;
    return it->record;
}

// Adds the user without looking for a duplicate address; createUser() does that check first. The
// password is kept beside the record and not in it, so replies built from the record do not
// contain it.
QString PocketBaseEmulator::addUser(const QString &email, const QString &password, const QString &name, bool verified) {
    const QString id = newId();
    const QString stamp = dateText(now());
    m_users.insert(id, {QJsonObject{{QStringLiteral("collectionId"), kUsersCollectionId},
                                    {QStringLiteral("collectionName"), kUsers},
                                    {QStringLiteral("id"), id},
                                    {QStringLiteral("email"), email},
                                    {QStringLiteral("emailVisibility"), false},
                                    {QStringLiteral("verified"), verified},
                                    {QStringLiteral("name"), name},
                                    {QStringLiteral("avatar"), QString()},
                                    {QStringLiteral("created"), stamp},
                                    {QStringLiteral("updated"), stamp}},
                        password});
    return id;
}

std::optional<QJsonObject> PocketBaseEmulator::user(const QString &id) const {
    const auto it = m_users.constFind(id);
    if (it == m_users.cend()) return std::nullopt;
    return it->record;
}

std::optional<QJsonObject> PocketBaseEmulator::userByEmail(const QString &email) const {
    for (const UserEntry &u : m_users)
        if (u.record.value(QLatin1String("email")).toString().compare(email, Qt::CaseInsensitive) == 0) return u.record;
    return std::nullopt;
}

// Sets or adds a single field, leaving the "updated" stamp as it was. An unknown id is ignored.
void PocketBaseEmulator::setUserField(const QString &id, const QString &field, const QJsonValue &value) {
    auto it = m_users.find(id);
    if (it != m_users.end()) it->record.insert(field, value);
}

std::optional<PocketBaseEmulator::Otp> PocketBaseEmulator::lastOtp(const QString &email) const {
    // Codes are appended as they are issued, so walking backwards finds the newest one for the
    // address.
    for (auto it = m_otps.crbegin(); it != m_otps.crend(); ++it)
        if (it->email.compare(email, Qt::CaseInsensitive) == 0) return *it;
    return std::nullopt;
}

PocketBaseEmulator::Otp PocketBaseEmulator::issueOtp(const QString &userId) {
    // Eight digits without a leading zero: the upper bound is exclusive, so codes run from
    // 10000000 to 99999998. The code is filed under the address in the user's record, and an
    // earlier code remains valid beside it.
    Otp otp{newId(), m_users.value(userId).record.value(QLatin1String("email")).toString(),
            QString::number(QRandomGenerator::global()->bounded(10000000, 99999999)), userId, now()};
    m_otps.append(otp);
    return otp;
}

PocketBaseEmulator::Otp PocketBaseEmulator::issueOtpTo(const QString &userId, const QString &email) {
    Otp otp = issueOtp(userId);
    otp.email = email;
    // issueOtp() has already stored its own copy, so the address must be changed there as well as
    // in the returned one; otherwise lastOtp() would not find the code under the new address.
    m_otps.last().email = email;
    return otp;
}

// A code works once: a match removes it. A wrong or expired code changes nothing here, so the user
// can try again as long as countOtpAttempt() allows it.
std::optional<PocketBaseEmulator::Otp> PocketBaseEmulator::takeOtp(const QString &otpId, const QString &code) {
    const auto it = std::find_if(m_otps.begin(), m_otps.end(), [&](const Otp &o) { return o.id == otpId; });
    if (it == m_otps.end() || it->code != code || isExpired(*it)) return std::nullopt;
    const Otp otp = *it;
    m_otps.erase(it);
    return otp;
}

bool PocketBaseEmulator::isExpired(const Otp &otp) const {
    // Both sides are in microseconds. A code is already expired when its age equals the lifetime.
    return otp.issuedAt.microsTo(now()) >= kOtpLifetimeSeconds * 1000000;
}

// At most five attempts at one code within its lifetime; the sixth is rate limited.
bool PocketBaseEmulator::countOtpAttempt(const QString &otpId) {
    // The entry is created on first use, even for an id that was never issued, so guesses at
    // unknown ids run into the same limit.
    QList<Instant> &attempts = m_otpAttempts[otpId];
    // Old attempts are dropped before counting, which makes this a sliding window. A refused
    // attempt is not recorded and so does not prolong the wait.
    attempts.removeIf([&](const Instant &at) { return at.microsTo(now()) >= kOtpLifetimeSeconds * 1000000; });
    if (attempts.size() >= kMaxOtpAttempts) return false;
    attempts.append(now());
    return true;
}

// Tells whether the code is stored, expired or not; takeOtp() is what refuses an expired one.
bool PocketBaseEmulator::hasOtp(const QString &otpId) const {
    return std::any_of(m_otps.cbegin(), m_otps.cend(), [&](const Otp &o) { return o.id == otpId; });
}

void PocketBaseEmulator::setUserPassword(const QString &id, const QString &password) {
    auto it = m_users.find(id);
    if (it != m_users.end()) it->password = password;
}

void PocketBaseEmulator::removeUser(const QString &id) { m_users.remove(id); }

QJsonObject PocketBaseEmulator::authReply(const QString &userId) const { return authResponse(userId).body.toObject(); }

QJsonObject PocketBaseEmulator::publicUser(const QJsonObject &record, bool self) const {
    QJsonObject out = record;
    // The address is shown to the user themselves, and to others if the record's emailVisibility
    // is true.
    if (!self && !record.value(QLatin1String("emailVisibility")).toBool()) out.remove(QStringLiteral("email"));
    return out;
}

PocketBaseEmulator::Response PocketBaseEmulator::authResponse(const QString &userId) const {
    return Response::json(QJsonObject{{QStringLiteral("token"), makeToken(userId)},
                                      {QStringLiteral("record"), publicUser(m_users.value(userId).record, true)}});
}

PocketBaseEmulator::Response PocketBaseEmulator::authWithPassword(const Request &r) {
    const QJsonObject body = r.json.toObject();
    const QString identity = body.value(QLatin1String("identity")).toString();
    const QString password = body.value(QLatin1String("password")).toString();
    if (identity.isEmpty() || password.isEmpty()) {
        QJsonObject data;
        if (identity.isEmpty())
            data.insert(QStringLiteral("identity"),
                        fieldError(QStringLiteral("validation_required"), QStringLiteral("Cannot be blank.")));
        if (password.isEmpty())
            data.insert(QStringLiteral("password"),
                        fieldError(QStringLiteral("validation_required"), QStringLiteral("Cannot be blank.")));
        return Response::error(400, QStringLiteral("An error occurred while validating the submitted data."), data);
    }
    // The verified check comes after the password matched, so a wrong password on an unverified
    // account gets the ordinary 400 and not the 403.
    for (auto it = m_users.cbegin(); it != m_users.cend(); ++it) {
        if (it->record.value(QLatin1String("email")).toString().compare(identity, Qt::CaseInsensitive) == 0 &&
            it->password == password) {
            if (m_requireVerified && !it->record.value(QLatin1String("verified")).toBool())
                return Response::error(403, QStringLiteral("请先验证邮箱"));
            return authResponse(it.key());
        }
    }
    return Response::error(400, QStringLiteral("Failed to authenticate."));
}

PocketBaseEmulator::Response PocketBaseEmulator::requestOtp(const Request &r) {
    const QString email = r.json.toObject().value(QLatin1String("email")).toString();
    if (!looksLikeEmail(email))
        return Response::error(
            400, QStringLiteral("An error occurred while validating the submitted data."),
            QJsonObject{{QStringLiteral("email"), fieldError(QStringLiteral("validation_is_email"),
                                                             QStringLiteral("Must be a valid email address."))}});
    const auto user = userByEmail(email);
    // The made-up id has no stored code behind it, so a later authWithOtp() with it ends in
    // "Invalid or expired OTP."
    if (!user) return Response::json(QJsonObject{{QStringLiteral("otpId"), newId()}});  // no account enumeration
    const Otp otp = issueOtp(user->value(QLatin1String("id")).toString());
    return Response::json(QJsonObject{{QStringLiteral("otpId"), otp.id}});
}

PocketBaseEmulator::Response PocketBaseEmulator::authWithOtp(const Request &r) {
    const QJsonObject body = r.json.toObject();
    const QString otpId = body.value(QLatin1String("otpId")).toString();
    const QString code = body.value(QLatin1String("password")).toString();
    if (otpId.isEmpty() || code.isEmpty())
        return Response::error(400, QStringLiteral("An error occurred while validating the submitted data."));
    // Counted before the code is looked at, so correct codes use up attempts too, and once the
    // limit is reached even the right code gets 429.
    if (!countOtpAttempt(otpId)) return Response::error(429, QStringLiteral("Too Many Requests."));
    const auto it = std::find_if(m_otps.begin(), m_otps.end(), [&](const Otp &o) { return o.id == otpId; });
    // Any of these failures leaves the code in place. The user is checked as well, since
    // removeUser() does not delete codes issued earlier.
    if (it == m_otps.end() || it->code != code || !m_users.contains(it->userId) || isExpired(*it))
        return Response::error(400, QStringLiteral("Invalid or expired OTP."));
    // Copied first, because erasing the entry invalidates the iterator.
    const QString userId = it->userId;
    m_otps.erase(it);
    m_users[userId].record.insert(QStringLiteral("verified"), true);
    return authResponse(userId);
}

PocketBaseEmulator::Response PocketBaseEmulator::authRefresh(const Request &r) {
    if (!r.auth) return Response::error(401, QStringLiteral("The request requires valid record authorization token."));
    // Issues a new token without cancelling the old one, which goes on working until its own
    // expiry.
    return authResponse(r.auth->value(QLatin1String("id")).toString());
}

PocketBaseEmulator::Response PocketBaseEmulator::createUser(const Request &r) {
    const QJsonObject body = r.json.toObject();
    const QString email = body.value(QLatin1String("email")).toString().trimmed();
    const QString password = body.value(QLatin1String("password")).toString();
    // Problems are gathered per field, so a bad address and a short password are reported in one
    // reply. Within a field the first problem counts: a mismatch with passwordConfirm is reported
    // only for a password that is long enough.
    QJsonObject data;
    if (email.isEmpty())
        data.insert(QStringLiteral("email"),
                    fieldError(QStringLiteral("validation_required"), QStringLiteral("Cannot be blank.")));
    else if (!looksLikeEmail(email))
        data.insert(QStringLiteral("email"), fieldError(QStringLiteral("validation_is_email"),
                                                        QStringLiteral("Must be a valid email address.")));
    else if (userByEmail(email))
        data.insert(QStringLiteral("email"),
                    fieldError(QStringLiteral("validation_not_unique"), QStringLiteral("Value must be unique.")));
    if (password.size() < 8)
        data.insert(QStringLiteral("password"), fieldError(QStringLiteral("validation_min_text_constraint"),
                                                           QStringLiteral("Must be at least 8 character(s).")));
    else if (body.value(QLatin1String("passwordConfirm")).toString() != password)
        data.insert(QStringLiteral("passwordConfirm"),
                    fieldError(QStringLiteral("validation_values_mismatch"), QStringLiteral("Values don't match.")));
    if (!data.isEmpty()) return Response::error(400, QStringLiteral("Failed to create record."), data);
    const QString id = addUser(email, password, body.value(QLatin1String("name")).toString(), false);
    // emailVisibility starts as false, so the reply leaves out the address unless the caller is
    // the new user.
    return Response::json(publicUser(m_users.value(id).record, r.auth && r.auth->value(QLatin1String("id")) == id));
}

PocketBaseEmulator::Response PocketBaseEmulator::updateUser(const Request &r, const QString &id) {
    // Changing another user gives 404, the same answer as for an id that does not exist.
    if (!r.auth || r.auth->value(QLatin1String("id")).toString() != id || !m_users.contains(id))
        return Response::notFound();
    const QJsonObject body = r.json.toObject();
    UserEntry &u = m_users[id];
    // Other fields in the body are ignored without an error, so a client cannot change its address
    // or verified flag this way.
    for (const QString &field : {QStringLiteral("name"), QStringLiteral("emailVisibility")})
        if (body.contains(field)) u.record.insert(field, body.value(field));
    u.record.insert(QStringLiteral("updated"), dateText(now()));
    return Response::json(publicUser(u.record, true));
}

// ---- base collections ------------------------------------------------------------------------------

void PocketBaseEmulator::addCollection(const CollectionSpec &spec) {
    Collection c{spec, {}, {}, {}, {}};
    // Maps a field name to its position, which is also the position of its cell in every row of
    // the collection. Cells carry no name, so this order ties rows and spec together.
    for (int i = 0; i < spec.fields.size(); ++i) c.fieldIndex.insert(spec.fields[i].name, i);
    m_collections.insert(spec.name, c);
}

// Shows a test the rows of all owners in the order they were inserted, with no visibility check.
// An unknown collection gives an empty list.
QList<QJsonObject> PocketBaseEmulator::rows(const QString &collection) const {
    QList<QJsonObject> out;
    const auto it = m_collections.constFind(collection);
    if (it == m_collections.cend()) return out;
    for (const Row &row : it->rows) out.append(output(*it, row));
    return out;
}

void PocketBaseEmulator::clearRows(const QString &collection) {
    auto it = m_collections.find(collection);
    if (it == m_collections.end()) return;
    // Both indexes hold positions in `rows`, so the three have to be emptied together.
    it->rows.clear();
    it->byId.clear();
    it->byUnique.clear();
}

// Seeds a row for a test without the sign-in, owner and unique checks of createRow(). The result
// of applyFields() is not looked at either, so values over a size limit are stored as given.
QJsonObject PocketBaseEmulator::insertRow(const QString &collection, const QJsonObject &fields) {
    Collection &c = m_collections[collection];
    Row row{newId(), QList<Cell>(c.spec.fields.size())};
    applyFields(c, row, fields, true, QString());
    const auto owner = c.fieldIndex.constFind(c.spec.ownerField);
    if (owner != c.fieldIndex.cend() && fields.contains(c.spec.ownerField))
        row.cells[*owner].text = fields.value(c.spec.ownerField).toString();
    const QJsonObject out = output(c, row);
    store(c, std::move(row), std::nullopt);
    return out;
}

bool PocketBaseEmulator::visibleTo(const Collection &c, const Row &row, const std::optional<QJsonObject> &auth) const {
    // A collection without an owner field is open to everyone, signed in or not. Otherwise a
    // signed-out caller sees nothing.
    if (c.spec.ownerField.isEmpty()) return true;
    return auth && row.cells[c.fieldIndex.value(c.spec.ownerField)].text == auth->value(QLatin1String("id")).toString();
}

QJsonObject PocketBaseEmulator::output(const Collection &c, const Row &row) const {
    QJsonObject out;
    out.insert(QStringLiteral("collectionId"), QStringLiteral("pbc_") + c.spec.name);
    out.insert(QStringLiteral("collectionName"), c.spec.name);
    out.insert(QStringLiteral("id"), row.id);
    for (int i = 0; i < c.spec.fields.size(); ++i) {
        const Field &f = c.spec.fields[i];
        const Cell &cell = row.cells[i];
        switch (f.type) {
        case FieldType::Number:
            // Whole numbers are written as integers, so 3.0 goes out as 3, while 2.5 stays a
            // double.
            if (cell.number == static_cast<double>(static_cast<qint64>(cell.number)))
                out.insert(f.name, static_cast<qint64>(cell.number));
            else
                out.insert(f.name, cell.number);
            break;
        case FieldType::Bool: out.insert(f.name, cell.number != 0); break;
        case FieldType::Json: out.insert(f.name, cell.json); break;
        default: out.insert(f.name, cell.text); break;
        }
    }
    return out;
}

// Copies the submitted fields into the row's cells, converting by field type, and returns an error
// reply or nothing. The row may be partly changed when it fails, so callers pass a row that is not
// stored yet and store it after success.
std::optional<PocketBaseEmulator::Response> PocketBaseEmulator::applyFields(Collection &c, Row &row,
                                                                            const QJsonObject &body, bool creating,
                                                                            const QString &failMessage) {
    // One stamp serves the whole row, so "created" and "updated" are equal on a new row.
    const QString stamp = dateText(now());
    QJsonObject errors;
    for (int i = 0; i < c.spec.fields.size(); ++i) {
        const Field &f = c.spec.fields[i];
        Cell &cell = row.cells[i];
        if (f.name == c.spec.ownerField && !creating) continue;  // checked by the update rule instead
        // Autodate fields are set from the clock; values a client sends for them are ignored.
        if (f.type == FieldType::AutodateCreate) {
            if (creating) cell.text = stamp;
            continue;
        }
        if (f.type == FieldType::AutodateCreateUpdate) {
            cell.text = stamp;
            continue;
        }
        // A field missing from an update keeps its value, as the row came in with the old cells.
        // On creation the cell keeps its default, except JSON, which becomes an explicit null.
        if (!body.contains(f.name)) {
            if (creating && f.type == FieldType::Json) cell.json = QJsonValue(QJsonValue::Null);
            continue;
        }
        const QJsonValue v = body.value(f.name);
        switch (f.type) {
        case FieldType::Text:
        case FieldType::Relation:
            if (v.isObject() || v.isArray()) {
                errors.insert(f.name,
                              fieldError(QStringLiteral("validation_invalid_value"), QStringLiteral("Invalid value.")));
            } else {
                // Null becomes empty text and scalars are turned into text, so the number 5 is
                // stored as "5". Objects and arrays were refused above.
                cell.text = v.isNull() ? QString() : v.isString() ? v.toString() : v.toVariant().toString();
                // Length is counted in code points: an emoji that takes two UTF-16 units counts as
                // one character.
                if (f.type == FieldType::Text && cell.text.toUcs4().size() > kMaxTextLength)
                    errors.insert(
                        f.name,
                        fieldError(QStringLiteral("validation_max_text_constraint"),
                                   QStringLiteral("Must be no more than %1 character(s).").arg(kMaxTextLength)));
            }
            break;
        case FieldType::Number:
            // Text is converted where possible, and text that is not a number becomes 0 without an
            // error.
            cell.number = v.isDouble() ? v.toDouble() : v.isBool() ? (v.toBool() ? 1 : 0) : v.toString().toDouble();
            break;
        case FieldType::Bool: cell.number = (v.isBool() ? v.toBool() : v.toVariant().toBool()) ? 1 : 0; break;
        case FieldType::Date: {
            // An unreadable date is stored as empty rather than refused. A readable one is
            // rewritten in dateText() form, so stored dates share one format whatever the client
            // sent.
            const QString text = v.isString() ? v.toString() : QString();
            const auto parsed = text.isEmpty() ? std::nullopt : parseDate(text);
            cell.text = parsed ? dateText(*parsed) : QString();
            break;
        }
        case FieldType::Json:
            cell.json = v;
            if (jsonSize(v) > kMaxJsonBytes)
                errors.insert(
                    f.name,
                    fieldError(QStringLiteral("validation_json_size_limit"),
                               QStringLiteral("The maximum allowed JSON size is %1 bytes.").arg(kMaxJsonBytes)));
            break;
        default: break;
        }
    }
    if (!errors.isEmpty()) return Response::error(400, failMessage, errors);
    return std::nullopt;
}

QString PocketBaseEmulator::uniqueKey(const Collection &c, const Row &row) {
    QString key;
    for (const QString &f : c.spec.uniqueIndex) {
        const Cell &cell = row.cells[c.fieldIndex.value(f)];
        // The separator keeps neighbouring parts apart. Without it, and with 0 as the number, the
        // texts "a0" and "b" would give "a00b0", and so would "a" and "0b".
        key += cell.text + QString::number(cell.number) + QChar(0x1f);
    }
    return key;
}

std::optional<PocketBaseEmulator::Response> PocketBaseEmulator::checkUnique(const Collection &c, const Row &row,
                                                                            const QString &failMessage) const {
    if (c.spec.uniqueIndex.isEmpty()) return std::nullopt;
    const auto it = c.byUnique.constFind(uniqueKey(c, row));
    // Finding the row itself is no conflict; that happens when an update leaves the indexed fields
    // as they were.
    if (it == c.byUnique.cend() || c.rows[*it].id == row.id) return std::nullopt;
    QJsonObject data;
    for (const QString &f : c.spec.uniqueIndex)
        data.insert(f, fieldError(QStringLiteral("validation_not_unique"), QStringLiteral("Value must be unique.")));
    return Response::error(400, failMessage, data);
}

// Writes a row and keeps both indexes in step with it: with `at` it replaces the row at that
// position, without it the row is appended. Uniqueness is not checked here, so callers run
// checkUnique() first.
void PocketBaseEmulator::store(Collection &c, Row row, std::optional<qsizetype> at) {
    const bool unique = !c.spec.uniqueIndex.isEmpty();
    if (at) {
        // The old key is worked out from the stored row, so it must go before that row is
        // overwritten. Removing before inserting also matters when the key is unchanged, since the
        // other order would delete the new entry.
        if (unique) c.byUnique.remove(uniqueKey(c, c.rows[*at]));
        if (unique) c.byUnique.insert(uniqueKey(c, row), *at);
        c.rows[*at] = std::move(row);
        return;
    }
    // The position the row will have after the append. Rows are not removed singly, so positions
    // in the indexes stay valid until clearRows().
    const qsizetype index = c.rows.size();
    c.byId.insert(row.id, index);
    if (unique) c.byUnique.insert(uniqueKey(c, row), index);
    c.rows.append(std::move(row));
}

// Works in stages: read the paging values, resolve the sort fields, collect the positions of
// matching rows, sort those positions and write out one page. The rows themselves are not moved,
// as the indexes depend on their place.
PocketBaseEmulator::Response PocketBaseEmulator::listRows(const Request &r, Collection &c) {
    const QString filterText = r.query.value(QStringLiteral("filter"));
    const QString sortText = r.query.value(QStringLiteral("sort"));
    // Parsed as the server does (Go's strconv.Atoi and ParseBool); anything else is a 400.
    const auto badRequest = [] {
        return Response::error(400, QStringLiteral("Something went wrong while processing your request."));
    };
    std::int64_t page = 1, perPage = 30;
    bool skipTotal = false;
    if (const QString raw = r.query.value(QStringLiteral("page")); !raw.isEmpty()) {
        const auto v = goAtoi(raw);
        if (!v) return badRequest();
        page = *v;
    }
    if (const QString raw = r.query.value(QStringLiteral("perPage")); !raw.isEmpty()) {
        const auto v = goAtoi(raw);
        if (!v) return badRequest();
        perPage = *v;
    }
    if (const QString raw = r.query.value(QStringLiteral("skipTotal")); !raw.isEmpty()) {
        const auto v = goParseBool(raw);
        if (!v) return badRequest();
        skipTotal = *v;
    }
    // Numbers out of range are adjusted instead of refused: page 0 becomes 1, perPage -5 becomes
    // 30 and perPage 5000 becomes 1000.
    if (page < 1) page = 1;
    if (perPage <= 0) perPage = 30;
    perPage = std::min<std::int64_t>(perPage, 1000);
    const QString authId = r.auth ? r.auth->value(QLatin1String("id")).toString() : QString();
    // The id is not among the spec's fields, so it gets the slot just past the last one. Code that
    // uses a slot has to test for it before indexing into cells or fields.
    const int idSlot = static_cast<int>(c.spec.fields.size());
    const auto slotOf = [&](const QString &name) -> int {
        if (name == QLatin1String("id")) return idSlot;
        return c.fieldIndex.value(name, -1);
    };
    const auto isNumeric = [&](int slot) {
        if (slot == idSlot) return false;
        const FieldType t = c.spec.fields[slot].type;
        return t == FieldType::Number || t == FieldType::Bool;
    };

    struct SortKey {
        int slot;
        bool descending;
    };
    QList<SortKey> sortKeys;
    for (QString part : sortText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool desc = false;
        if (part.startsWith(QLatin1Char('-'))) {
            desc = true;
            part = part.mid(1);
        } else if (part.startsWith(QLatin1Char('+'))) {
            part = part.mid(1);
        }
        // An unknown sort field fails the whole request, even when no row would match.
        const int slot = slotOf(part);
        if (slot < 0)
            return Response::error(400, QStringLiteral("Something went wrong while processing your request."));
        sortKeys.append({slot, desc});
    }

    QList<qsizetype> matching;
    try {
        PocketBaseFilter filter = PocketBaseFilter::parse(filterText);
        filter.bind(slotOf, [&](const QString &name) -> std::optional<PocketBaseFilter::Operand> {
            // The one request value a filter can name here; it is empty for a signed-out caller.
            if (name == QLatin1String("@request.auth.id")) return PocketBaseFilter::Operand{authId, 0, false};
            return std::nullopt;
        });
        for (qsizetype i = 0; i < c.rows.size(); ++i) {
            const Row &row = c.rows[i];
            // Rows of other owners are skipped before the filter runs, so they do not show up in
            // totalItems. A signed-out caller gets an empty list, not an error.
            if (!visibleTo(c, row, r.auth)) continue;
            const bool match = filter.matches([&](int slot) -> PocketBaseFilter::Operand {
                if (slot == idSlot) return {row.id, 0, false};
                const Cell &cell = row.cells[slot];
                if (isNumeric(slot)) return {QString(), cell.number, true};
                if (c.spec.fields[slot].type == FieldType::Json)
                    return {QString::fromUtf8(
                                QJsonDocument::fromVariant(cell.json.toVariant()).toJson(QJsonDocument::Compact)),
                            0, false};
                return {cell.text, 0, false};
            });
            if (match) matching.append(i);
        }
    } catch (const std::invalid_argument &) {
        return Response::error(400, QStringLiteral("Something went wrong while processing your request."));
    }

    if (!sortKeys.isEmpty()) {
        // Keys are compared in turn until one differs. Rows equal in all of them keep their
        // insertion order, because the sort is stable.
        std::stable_sort(matching.begin(), matching.end(), [&](qsizetype a, qsizetype b) {
            for (const SortKey &k : sortKeys) {
                int order = 0;
                if (k.slot == idSlot) {
                    order = c.rows[a].id.compare(c.rows[b].id);
                } else if (isNumeric(k.slot)) {
                    const double x = c.rows[a].cells[k.slot].number, y = c.rows[b].cells[k.slot].number;
                    order = x < y ? -1 : (x > y ? 1 : 0);
                } else {
                    order = c.rows[a].cells[k.slot].text.compare(c.rows[b].cells[k.slot].text);
                }
                if (order != 0) return k.descending ? order > 0 : order < 0;
            }
            return false;
        });
    }

    QJsonArray items;
    // The division is tested first so that a huge page number cannot overflow the product. With 65
    // matches and 30 per page, page 3 starts at 60 and holds five rows; for page 4, 3 is greater
    // than 65 / 30 = 2, so it starts at 65 and is empty.
    const qsizetype from =
        page - 1 > matching.size() / perPage ? matching.size() : static_cast<qsizetype>((page - 1) * perPage);
    for (qsizetype i = from; i < matching.size() && i < from + perPage; ++i)
        items.append(output(c, c.rows[matching[i]]));
    const qint64 total = matching.size();
    QJsonObject reply;
    reply.insert(QStringLiteral("page"), static_cast<qint64>(page));
    reply.insert(QStringLiteral("perPage"), static_cast<qint64>(perPage));
    reply.insert(QStringLiteral("totalItems"), skipTotal ? -1 : total);
    // Rounds up: 65 rows at 30 per page give (65 + 29) / 30 = 3 pages, and no rows give 0. With
    // skipTotal both totals are -1.
    reply.insert(QStringLiteral("totalPages"), skipTotal ? -1 : (total + perPage - 1) / perPage);
    reply.insert(QStringLiteral("items"), items);
    return Response::json(reply);
}

PocketBaseEmulator::Response PocketBaseEmulator::viewRow(const Request &r, Collection &c, const QString &id) {
    const auto at = c.byId.constFind(id);
    // A row of another owner gives the same 404 as a missing one, so the reply does not reveal
    // that it exists.
    if (at == c.byId.cend() || !visibleTo(c, c.rows[*at], r.auth)) return Response::notFound();
    return Response::json(output(c, c.rows[*at]));
}

PocketBaseEmulator::Response PocketBaseEmulator::createRow(const Request &r, Collection &c) {
    const QString failMessage = QStringLiteral("Failed to create record.");
    // A signed-out create gets 400 with the general failure message, not 401. The owner check
    // further down relies on this, as it reads r.auth without testing it.
    if (!c.spec.ownerField.isEmpty() && !r.auth) return Response::error(400, failMessage);
    if (!r.json.isObject())
        return Response::error(400, QStringLiteral("Failed to load the submitted data due to invalid formatting."));
    Row row{newId(), QList<Cell>(c.spec.fields.size())};
    if (auto failure = applyFields(c, row, r.json.toObject(), true, failMessage)) return *failure;
    // The create rule "owner = @request.auth.id": the submitted owner is checked, never rewritten.
    if (!c.spec.ownerField.isEmpty() &&
        row.cells[c.fieldIndex.value(c.spec.ownerField)].text != r.auth->value(QLatin1String("id")).toString())
        return Response::error(400, failMessage);
    if (auto failure = checkUnique(c, row, failMessage)) return *failure;
    // Taken before store(), which moves the row away.
    const QJsonObject out = output(c, row);
    store(c, std::move(row), std::nullopt);
    return Response::json(out);
}

PocketBaseEmulator::Response PocketBaseEmulator::updateRow(const Request &r, Collection &c, const QString &id) {
    const QString failMessage = QStringLiteral("Failed to update record.");
    const auto at = c.byId.constFind(id);
    if (at == c.byId.cend() || !visibleTo(c, c.rows[*at], r.auth)) return Response::notFound();
    if (!r.json.isObject())
        return Response::error(400, QStringLiteral("Failed to load the submitted data due to invalid formatting."));
    // Changes go into a copy, so a failed field or unique check leaves the stored row as it was.
    Row row = c.rows[*at];
    // In a collection with an owner field r.auth is set from here on, because visibleTo() above
    // has refused signed-out callers.
    const QJsonObject body = r.json.toObject();
    // The update rule also holds the new owner to the signed-in user.
    if (!c.spec.ownerField.isEmpty() && body.contains(c.spec.ownerField) &&
        body.value(c.spec.ownerField).toString() != r.auth->value(QLatin1String("id")).toString())
        return Response::error(400, failMessage);
    // applyFields() skips the owner field on updates, so the row keeps its owner. The unique check
    // has to follow it, since it needs the new values.
    if (auto failure = applyFields(c, row, body, false, failMessage)) return *failure;
    if (auto failure = checkUnique(c, row, failMessage)) return *failure;
    const QJsonObject out = output(c, row);
    store(c, std::move(row), *at);
    return Response::json(out);
}
