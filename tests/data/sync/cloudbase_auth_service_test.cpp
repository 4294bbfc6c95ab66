/*
 * Runs CloudBaseAuthService against a scripted app object, so token expiry, code verification and
 * name updates can be played through without a network. The fixture installs a factory in
 * CloudBaseClient that hands out the fake; a test sets the fake's fields, runs a service call, and
 * checks the result, the error text or the recorded updates. Factory and shared clients are static
 * state, so they are set before a test and dropped after it.
 */
#include "data/sync/cloudbase_auth_service.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class AuthCloudBaseApp final : public CloudBaseApp {
public:
    QJsonObject sessionData;
    // Stays true until refreshSession succeeds: every getSession up to then throws the
    // expired-token error, not just the first.
    bool expiredOnce = false;
    bool refreshWorks = true;
    int forcedRefreshes = 0;
    QList<QJsonObject> updates;
    CloudBaseAuthAnswer updateAnswer;

    QCoro::Task<std::optional<CloudBaseSession>> currentSession() override {
        co_return std::optional<CloudBaseSession>(CloudBaseSession{u"tok"_s, std::nullopt});
    }
    QCoro::Task<CloudBaseRefreshResult> refreshSession() override {
        ++forcedRefreshes;
        if (!refreshWorks) co_return CloudBaseRefreshResult{u"refresh failed"_s, std::nullopt};
        expiredOnce = false;
        co_return CloudBaseRefreshResult{std::nullopt, CloudBaseSession{u"tok2"_s, std::nullopt}};
    }
    QCoro::Task<CloudBaseFunctionResult> callFunction(QString, QJsonObject) override {
        co_return CloudBaseFunctionResult();
    }
    QCoro::Task<CloudBaseAuthAnswer> getSession() override {
        if (expiredOnce) throw CloudBaseAuthError(u"AuthError"_s, u"ACCESS_TOKEN_EXPIRED"_s, u"expired"_s, 401);
        CloudBaseAuthAnswer a;
        a.data = sessionData;
        co_return a;
    }
    QCoro::Task<CloudBaseAuthAnswer> updateUser(QJsonObject attributes) override {
        // Recorded before the answer is given, so a refused update counts too; a call stopped by
        // the service's own checks leaves no entry.
        updates.append(attributes);
        co_return CloudBaseAuthAnswer(updateAnswer);
    }
};

QJsonObject userData(const QJsonObject &meta) {
    return QJsonObject{{u"session"_s, QJsonObject{{u"user"_s, QJsonObject{{u"id"_s, u"cb1"_s},
                                                                          {u"email"_s, u"x@privaterelay.appleid.com"_s},
                                                                          {u"user_metadata"_s, meta}}}}}};
}

class CloudBaseAuth : public ::testing::Test {
protected:
    void SetUp() override {
        CloudBaseClient::resetShared();
        // The factory captures its own shared_ptr, not the fixture, and so keeps the fake alive
        // for as long as it stays installed.
        auto a = app;
        CloudBaseClient::setAppFactory([a](CloudBaseEnvironment) -> QCoro::Task<std::shared_ptr<CloudBaseApp>> {
            co_return std::shared_ptr<CloudBaseApp>(a);
        });
    }
    void TearDown() override {
        CloudBaseClient::setAppFactory(nullptr);
        CloudBaseClient::resetShared();
    }
    std::shared_ptr<AuthCloudBaseApp> app = std::make_shared<AuthCloudBaseApp>();
    CloudBaseAuthService service{SyncBackendConfig{u"cloudbase"_s, {}, u"env-1"_s, u"ap-shanghai"_s, {}}};
};

// An empty result means the call threw nothing; exceptions other than StateError pass through to
// the test.
QString stateErrorOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const StateError &e) {
        return e.message();
    }
    return {};
}

}  // namespace

