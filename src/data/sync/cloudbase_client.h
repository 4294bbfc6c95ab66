#pragma once

#include "core/clock.h"
#include "data/sync/shared_future.h"
#include "data/sync/sync_backend_config.h"
#include "core/app_error.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Where a CloudBase backend lives.
struct CloudBaseEnvironment {
    QString environmentId;
    QString region;
    QString extra;

    static CloudBaseEnvironment fromConfig(const SyncBackendConfig &config);
    QString key() const;  // "env|region|extra"
};

// What the CloudBase client library offers us: the current session, a refresh and cloud functions.
struct CloudBaseSession {
    QString accessToken;
    std::optional<double> expiresAt;  // seconds or milliseconds since the epoch
};

struct CloudBaseRefreshResult {
    std::optional<QString> error;
    std::optional<CloudBaseSession> session;
};

struct CloudBaseFunctionResult {
    bool success = false;
    QString code;
    QString message;
    QJsonValue data;
};

// The library's authentication failure.
class CloudBaseAuthError : public QuillmereException {
public:
    CloudBaseAuthError(QString name, QString code, QString message, int status)
        : QuillmereException(message), m_name(std::move(name)), m_code(std::move(code)), m_status(status) {}
    const QString &name() const { return m_name; }
    const QString &code() const { return m_code; }
    int status() const { return m_status; }

private:
    QString m_name;
    QString m_code;
    int m_status;
};

// The answer of one of the library's auth calls: its data, or an error (whose message may be empty).
struct CloudBaseAuthAnswer {
    QJsonObject data;
    bool failed = false;
    QString errorMessage;
};

// One initialised CloudBase application (the client library's handle of an environment).
class CloudBaseApp {
public:
    virtual ~CloudBaseApp() = default;
    // The current session's data: {"user", "session": {"user"}}. By default nobody is signed in.
    virtual QCoro::Task<CloudBaseAuthAnswer> getSession();
    // Changes the signed-in user's attributes ({"nickname": ...}). By default it fails.
    virtual QCoro::Task<CloudBaseAuthAnswer> updateUser(QJsonObject attributes);
    virtual QCoro::Task<std::optional<CloudBaseSession>> currentSession() = 0;
    virtual QCoro::Task<CloudBaseRefreshResult> refreshSession() = 0;
    // Calls a cloud function (type function, method POST, path "/", answer parsed as JSON).
    virtual QCoro::Task<CloudBaseFunctionResult> callFunction(QString name, QJsonObject data) = 0;
};

// Hands out one shared app per environment and keeps its session fresh around calls.
class CloudBaseClient {
public:
    using AppFactory = std::function<QCoro::Task<std::shared_ptr<CloudBaseApp>>(CloudBaseEnvironment)>;
    using AppFuture = SharedFuture<std::shared_ptr<CloudBaseApp>>;

    // The first call for an environment initialises its app; later calls share it.
    static AppFuture forEnvironment(const CloudBaseEnvironment &environment);
    // How apps are made. The default makes an app that answers every call with a failure, as no
    // CloudBase client library ships on this platform.
    static void setAppFactory(AppFactory factory);
    static void resetShared();

    static QCoro::Task<bool> refreshSessionIfNeeded(std::shared_ptr<CloudBaseApp> app, bool force = false,
                                                    std::shared_ptr<Clock> clock = Clock::system());
    static bool isNearExpiry(const CloudBaseSession &session, const Instant &nowUtc);
    static bool isAccessTokenExpiredError(const std::exception &error);
    static bool isAccessTokenExpiredError(std::exception_ptr error);

    // Runs the action with a fresh session; when it fails because the access token expired, forces
    // one refresh and runs it once more.
    template <typename T>
    static QCoro::Task<T> withFreshSession(AppFuture pending,
                                           std::function<QCoro::Task<T>(std::shared_ptr<CloudBaseApp>)> action,
                                           std::shared_ptr<Clock> clock = Clock::system()) {
        std::shared_ptr<CloudBaseApp> app = co_await pending.get();
        co_await refreshSessionIfNeeded(app, false, clock);
        std::optional<T> result;
        std::exception_ptr first;
        try {
            result = co_await action(app);
        } catch (...) {
            first = std::current_exception();
        }
        if (!first) co_return std::move(*result);
        if (!isAccessTokenExpiredError(first)) std::rethrow_exception(first);
        if (!co_await refreshSessionIfNeeded(app, true, clock)) std::rethrow_exception(first);
        co_return co_await action(app);
    }
};
