/*
 * Checks how the backend configuration picks a server and a kind, how CloudBaseClient keeps one
 * app per environment and refreshes sessions, and how CloudBaseSyncGateway turns push and pull
 * into function calls and reads the answers. A gateway call goes through the client to the fake
 * app from the factory, where onCall decides the answer while counters and recorded data show what
 * was sent. Time comes from a fake clock, and the client's shared state is reset around each
 * fixture test.
 */
#include "build_settings.h"
#include "data/sync/cloudbase_client.h"
#include "data/sync/cloudbase_sync_gateway.h"
#include "data/sync/sync_error_mapper.h"
#include "data/sync/sync_backend_config.h"
#include "support/test_support.h"

#include <QtCore/QJsonArray>
#include <gtest/gtest.h>

namespace {
// The fake clock starts here, and expiry times and cursors below are offsets from it: the cursor
// 10:00 is now plus 3600 seconds.
const Instant now = Instant::fromUtcFields(2025, 3, 7, 9, 0, 0);

// The client library as the tests script it.
class FakeCloudBaseApp : public CloudBaseApp {
public:
    std::optional<CloudBaseSession> session = CloudBaseSession{QStringLiteral("tok"), std::nullopt};
    CloudBaseRefreshResult refreshAnswer{std::nullopt, CloudBaseSession{QStringLiteral("tok2"), std::nullopt}};
    // Must be set before a gateway call: calling an empty std::function throws
    // std::bad_function_call.
    std::function<CloudBaseFunctionResult(const QString &, const QJsonObject &)> onCall;
    int refreshes = 0;
    QList<QJsonObject> calls;

    // Copies: QCoro moves from an lvalue given to co_return.
    QCoro::Task<std::optional<CloudBaseSession>> currentSession() override {
        co_return std::optional<CloudBaseSession>(session);
    }
    QCoro::Task<CloudBaseRefreshResult> refreshSession() override {
        ++refreshes;
        co_return CloudBaseRefreshResult(refreshAnswer);
    }
    QCoro::Task<CloudBaseFunctionResult> callFunction(QString name, QJsonObject data) override {
        calls.append(data);
        EXPECT_EQ(name, QStringLiteral("sync_records"));
        co_return onCall(name, data);
    }
};

class CloudBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloudBaseClient::resetShared();
        CloudBaseClient::setAppFactory([this](CloudBaseEnvironment env) -> QCoro::Task<std::shared_ptr<CloudBaseApp>> {
            ++created;
            lastEnvironment = env.key();
            // The outer lambda is a plain function, so the count and the key are stored as soon as
            // it is called. The coroutine takes app as a parameter: its frame then owns a copy,
            // where a capture would point into a closure that dies at the end of this statement.
            return [](std::shared_ptr<FakeCloudBaseApp> a) -> QCoro::Task<std::shared_ptr<CloudBaseApp>> {
                co_return a;
            }(app);
        });
    }
    void TearDown() override {
        // The factory captures this, so it must be gone before the fixture is destroyed.
        CloudBaseClient::setAppFactory(nullptr);
        CloudBaseClient::resetShared();
    }
    CloudBaseSyncGateway gateway() {
        return CloudBaseSyncGateway(
            CloudBaseClient::forEnvironment({QStringLiteral("env"), QStringLiteral("ap-shanghai"), {}}), clock);
    }

    std::shared_ptr<FakeCloudBaseApp> app = std::make_shared<FakeCloudBaseApp>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(now);
    int created = 0;
    QString lastEnvironment;
};

CloudBaseFunctionResult ok(const QJsonValue &data) { return {true, {}, {}, data}; }
}  // namespace

