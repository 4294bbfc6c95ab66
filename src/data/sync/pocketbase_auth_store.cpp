/*
 * Holds a sign-in's token and user record in memory, tells listeners about changes, and converts
 * the pair to JSON text and back. A change goes through save() or clear(): the fields are set, the
 * listeners run, and the persisting store then starts a write of the encoded text without waiting
 * for it. Restoring goes the opposite way, from the parser straight into the fields. Code that
 * must know the write has ended awaits persisted().
 */
#include "data/sync/pocketbase_auth_store.h"

#include "core/clock.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QVariant>

namespace pocketbase_client {

namespace {
// Splits header.payload.signature and decodes the middle part without checking the signature. The
// decoder gets a length divisible by four: 10 characters receive two "=" and become 12. A wrong
// number of parts, bad base64 or a payload that is not a JSON object gives no value, not an
// exception.
std::optional<QJsonObject> tokenPayload(const QString &token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) return std::nullopt;
    QByteArray encoded = parts[1].toLatin1();
    while (encoded.size() % 4 != 0) encoded.append('=');  // tokens leave the padding out
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}
}  // namespace

std::optional<QString> userIdFromAuthToken(const QString &token) {
    const auto payload = tokenPayload(token);
    if (!payload) return std::nullopt;
    const QJsonValue id = payload->value(QLatin1String("id"));
    if (id.isUndefined() || id.isNull()) return std::nullopt;
    // A numeric id such as 42 becomes "42"; an array or object turns into an empty text and counts
    // as no id.
    const QString text = id.isString() ? id.toString() : id.toVariant().toString();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<Instant> authTokenExpiry(const QString &token) {
    const auto payload = tokenPayload(token);
    if (!payload) return std::nullopt;
    const QJsonValue exp = payload->value(QLatin1String("exp"));
    if (!exp.isDouble()) return std::nullopt;
    // Seconds outside the clock's range (a forged or broken token) would overflow the microseconds.
    constexpr double kLimitSeconds = 8.64e12;
    const double seconds = exp.toDouble();
    // 8.64e12 seconds are 8.64e18 microseconds, still below the 64-bit limit of about 9.22e18. The
    // check comes before the cast, which is undefined for a double out of range. The cast drops
    // fractions: 10.9 becomes 10.
    if (!(seconds >= -kLimitSeconds && seconds <= kLimitSeconds)) return std::nullopt;
    return Instant::fromMicrosUtc(static_cast<std::int64_t>(seconds) * 1000000);
}

std::optional<PocketBaseStoredSession> parsePocketBaseAuthPayload(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue tokenValue = o.value(QLatin1String("token"));
    const QString token = tokenValue.isString() ? tokenValue.toString() : tokenValue.toVariant().toString();
    if (token.isEmpty()) return std::nullopt;
    PocketBaseStoredSession session{token, std::nullopt};
    const QJsonValue model = o.value(QLatin1String("model"));
    // Without a usable model the token alone still makes a session.
    if (model.isObject() && !model.toObject().isEmpty()) session.record = model.toObject();
    return session;
}

std::optional<QJsonObject> pocketBaseStringKeyedMap(const QJsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    return value.toObject();
}

QString encodePocketBaseAuthPayload(const QString &token, const std::optional<QJsonObject> &record) {
    QJsonObject o{{QStringLiteral("token"), token}};
    // A missing record is written as null, which the parser reads back as absent.
    o.insert(QStringLiteral("model"), record ? QJsonValue(*record) : QJsonValue(QJsonValue::Null));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace pocketbase_client

bool PocketBaseAuthStore::isValid(const Instant &nowUtc) const {
    if (m_token.isEmpty()) return false;
    const auto expiry = pocketbase_client::authTokenExpiry(m_token);
    return !expiry || expiry->isAfter(nowUtc);
}

bool PocketBaseAuthStore::isValid() const { return isValid(SystemClock().nowUtc()); }

void PocketBaseAuthStore::save(const QString &token, const std::optional<QJsonObject> &record) {
    // The fields change before the listeners run, so a listener that asks the store finds the new
    // session.
    setSilently(token, record);
    notify();
}

void PocketBaseAuthStore::clear() {
    setSilently(QString(), std::nullopt);
    notify();
}

QCoro::Task<> PocketBaseAuthStore::persisted() { co_return; }

void PocketBaseAuthStore::setSilently(const QString &token, const std::optional<QJsonObject> &record) {
    m_token = token;
    m_record = record;
}

int PocketBaseAuthStore::addListener(Listener listener) {
    const int id = m_nextListenerId++;
    m_listeners.append({id, std::move(listener)});
    return id;
}

void PocketBaseAuthStore::removeListener(int id) {
    m_listeners.removeIf([id](const auto &entry) { return entry.first == id; });
}

void PocketBaseAuthStore::notify() {
    const auto listeners = m_listeners;  // a listener may remove itself
    for (const auto &[id, listener] : listeners) listener(m_token, m_record);
}

PocketBasePrefsAuthStore::PocketBasePrefsAuthStore(const std::optional<QString> &storedText, Write write)
    : m_write(std::move(write)) {
    if (const auto session = pocketbase_client::parsePocketBaseAuthPayload(storedText))
        setSilently(session->token, session->record);
}

void PocketBasePrefsAuthStore::save(const QString &token, const std::optional<QJsonObject> &record) {
    PocketBaseAuthStore::save(token, record);
    persist(pocketbase_client::encodePocketBaseAuthPayload(token, record));
}

void PocketBasePrefsAuthStore::clear() {
    PocketBaseAuthStore::clear();
    persist(QString());
}

namespace {
// Takes the task by value so that it lives in this coroutine's frame until the write ends. Turning
// an exception into false lets persisted() await the result without catching anything.
QCoro::Task<bool> outcome(QCoro::Task<> write) {
    try {
        co_await std::move(write);
        co_return true;
    } catch (...) {
        co_return false;
    }
}
}  // namespace

void PocketBasePrefsAuthStore::persist(const QString &text) {
    if (!m_write) return;
    // The callback can also throw before it returns a task, where outcome() cannot catch it; this
    // keeps such a failure out of save() and clear().
    try {
        // Runs on by itself; its outcome does not change the session in memory.
        m_lastWrite = SharedFuture<bool>::start(outcome(m_write(text)));
    } catch (...) {
    }
}

QCoro::Task<> PocketBasePrefsAuthStore::persisted() {
    // Waits for the write stored last; when none was started it returns at once.
    if (m_lastWrite.isValid()) co_await m_lastWrite.get();
}
