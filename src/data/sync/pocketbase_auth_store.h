#pragma once

#include "core/instant.h"
#include "data/sync/shared_future.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

// A sign-in session as stored: the token and the signed-in user's record.
struct PocketBaseStoredSession {
    QString token;
    std::optional<QJsonObject> record;
};

namespace pocketbase_client {
// The "id" inside a token's payload (signature unchecked): only to show who is signed in offline.
std::optional<QString> userIdFromAuthToken(const QString &token);
// The "exp" claim of a token, when it has one.
std::optional<Instant> authTokenExpiry(const QString &token);
// A stored session text ({"token","model"}); absent when empty, not JSON, or without a token.
std::optional<PocketBaseStoredSession> parsePocketBaseAuthPayload(const std::optional<QString> &text);
// An object as is; anything else is absent (JSON object keys are always text).
std::optional<QJsonObject> pocketBaseStringKeyedMap(const QJsonValue &value);
// The JSON text of {"token","model"} that parsePocketBaseAuthPayload reads back.
QString encodePocketBaseAuthPayload(const QString &token, const std::optional<QJsonObject> &record);
}  // namespace pocketbase_client

// The client's session: token (empty when signed out) and user record. Listeners hear every change.
class PocketBaseAuthStore {
public:
    using Listener = std::function<void(const QString &token, const std::optional<QJsonObject> &record)>;

    virtual ~PocketBaseAuthStore() = default;

    const QString &token() const { return m_token; }
    const std::optional<QJsonObject> &record() const { return m_record; }
    // A non-empty token whose expiry, when it states one, lies after `nowUtc`.
    bool isValid(const Instant &nowUtc) const;
    bool isValid() const;

    virtual void save(const QString &token, const std::optional<QJsonObject> &record);
    virtual void clear();
    // Completes once the last change has been written where sessions are kept (at once here).
    virtual QCoro::Task<> persisted();

    int addListener(Listener listener);
    void removeListener(int id);

protected:
    void setSilently(const QString &token, const std::optional<QJsonObject> &record);

private:
    void notify();

    QString m_token;
    std::optional<QJsonObject> m_record;
    QList<std::pair<int, Listener>> m_listeners;
    int m_nextListenerId = 1;
};

// The session store that writes every change through a callback into the protected credential
// store. A failed write is ignored: the session in memory stays as it is.
class PocketBasePrefsAuthStore final : public PocketBaseAuthStore {
public:
    using Write = std::function<QCoro::Task<>(QString text)>;  // an empty text removes the entry

    // Restores the stored session, if the text holds one; restoring writes nothing back.
    PocketBasePrefsAuthStore(const std::optional<QString> &storedText, Write write);

    void save(const QString &token, const std::optional<QJsonObject> &record) override;
    void clear() override;
    QCoro::Task<> persisted() override;

private:
    void persist(const QString &text);
    Write m_write;
    SharedFuture<bool> m_lastWrite;  // whether it succeeded; nobody acts on that
};