TEST_F(CloudBaseAuth, ProfileNameFallbacksAndExpiredToken) {
    // The blank name is skipped, then nickName wins over username. Blanks matter only for that
    // emptiness check: the profile keeps " Nick " with its spaces.
    app->sessionData =
        userData(QJsonObject{{u"name"_s, u"  "_s}, {u"nickName"_s, u" Nick "_s}, {u"username"_s, u"u"_s}});
    EXPECT_EQ(runTask(service.currentUserProfile()),
              (SyncUserProfile{u"cb1"_s, u"x@privaterelay.appleid.com"_s, u" Nick "_s}));
    app->sessionData = userData(QJsonObject{{u"name"_s, u""_s}, {u"nickName"_s, u" "_s}, {u"username"_s, u"u"_s}});
    EXPECT_EQ(runTask(service.currentUserProfile()).name, u"u"_s);
    app->sessionData = userData(QJsonObject());
    EXPECT_FALSE(runTask(service.currentUserProfile()).name);
    app->sessionData = QJsonObject{};
    EXPECT_TRUE(runTask(service.currentUserProfile()).isEmpty());

    // An expired token is refreshed once; a failed refresh reads as nobody.
    app->sessionData = userData(QJsonObject{{u"name"_s, u"N"_s}});
    app->expiredOnce = true;
    EXPECT_EQ(runTask(service.currentUserProfile()).id, u"cb1"_s);
    app->expiredOnce = true;
    app->refreshWorks = false;
    EXPECT_TRUE(runTask(service.currentUserProfile()).isEmpty());
}

TEST_F(CloudBaseAuth, CodeVerificationAndNickname) {
    EXPECT_EQ(stateErrorOf([&] { runTask(service.verifyEmailOtp(u"1"_s)); }), u"请先请求邮箱验证码。"_s);
    CloudBaseAuthAnswer verified;
    verified.data = QJsonObject{{u"user"_s, QJsonObject{{u"id"_s, u"cb1"_s}}}};
    CloudBaseAuthAnswer rejected;
    rejected.failed = true;
    // The verifier reads next by reference at call time, so assigning next scripts the following
    // attempt. It is installed once and serves four attempts, so a failed attempt must not use it
    // up.
    std::optional<CloudBaseAuthAnswer> next = rejected;
    service.setPendingCodeVerifier(
        [&next](QString) -> QCoro::Task<CloudBaseAuthAnswer> { co_return CloudBaseAuthAnswer(*next); });
    EXPECT_EQ(stateErrorOf([&] { runTask(service.verifyEmailOtp(u"1"_s)); }), u"验证码无效或已过期。"_s);
    next = CloudBaseAuthAnswer();
    EXPECT_EQ(stateErrorOf([&] { runTask(service.verifyEmailOtp(u"1"_s)); }), u"CloudBase 未返回已登录用户。"_s);
    // The code is accepted, but sessionData is still empty, so the user from the answer alone is
    // not enough.
    next = verified;
    EXPECT_EQ(stateErrorOf([&] { runTask(service.verifyEmailOtp(u"1"_s)); }),
              u"登录成功但会话尚未就绪，请稍后重试同步。"_s);
    app->sessionData = userData(QJsonObject());
    EXPECT_EQ(runTask(service.verifyEmailOtp(u"1"_s)), u"cb1"_s);

    // 34 characters go in and 32 remain after trimming: the limit applies to the trimmed name.
    runTask(service.updateUserName(u" "_s + QString(32, u'n') + u" "_s));
    EXPECT_EQ(app->updates.last().value(u"nickname"_s).toString(), QString(32, u'n'));
    EXPECT_EQ(stateErrorOf([&] { runTask(service.updateUserName(QString(33, u'n'))); }), u"昵称不能超过 32 个字符。"_s);
    EXPECT_EQ(app->updates.size(), 1);
    app->updateAnswer.failed = true;
    EXPECT_EQ(stateErrorOf([&] { runTask(service.updateUserName(u""_s)); }), u"昵称更新失败，请稍后重试。"_s);
}