TEST(SyncBackendConfig, RegionsDifferOnlyInTheServerAndUnknownKindsArePocketBase) {
    const auto china = SyncBackendConfig::forAccountRegion(AccountRegion::china);
    const auto intl = SyncBackendConfig::forAccountRegion(AccountRegion::international);
    EXPECT_EQ(china.serverAddress, QString::fromUtf8(build_settings::kPocketBaseUrlChina));
    EXPECT_EQ(intl.serverAddress, QString::fromUtf8(build_settings::kPocketBaseUrlInternational));
    // With only the address replaced, the copy must equal the other region, which shows that no
    // other compared field differs.
    SyncBackendConfig same = china;
    same.serverAddress = intl.serverAddress;
    EXPECT_EQ(same, intl);
    for (const auto &c : {china, intl}) {
        EXPECT_EQ(c.kind(), SyncBackendKind::pocketbase);
        EXPECT_EQ(c.displayName(), QStringLiteral("PocketBase"));
        EXPECT_TRUE(c.isConfigured());
        EXPECT_EQ(c.cloudBaseRegion, QStringLiteral("ap-shanghai"));
    }
    SyncBackendConfig other = china;
    // The match is exact: "CloudBase" with capitals and an empty name both fall back to
    // PocketBase.
    for (const auto &[name, kind] : {std::pair{QStringLiteral("cloudbase"), SyncBackendKind::cloudbase},
                                     std::pair{QString(), SyncBackendKind::pocketbase},
                                     std::pair{QStringLiteral("CloudBase"), SyncBackendKind::pocketbase}}) {
        other.kindName = name;
        EXPECT_EQ(other.kind(), kind) << name.toStdString();
    }
    // The loop leaves kindName at "CloudBase", which reads as PocketBase, and that kind needs a
    // server address.
    other.serverAddress.clear();
    EXPECT_FALSE(other.isConfigured());
}

TEST_F(CloudBaseTest, OneAppPerEnvironment) {
    const auto a = CloudBaseClient::forEnvironment({QStringLiteral("env"), QStringLiteral("ap-shanghai"), {}});
    const auto b = CloudBaseClient::forEnvironment({QStringLiteral("env"), QStringLiteral("ap-shanghai"), {}});
    EXPECT_EQ(runTask(a.get()).get(), runTask(b.get()).get());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(lastEnvironment, QStringLiteral("env|ap-shanghai|"));
    // Nothing is awaited here and the count still rises, so forEnvironment itself calls the
    // factory.
    CloudBaseClient::forEnvironment({QStringLiteral("env"), QStringLiteral("ap-guangzhou"), {}});
    EXPECT_EQ(created, 2);
}

TEST_F(CloudBaseTest, SessionsNearExpiryAreRefreshedWhateverTheUnit) {
    // now is 1741338000 seconds since the epoch, so this expiry is 1741338030, or 1741338030000 in
    // milliseconds. isNearExpiry gets no unit and must give both forms the same answer. 30 seconds
    // ahead counts as near; the later value, 300 seconds ahead, does not.
    const double soonSeconds = static_cast<double>(now.millisSinceEpoch()) / 1000 + 30;
    const double laterSeconds = soonSeconds + 270;
    for (const double expiry : {soonSeconds, soonSeconds * 1000}) {
        EXPECT_TRUE(CloudBaseClient::isNearExpiry({QStringLiteral("t"), expiry}, now));
    }
    for (const double expiry : {laterSeconds, laterSeconds * 1000}) {
        EXPECT_FALSE(CloudBaseClient::isNearExpiry({QStringLiteral("t"), expiry}, now));
    }
    EXPECT_FALSE(CloudBaseClient::isNearExpiry({QStringLiteral("t"), std::nullopt}, now));

    app->session = CloudBaseSession{QStringLiteral("t"), soonSeconds};
    EXPECT_TRUE(runTask(CloudBaseClient::refreshSessionIfNeeded(app, false, clock)));
    EXPECT_EQ(app->refreshes, 1);
    app->session = CloudBaseSession{QStringLiteral("t"), laterSeconds};
    EXPECT_TRUE(runTask(CloudBaseClient::refreshSessionIfNeeded(app, false, clock)));
    EXPECT_EQ(app->refreshes, 1);
    // A forced refresh that is refused gives false, although the current token still has 300
    // seconds to run.
    app->refreshAnswer = {QStringLiteral("denied"), std::nullopt};
    EXPECT_FALSE(runTask(CloudBaseClient::refreshSessionIfNeeded(app, true, clock)));
    app->session.reset();
    EXPECT_FALSE(runTask(CloudBaseClient::refreshSessionIfNeeded(app, true, clock)));
}

