/*
 * Keeps one app future per environment and judges whether an app's session can still be used.
 * forEnvironment looks the environment's key up in a table and asks the current factory for an app
 * when there is no entry. The session and error checks serve withFreshSession: refresh ahead of
 * the action, recognise an expired token, then refresh by force.
 */
#include "data/sync/cloudbase_client.h"

#include "data/sync/sync_error_mapper.h"

#include <QtCore/QHash>

CloudBaseEnvironment CloudBaseEnvironment::fromConfig(const SyncBackendConfig &config) {
    return {config.cloudBaseEnvironmentId, config.cloudBaseRegion, config.cloudBaseExtra};
}

QString CloudBaseEnvironment::key() const {
    return environmentId + QLatin1Char('|') + region + QLatin1Char('|') + extra;
}

// The answer is empty but not failed, so profileFromSessionData reads it as no user.
QCoro::Task<CloudBaseAuthAnswer> CloudBaseApp::getSession() { co_return CloudBaseAuthAnswer(); }

QCoro::Task<CloudBaseAuthAnswer> CloudBaseApp::updateUser(QJsonObject) {
    CloudBaseAuthAnswer answer;
    answer.failed = true;
    answer.errorMessage = QStringLiteral("CloudBase is not available in this build.");
    co_return answer;
}

namespace {
// As currentSession gives none, refreshSessionIfNeeded answers false for this app without calling
// refreshSession.
class UnavailableCloudBaseApp final : public CloudBaseApp {
public:
    QCoro::Task<std::optional<CloudBaseSession>> currentSession() override { co_return std::nullopt; }
    QCoro::Task<CloudBaseRefreshResult> refreshSession() override {
        co_return CloudBaseRefreshResult{QStringLiteral("CloudBase is not available in this build."), std::nullopt};
    }
    QCoro::Task<CloudBaseFunctionResult> callFunction(QString, QJsonObject) override {
        co_return CloudBaseFunctionResult{false,
                                          QStringLiteral("CLOUDBASE_UNAVAILABLE"),
                                          QStringLiteral("CloudBase is not available in this build."),
                                          {}};
    }
};

QCoro::Task<std::shared_ptr<CloudBaseApp>> makeUnavailableApp(CloudBaseEnvironment) {
    co_return std::make_shared<UnavailableCloudBaseApp>();
}

// A function-local static is built on first use, so it is ready even for callers that run during
// static initialisation.
CloudBaseClient::AppFactory &appFactory() {
    static CloudBaseClient::AppFactory factory = makeUnavailableApp;
    return factory;
}

QHash<QString, CloudBaseClient::AppFuture> &apps() {
    static QHash<QString, CloudBaseClient::AppFuture> table;
    return table;
}
}  // namespace

CloudBaseClient::AppFuture CloudBaseClient::forEnvironment(const CloudBaseEnvironment &environment) {
    auto &table = apps();
    const QString key = environment.key();
    auto it = table.find(key);
    // The table holds the future, not the finished app, so calls that come while the app is being
    // made share it. Entries stay until resetShared; a new factory therefore affects just
    // environments without an entry.
    if (it == table.end()) it = table.insert(key, AppFuture::start(appFactory()(environment)));
    return *it;
}

void CloudBaseClient::setAppFactory(AppFactory factory) {
    appFactory() = factory ? std::move(factory) : makeUnavailableApp;
}

void CloudBaseClient::resetShared() { apps().clear(); }

bool CloudBaseClient::isNearExpiry(const CloudBaseSession &session, const Instant &nowUtc) {
    if (!session.expiresAt) return false;
    const double raw = *session.expiresAt;
    // Values up to 1e12 are taken as seconds: 1,700,000,000 becomes 1,700,000,000,000 ms, and the
    // session is near expiry once the clock passes 1,699,999,940,000, a minute earlier.
    const double expiryMs = raw <= 1e12 ? raw * 1000.0 : raw;
    return static_cast<double>(nowUtc.millisSinceEpoch()) > expiryMs - 60000.0;
}

QCoro::Task<bool> CloudBaseClient::refreshSessionIfNeeded(std::shared_ptr<CloudBaseApp> app, bool force,
                                                          std::shared_ptr<Clock> clock) {
    const auto session = co_await app->currentSession();
    // force skips the expiry check below, not this one: without an access token no refresh is
    // tried.
    if (!session || session->accessToken.isEmpty()) co_return false;
    if (!force && !isNearExpiry(*session, clock->nowUtc())) co_return true;
    const CloudBaseRefreshResult refreshed = co_await app->refreshSession();
    co_return !refreshed.error && refreshed.session && !refreshed.session->accessToken.isEmpty();
}

bool CloudBaseClient::isAccessTokenExpiredError(const std::exception &error) {
    static const QLatin1String expired("access_token_expired");
    if (const auto *auth = dynamic_cast<const CloudBaseAuthError *>(&error)) {
        // An empty code falls back to the name. Status 401 is enough by itself, whatever the texts
        // say.
        const QString code = auth->code().isEmpty() ? auth->name() : auth->code();
        return code.toLower().contains(expired) || auth->message().toLower().contains(expired) || auth->status() == 401;
    }
    const QString text = sync_error_mapper::errorText(error).toLower();
    return text.contains(expired) || text.contains(QLatin1String("access_token_expried"));
}

bool CloudBaseClient::isAccessTokenExpiredError(std::exception_ptr error) {
    if (!error) return false;
    try {
        // Rethrowing gives access to the object behind the pointer; one not derived from
        // std::exception counts as not expired.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isAccessTokenExpiredError(e);
    } catch (...) {
        return false;
    }
}