TEST_F(CloudBaseTest, AnExpiredTokenForcesOneRefreshAndOneRetry) {
    int calls = 0;
    // Only the first call after calls is zeroed fails; setting it back to 0 below arms the failure
    // again.
    app->onCall = [&](const QString &, const QJsonObject &) {
        return ++calls == 1 ? CloudBaseFunctionResult{false,
                                                      QStringLiteral("ACCESS_TOKEN_EXPIRED"),
                                                      QStringLiteral("expired"),
                                                      {}}
                            : ok(QJsonObject{});
    };
    const SyncRecord r{QStringLiteral("todo"),
                       QStringLiteral("1"),
                       1,
                       now,
                       std::nullopt,
                       QJsonObject{{QStringLiteral("id"), QStringLiteral("1")}}};
    auto g = gateway();
    runTask(g.push(QList<SyncOperation>{SyncOperation{SyncOperation::idFor(r), SyncOperationType::upsert, r, now}},
                   QStringLiteral("u")));
    // One failed attempt and one retry, with a single refresh between them. The session has no
    // expiry, so the near-expiry check adds no refresh of its own.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(app->refreshes, 1);
    EXPECT_EQ(app->calls[0].value(QStringLiteral("action")).toString(), QStringLiteral("push"));
    EXPECT_EQ(app->calls[0].value(QStringLiteral("userId")).toString(), QStringLiteral("u"));
    EXPECT_EQ(SyncOperation::fromJson(app->calls[0].value(QStringLiteral("operations")).toArray()[0].toObject()).record,
              r);

    // When the forced refresh fails, the first failure is reported.
    calls = 0;
    // Without a new token a second attempt is pointless, so calls stays at 1, and the error joins
    // the code and message of the first answer.
    app->refreshAnswer = {QStringLiteral("denied"), std::nullopt};
    try {
        runTask(g.pull(std::nullopt, QStringLiteral("u")));
        FAIL();
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ACCESS_TOKEN_EXPIRED: expired"));
    }
    EXPECT_EQ(calls, 1);

    // Expiry is recognised in three ways: by status 401 alone, by the name in lower case with
    // status 0, and by text inside a plain StateError. The spelling EXPRIED counts as well and
    // must stay.
    EXPECT_TRUE(CloudBaseClient::isAccessTokenExpiredError(
        CloudBaseAuthError(QStringLiteral("AuthError"), {}, QStringLiteral("x"), 401)));
    EXPECT_TRUE(CloudBaseClient::isAccessTokenExpiredError(
        CloudBaseAuthError(QStringLiteral("access_token_expired"), {}, QStringLiteral("x"), 0)));
    EXPECT_TRUE(CloudBaseClient::isAccessTokenExpiredError(StateError(QStringLiteral("code ACCESS_TOKEN_EXPRIED"))));
    EXPECT_FALSE(CloudBaseClient::isAccessTokenExpiredError(StateError(QStringLiteral("INVALID_PARAM"))));
}

TEST_F(CloudBaseTest, RefusalsAndAnswersOfTheSyncFunction) {
    // The call itself succeeds, but a code inside the data is a refusal. No message comes with it,
    // so the error gets the default text after the code.
    app->onCall = [](const QString &, const QJsonObject &) {
        return ok(QJsonObject{{QStringLiteral("code"), QStringLiteral("SYNC_QUOTA_EXCEEDED")}});
    };
    auto g = gateway();
    try {
        runTask(g.push({}, QStringLiteral("u")));
        FAIL();
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("SYNC_QUOTA_EXCEEDED: CloudBase 同步请求失败。"));
        EXPECT_EQ(sync_error_mapper::syncQuotaErrorCode(e), AppErrorCode::syncQuotaListExceeded);
    }
    EXPECT_THROW(CloudBaseSyncGateway::checkAnswer({false, {}, {}, {}}), StateError);

    const SyncRecord r{QStringLiteral("todo"),
                       QStringLiteral("1"),
                       2,
                       now,
                       now,
                       QJsonObject{{QStringLiteral("id"), QStringLiteral("1")}}};
    app->onCall = [&](const QString &, const QJsonObject &data) {
        // since is sent in UTC with milliseconds, while a cursor without them must be readable
        // too.
        EXPECT_EQ(data.value(QStringLiteral("action")).toString(), QStringLiteral("pull"));
        EXPECT_EQ(data.value(QStringLiteral("since")).toString(), QStringLiteral("2025-03-07T09:00:00.000Z"));
        return ok(QJsonObject{{QStringLiteral("records"), QJsonArray{r.toJson()}},
                              {QStringLiteral("cursor"), QStringLiteral("2025-03-07T10:00:00Z")},
                              {QStringLiteral("hasMore"), QStringLiteral("true")}});
    };
    const SyncPullResult page = runTask(g.pull(now, QStringLiteral("u")));
    EXPECT_EQ(page.records, QList<SyncRecord>{r});
    EXPECT_EQ(page.cursor, now.addSeconds(3600));
    EXPECT_FALSE(page.hasMore);  // only the boolean true means more

    // Without cursor and hasMore the answer is refused, not taken for an empty last page.
    app->onCall = [&](const QString &, const QJsonObject &) {
        return ok(QJsonObject{{QStringLiteral("records"), QJsonArray()}});
    };
    EXPECT_THROW(runTask(g.pull(now, QStringLiteral("u"))), StateError);
}
