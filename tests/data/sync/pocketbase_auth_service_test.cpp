/*
 * Drives PocketBaseAuthService over local HTTP against an emulator, and checks related helpers for
 * addresses, profiles and error codes. The fixture keeps credentials in memory and builds the
 * service and a client from one configuration; both share an auth store, so pb shows what a
 * service call stored or cleared. Failures come from intercepted requests, a relay that drops
 * connections, unreachable ports, or a credential store that refuses removals. Client, credential
 * backend and sign-out ledger are static state and have to be reset between tests.
 */
#include "data/local/preference_store.h"
#include "data/sync/pb_auth_storage.h"
#include "data/sync/pocketbase_auth_service.h"
#include "data/sync/pocketbase_client.h"
#include "domain/session/apple_account.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_app_error.h"
#include "support/fault_relay.h"
#include "support/pocketbase_account_routes.h"
#include "support/test_support.h"

#include <QtNetwork/QTcpServer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class PocketBaseAuthServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the old client goes first, then the credential backend is set for the
        // one created below, and the emulator has to run before its address goes into config.
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(credentials);
        emulator.start();
        config = SyncBackendConfig{u"pocketbase"_s, emulator.url(), {}, {}, {}};
        service = std::make_unique<PocketBaseAuthService>(config);
        pb = runTask(PocketBaseClient::forConfig(config));
    }
    void TearDown() override {
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(nullptr);
    }
    QString signIn(const QString &email = u"ada@example.com"_s) {
        return runTask(service->signInWithPassword(email, u"password1"_s));
    }
    // Answers the next request to `path` with this status and body.
    void failNext(const QString &path, int status, QJsonObject body) {
        // Captures of a non-mutable lambda are const and std::function copies its target, so the
        // flag lives behind a shared_ptr. After one match, and for other paths, nullopt lets the
        // emulator answer by itself.
        auto used = std::make_shared<bool>(false);
        emulator.setInterceptor(
            [=](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
                if (*used || r.path != path) return std::nullopt;
                *used = true;
                return PocketBaseEmulator::Response::json(body, status);
            });
    }

    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    PocketBaseEmulator emulator;
    // Takes a reference to emulator, so it must be declared after it: members are built in this
    // order and destroyed in reverse.
    PocketBaseAccountRoutes routes{emulator};
    SyncBackendConfig config;
    std::unique_ptr<PocketBaseAuthService> service;
    std::shared_ptr<PocketBaseClient> pb;
};

}  // namespace

TEST(AppleAccount, PrivateRelayAndOwnEmail) {
    // Surrounding blanks and case are ignored, but the full relay domain has to match; its parent
    // domain alone is an ordinary address.
    EXPECT_TRUE(isPrivateRelayEmail(u"  X@PrivateRelay.AppleID.com "_s));
    EXPECT_FALSE(isPrivateRelayEmail(u"x@appleid.com"_s));
    EXPECT_TRUE(hasOwnEmail(u" a@b.c "_s));
    EXPECT_FALSE(hasOwnEmail(std::nullopt));
    EXPECT_FALSE(hasOwnEmail(u"nobody"_s));
    EXPECT_FALSE(hasOwnEmail(u"x@privaterelay.appleid.com"_s));
}

TEST(SyncProfileRecords, ProfileFromRecordsAndProvidersFromJson) {
    // The relay address is dropped and not shown as the user's email; a missing name becomes an
    // empty string, not nullopt.
    const auto profile = SyncUserProfile::fromPocketBaseRecord(
        QJsonObject{{u"id"_s, u"u1"_s}, {u"email"_s, u"x@privaterelay.appleid.com"_s}});
    EXPECT_EQ(profile, (SyncUserProfile{u"u1"_s, std::nullopt, u""_s}));
    // An empty id in the record gives way to the second argument; when that is empty too, the
    // profile is empty.
    EXPECT_EQ(SyncUserProfile::fromStoredSession(QJsonObject{{u"id"_s, u""_s}}, u"tok"_s), SyncUserProfile{u"tok"_s});
    EXPECT_TRUE(SyncUserProfile::fromStoredSession(std::nullopt, u""_s).isEmpty());
    // Only the JSON value true switches a flag on: the string "true", the number 1 and null are
    // read as false.
    const auto providers = SyncAuthProviders::fromJson(QJsonObject{{u"apple"_s, true},
                                                                   {u"google"_s, u"true"_s},
                                                                   {u"wechat"_s, 1},
                                                                   {u"hasOwnEmail"_s, QJsonValue()},
                                                                   {u"canUnlinkWeChat"_s, true}});
    EXPECT_EQ(providers, (SyncAuthProviders{.apple = true, .canUnlinkWeChat = true}));
}

TEST(PocketBaseAuthErrors, MappingTable) {
    using C = AppErrorCode;
    const QJsonObject none;
    auto msg = [](const QString &m) { return QJsonObject{{u"message"_s, m}}; };
    // Builds a reply with the error of one field under data. Its top-level message is "x", so a
    // row that expects the field's text shows that the field comes first.
    auto fieldErr = [](const QString &f, const QString &code, const QString &m) {
        return QJsonObject{{u"message"_s, u"x"_s},
                           {u"data"_s, QJsonObject{{f, QJsonObject{{u"code"_s, code}, {u"message"_s, m}}}}}};
    };
    // A password reset is a code operation too, so reset sets both flags and must be told apart
    // from plain otp: a 404 gives authResetPasswordFailed for one and authOtpFailed for the other.
    const PocketBaseAuthErrorFlags plain, otp{.isOtp = true}, reset{.isOtp = true, .isPasswordReset = true},
        reg{.isRegister = true}, wechat{.isWeChat = true};
    struct Case {
        int status;
        QJsonObject body;
        PocketBaseAuthErrorFlags flags;
        C code;
        QString server;
    };
    // The same status reads differently by operation and by body. For a code, 403 without a body
    // means authOtpInvalid, but with a message asking to verify the address the server's text is
    // passed on; "nope" on registration is replaced by authRegisterFailed. Status 0 stands for no
    // reply and is authServiceUnavailable for each kind of operation listed with it, as is 502
    // even though a message came along.
    const Case cases[] = {
        {400, fieldErr(u"password"_s, u"validation_min_text_constraint"_s, u"m"_s), reg, C::authPasswordTooShort, {}},
        {400, fieldErr(u"password"_s, u"other"_s, u"Bad password"_s), reg, C::authServerMessage, u"Bad password"_s},
        {400, fieldErr(u"email"_s, u"validation_not_unique"_s, u"m"_s), reg, C::authEmailRegistered, {}},
        {400, fieldErr(u"email"_s, u"validation_is_email"_s, u""_s), reg, C::authRegisterFailed, {}},
        {403, msg(u"账号：请先验证邮箱"_s), otp, C::authServerMessage, u"账号：请先验证邮箱"_s},
        {400, msg(u"FAILED TO AUTHENTICATE."_s), otp, C::authOtpInvalid, {}},
        {403, none, otp, C::authOtpInvalid, {}},
        {400, msg(u"Code expired"_s), otp, C::authServerMessage, u"Code expired"_s},
        {404, msg(u"x"_s), otp, C::authOtpFailed, {}},
        {404, msg(u"x"_s), reset, C::authResetPasswordFailed, {}},
        {429, none, otp, C::authOtpTooFrequent, {}},
        {400, msg(u"Failed to authenticate."_s), plain, C::authBadCredentials, {}},
        {400, msg(u"nope"_s), reg, C::authRegisterFailed, {}},
        {502, msg(u"gateway"_s), otp, C::authServiceUnavailable, {}},
        {401, none, wechat, C::authWechatFailed, {}},
        {401, none, otp, C::authOtpFailed, {}},
        {401, none, reg, C::authRegisterFallback, {}},
        {0, none, plain, C::authServiceUnavailable, {}},
        {0, none, reg, C::authServiceUnavailable, {}},
        {0, none, otp, C::authServiceUnavailable, {}},
        {0, none, wechat, C::authServiceUnavailable, {}},
        {401, none, plain, C::authLoginFallback, {}},
        {409, msg(u"Conflict"_s), plain, C::authServerMessage, u"Conflict"_s},
    };
    for (const Case &c : cases) {
        const AppError e = describePocketBaseAuthError(c.status, c.body, c.flags);
        EXPECT_EQ(e.code(), c.code) << c.status << " " << appErrorCodeName(c.code).toStdString();
        EXPECT_EQ(e.serverMessage().value_or(QString()), c.server);
    }
    const PocketBaseClientError clientError(u"http://x/api"_s, 429, none);
    EXPECT_EQ(describePocketBaseAuthError(clientError, otp).code(), C::authOtpTooFrequent);
    EXPECT_EQ(describeDeleteAccountError(403, none).code(), C::authNotLoggedIn);
    EXPECT_EQ(describeDeleteAccountError(404, none).code(), C::accountDeleteUnsupported);
    EXPECT_EQ(describeDeleteAccountError(500, none).code(), C::accountDeleteFailed);
    EXPECT_EQ(describeDeleteAccountError(500, msg(u"busy"_s)).serverMessage(), u"busy"_s);
}

TEST_F(PocketBaseAuthServiceTest, InputChecksRunInOrderBeforeAnythingIsSent) {
    using C = AppErrorCode;
    const QString seven = u"1234567"_s, eight = u"12345678"_s;
    struct Case {
        const char *what;
        std::function<void()> call;
        C code;
    };
    PocketBaseAuthService &s = *service;
    // Rows with more than one fault pin down which check comes first: a blank address before an
    // empty password, the code before the passwords, the length before the match, and address and
    // password checks before the login check. In the name row, one blank and 33 letters still
    // leave 33 after trimming, one over the limit.
    const Case cases[] = {
        {"blank email", [&] { runTask(s.signInWithPassword(u"  "_s, u""_s)); }, C::authInvalidEmail},
        {"no @", [&] { runTask(s.signInWithPassword(u"ada"_s, u"x"_s)); }, C::authInvalidEmail},
        {"empty password", [&] { runTask(s.signInWithPassword(u"a@b.c"_s, u""_s)); }, C::authPasswordRequired},
        {"register short", [&] { runTask(s.registerWithPassword(u"a@b.c"_s, u""_s, seven)); }, C::authPasswordTooShort},
        {"register name 33", [&] { runTask(s.registerWithPassword(u"a@b.c"_s, u" "_s + QString(33, u'n'), eight)); },
         C::authNameTooLong},
        {"otp email", [&] { runTask(s.requestEmailOtp(u"x"_s)); }, C::authInvalidEmail},
        {"confirm blank code", [&] { runTask(s.confirmEmailOtp(u"  "_s, u"id"_s)); }, C::authOtpRequired},
        {"reset code first", [&] { runTask(s.resetPasswordWithOtp(u""_s, u"id"_s, u""_s, u""_s)); },
         C::authOtpRequired},
        {"reset short", [&] { runTask(s.resetPasswordWithOtp(u"1"_s, u"id"_s, seven, seven)); },
         C::authPasswordTooShort},
        {"reset mismatch", [&] { runTask(s.resetPasswordWithOtp(u"1"_s, u"id"_s, eight, eight + u"x"_s)); },
         C::authPasswordMismatch},
        {"wechat blank", [&] { runTask(s.signInWithWeChat(u" "_s)); }, C::authWechatCredentialMissing},
        {"name while signed out", [&] { runTask(s.updateUserName(u"x"_s)); }, C::authNotLoggedIn},
        {"bind relay", [&] { runTask(s.requestBindEmail(u" X@PRIVATERELAY.APPLEID.COM"_s)); }, C::authHiddenEmail},
        {"bind signed out", [&] { runTask(s.requestBindEmail(u"a@b.c"_s)); }, C::authNotLoggedIn},
        {"bind confirm short before login", [&] { runTask(s.confirmBindEmail(u"1"_s, u"a@b.c"_s, seven, seven)); },
         C::authPasswordTooShort},
        {"bind confirm signed out", [&] { runTask(s.confirmBindEmail(u"1"_s, u"a@b.c"_s, eight, eight)); },
         C::authNotLoggedIn},
        {"unlink signed out", [&] { runTask(s.unlinkWeChat()); }, C::authNotLoggedIn},
        {"delete signed out", [&] { runTask(s.deleteAccount()); }, C::authNotLoggedIn},
    };
    for (const Case &c : cases) EXPECT_EQ(appErrorOf(c.call), c.code) << c.what;
    EXPECT_EQ(emulator.requestCount(), 0);
}

TEST_F(PocketBaseAuthServiceTest, RegisterConfirmAndSignIn) {
    // Trimmed address, a 32-character name, and a private-relay address is fine for registering.
    const QString name32(32, u'n');
    const QString otpId = runTask(
        service->registerWithPassword(u"  X@privaterelay.appleid.com "_s, u" "_s + name32 + u" "_s, u"secret12"_s));
    // The blanks are gone from the address. Sign-in and the second registration below write it
    // with a small x and still have to reach this account.
    const auto user = emulator.userByEmail(u"X@privaterelay.appleid.com"_s);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->value(u"name"_s).toString(), name32);
    const auto otp = emulator.lastOtp(u"X@privaterelay.appleid.com"_s);
    ASSERT_TRUE(otp);
    // registerWithPassword also requests the code and returns its id, which confirmEmailOtp needs
    // beside the code itself.
    EXPECT_EQ(otp->id, otpId);

    // Not verified yet: the password sign-in moves the user to the code step.
    EXPECT_THROW(runTask(service->signInWithPassword(u"x@privaterelay.appleid.com"_s, u"secret12"_s)),
                 PocketBaseEmailNotVerifiedException);
    EXPECT_TRUE(pb->authStore().token().isEmpty());

    // A wrong code, then the right one (trimmed) signs in.
    EXPECT_EQ(appErrorOf([&] { runTask(service->confirmEmailOtp(u"000"_s, otpId)); }), AppErrorCode::authServerMessage);
    const QString id = runTask(service->confirmEmailOtp(u" "_s + otp->code + u" "_s, otpId));
    EXPECT_EQ(id, user->value(u"id"_s).toString());
    const auto profile = runTask(service->currentUserProfile());
    EXPECT_EQ(profile.id, id);
    EXPECT_FALSE(profile.email);  // a relay address is not the user's own
    EXPECT_EQ(profile.name, name32);

    // Registering the same address again.
    EXPECT_EQ(appErrorOf([&] {
                  runTask(service->registerWithPassword(u"x@privaterelay.appleid.com"_s, u""_s, u"secret12"_s));
              }),
              AppErrorCode::authEmailRegistered);
}

TEST_F(PocketBaseAuthServiceTest, RegisterWithEmptyNameSendsNoNameField) {
    QJsonObject sent;
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        if (r.path.endsWith(u"/records"_s)) sent = r.json.toObject();
        return std::nullopt;
    });
    runTask(service->registerWithPassword(u"b@example.com"_s, u"   "_s, u"secret12"_s));
    // Three blanks trim to nothing, and then the field is left out altogether, not sent as an
    // empty string. passwordConfirm is filled by the service, since the caller gives one password.
    EXPECT_FALSE(sent.contains(u"name"_s));
    EXPECT_EQ(sent.value(u"passwordConfirm"_s).toString(), u"secret12"_s);
}

TEST_F(PocketBaseAuthServiceTest, PasswordSignInSendsShortPasswordAndMapsBadCredentials) {
    // Seven characters are too few for registering, but sign-in must not apply that minimum:
    // accounts with shorter passwords can exist on the server.
    emulator.addUser(u"ada@example.com"_s, u"1234567"_s, u"Ada"_s);
    EXPECT_FALSE(runTask(service->signInWithPassword(u" ada@example.com "_s, u"1234567"_s)).isEmpty());
    EXPECT_EQ(appErrorOf([&] { runTask(service->signInWithPassword(u"ada@example.com"_s, u"wrong"_s)); }),
              AppErrorCode::authBadCredentials);
    // The marker on another operation is only a server message.
    failNext(u"/api/collections/users/request-otp"_s, 403, QJsonObject{{u"message"_s, u"请先验证邮箱"_s}});
    try {
        runTask(service->requestEmailOtp(u"ada@example.com"_s));
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.code(), AppErrorCode::authServerMessage);
        EXPECT_EQ(e.serverMessage(), u"请先验证邮箱"_s);
    }
}

// No reply at all is the service being out of reach, for every way a request can fail on the
// way: a refused port, a server that never answers, a dropped connection, a failed TLS handshake.
TEST_F(PocketBaseAuthServiceTest, NetworkFailuresAreServiceUnavailable) {
    emulator.addUser(u"ada@example.com"_s, u"password1"_s);
    // Listening and closing again yields a port number on which nothing listens, so a connection
    // to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();
    QTcpServer silent;  // accepts connections, never reads or answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    FaultRelay relay(u"127.0.0.1"_s, static_cast<quint16>(QUrl(emulator.url()).port()));
    relay.start();
    // Has to hold for the sign-in, the code request and the registration made through the relay.
    relay.inject(FaultRelay::Fault::CloseBeforeForwarding, "*", u"/api/"_s);
    // The emulator speaks plain HTTP on this port, so https to it fails in the handshake.
    const QString emulatorTls = emulator.url().replace(u"http://"_s, u"https://"_s);

    const std::pair<const char *, QString> cases[] = {
        {"refused", u"http://127.0.0.1:%1"_s.arg(refusedPort)},
        {"silent", u"http://127.0.0.1:%1"_s.arg(silent.serverPort())},
        {"dropped", relay.url()},
        {"tls", emulatorTls},
    };
    for (const auto &[name, address] : cases) {
        SCOPED_TRACE(name);
        const SyncBackendConfig unreachable{u"pocketbase"_s, address, {}, {}, {}};
        // forConfig hands out the shared client that the service below uses too, so the 300 ms
        // limit reaches its requests and ends the wait for the silent server.
        runTask(PocketBaseClient::forConfig(unreachable))->setTransferTimeout(300);
        PocketBaseAuthService down(unreachable);
        std::exception_ptr failure;
        try {
            runTask(down.signInWithPassword(u"ada@example.com"_s, u"password1"_s));
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_EQ(localizedAppError(AppLocalizations::english(), failure, u"-"_s),
                  u"Service is temporarily unavailable. Please try again later."_s);
        EXPECT_EQ(appErrorOf([&] { runTask(down.requestEmailOtp(u"ada@example.com"_s)); }),
                  AppErrorCode::authServiceUnavailable);
        EXPECT_EQ(appErrorOf([&] { runTask(down.registerWithPassword(u"b@example.com"_s, {}, u"secret12"_s)); }),
                  AppErrorCode::authServiceUnavailable);
    }
}

TEST_F(PocketBaseAuthServiceTest, ResetPasswordWithCode) {
    emulator.addUser(u"ada@example.com"_s, u"oldpassword"_s);
    const QString otpId = runTask(service->requestEmailOtp(u"ada@example.com"_s));
    const QString code = emulator.lastOtp(u"ada@example.com"_s)->code;
    runTask(service->resetPasswordWithOtp(code, otpId, u"newpassword"_s, u"newpassword"_s));
    EXPECT_TRUE(pb->authStore().token().isEmpty());  // no session from a reset
    EXPECT_FALSE(runTask(service->signInWithPassword(u"ada@example.com"_s, u"newpassword"_s)).isEmpty());
    // The code is used up: the server no longer knows the id.
    EXPECT_EQ(appErrorOf([&] { runTask(service->resetPasswordWithOtp(code, otpId, u"another1"_s, u"another1"_s)); }),
              AppErrorCode::authResetPasswordFailed);
    // A 404 during confirmEmailOtp is reported as authOtpFailed, while the failed reset above has
    // its own code. The interceptor answers first, so the made-up code and id do not matter.
    failNext(u"/api/collections/users/auth-with-otp"_s, 404, {});
    EXPECT_EQ(appErrorOf([&] { runTask(service->confirmEmailOtp(u"1"_s, u"x"_s)); }), AppErrorCode::authOtpFailed);
}

TEST_F(PocketBaseAuthServiceTest, WeChatSessionReplyRule) {
    const QString userId = emulator.addUser(u"ada@example.com"_s, u"password1"_s, u"Ada"_s);
    routes.addWeChatCode(u"wxcode"_s, userId);
    EXPECT_EQ(runTask(service->signInWithWeChat(u" wxcode "_s)), userId);
    EXPECT_EQ(pb->authStore().record()->value(u"id"_s).toString(), userId);
    const QString goodToken = pb->authStore().token();

    // A reply without a record, or without a token, stores nothing.
    for (const QJsonObject &reply : {QJsonObject{{u"token"_s, u"t"_s}},
                                     QJsonObject{{u"token"_s, u""_s}, {u"record"_s, QJsonObject{{u"id"_s, u"z"_s}}}},
                                     QJsonObject{{u"token"_s, u"t"_s}, {u"record"_s, u"text"_s}}}) {
        // The status is 200, so only the body can show that something is missing; in the last
        // reply record is a string instead of an object.
        failNext(u"/api/quillmere/auth/wechat"_s, 200, reply);
        EXPECT_EQ(appErrorOf([&] { runTask(service->signInWithWeChat(u"c"_s)); }), AppErrorCode::authLoginFallback);
        EXPECT_EQ(pb->authStore().token(), goodToken);
    }
    // An unknown code: the server's words.
    EXPECT_EQ(appErrorOf([&] { runTask(service->signInWithWeChat(u"unknown"_s)); }), AppErrorCode::authServerMessage);
}

TEST_F(PocketBaseAuthServiceTest, ProfileOfflineAndAfterRevokedSession) {
    const QString userId = emulator.addUser(u"ada@example.com"_s, u"password1"_s, u"Ada"_s);
    EXPECT_TRUE(runTask(service->currentUserProfile()).isEmpty());
    EXPECT_EQ(emulator.requestCount(), 0);
    signIn();
    // Changed on the server after sign-in, so "Ada L." in the profile proves that the user was
    // fetched again; the sign-in stored "Ada".
    emulator.setUserField(userId, u"name"_s, u"Ada L."_s);
    EXPECT_EQ(runTask(service->currentUserProfile()), (SyncUserProfile{userId, u"ada@example.com"_s, u"Ada L."_s}));

    // The server fails: the stored user stays signed in.
    failNext(u"/api/collections/users/auth-refresh"_s, 503, {});
    // A 503 says nothing about the session, so neither the token nor the user may be given up; the
    // 401 further down is the reply that ends it.
    EXPECT_EQ(runTask(service->currentUserProfile()).id, userId);
    EXPECT_FALSE(pb->authStore().token().isEmpty());

    // No connection at all.
    {
        PocketBaseAuthService offline(SyncBackendConfig{u"pocketbase"_s, u"http://127.0.0.1:1"_s, {}, {}, {}});
        auto offlineClient = runTask(PocketBaseClient::forConfig(offline.config()));
        // The token is saved without a record, so the id in the expected profile can only come
        // from the token; email and name stay unset.
        offlineClient->authStore().save(pb->authStore().token(), std::nullopt);
        EXPECT_EQ(runTask(offline.currentUserProfile()), SyncUserProfile{userId});
    }

    // 401: signed out locally.
    failNext(u"/api/collections/users/auth-refresh"_s, 401, {});
    EXPECT_TRUE(runTask(service->currentUserProfile()).isEmpty());
    EXPECT_TRUE(pb->authStore().token().isEmpty());
}

TEST_F(PocketBaseAuthServiceTest, NameProvidersBindingUnlinkAndDeletion) {
    // Neither address nor password: WeChat is the only way into this account until an address is
    // bound.
    const QString userId = emulator.addUser(QString(), QString());
    routes.addWeChatCode(u"wx"_s, userId);
    runTask(service->signInWithWeChat(u"wx"_s));

    EXPECT_EQ(runTask(service->fetchAuthProviders()), (SyncAuthProviders{.wechat = true}));
    failNext(u"/api/quillmere/auth/providers"_s, 401, {});
    // A 401 reads as no providers and a 500 as an error, so a caller can tell a lost session from
    // a failing service.
    EXPECT_EQ(runTask(service->fetchAuthProviders()), SyncAuthProviders::none());
    failNext(u"/api/quillmere/auth/providers"_s, 500, {});
    EXPECT_EQ(appErrorOf([&] { runTask(service->fetchAuthProviders()); }), AppErrorCode::authServiceUnavailable);

    EXPECT_EQ(appErrorOf([&] { runTask(service->updateUserName(QString(33, u'x'))); }), AppErrorCode::authNameTooLong);
    runTask(service->updateUserName(u"  Wei  "_s));
    EXPECT_EQ(pb->authStore().record()->value(u"name"_s).toString(), u"Wei"_s);

    // Unlinking needs an own address first.
    EXPECT_EQ(appErrorOf([&] { runTask(service->unlinkWeChat()); }), AppErrorCode::authServerMessage);
    runTask(service->requestBindEmail(u" wei@example.com "_s));
    const auto otp = emulator.lastOtp(u"wei@example.com"_s);
    ASSERT_TRUE(otp);
    EXPECT_EQ(appErrorOf([&] {
                  runTask(service->confirmBindEmail(u"0"_s, u"wei@example.com"_s, u"password1"_s, u"password1"_s));
              }),
              AppErrorCode::authServerMessage);
    // The wrong code above must not have used up this one, and the stored record takes over the
    // new address.
    runTask(service->confirmBindEmail(otp->code, u"wei@example.com"_s, u"password1"_s, u"password1"_s));
    EXPECT_EQ(pb->authStore().record()->value(u"email"_s).toString(), u"wei@example.com"_s);
    EXPECT_EQ(runTask(service->unlinkWeChat()), (SyncAuthProviders{.hasOwnEmail = true}));

    // failNext answers one request, so the first deletion is refused and must keep the session,
    // and the second reaches the emulator, which removes the user.
    failNext(u"/api/quillmere/account/delete"_s, 404, {});
    EXPECT_EQ(appErrorOf([&] { runTask(service->deleteAccount()); }), AppErrorCode::accountDeleteUnsupported);
    EXPECT_FALSE(pb->authStore().token().isEmpty());
    runTask(service->deleteAccount());
    EXPECT_TRUE(pb->authStore().token().isEmpty());
    EXPECT_FALSE(emulator.user(userId));
}

TEST(GoogleSignIn, AlwaysUnsupported) {
    GoogleSignInService google;
    try {
        runTask(google.authenticate());
        FAIL();
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), u"当前版本或设备不支持 Google 登录。"_s);
    }
}

namespace {
// A credential store that refuses the next `failRemovals` removals (-1: every one).
class FlakyCredentialStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override { return inner.read(key); }
    QCoro::Task<> write(QString key, QString text) override { return inner.write(key, text); }
    QCoro::Task<> remove(QString key) override {
        // Throws before inner.remove, so the entry stays. A count of 1 drops to 0 and the second
        // removal goes through; -1 is never counted down and refuses for good. This is no
        // coroutine, so the exception leaves the call itself and not the awaited task.
        if (failRemovals != 0) {
            if (failRemovals > 0) --failRemovals;
            throw StateError(u"refused"_s);
        }
        return inner.remove(key);
    }
    InMemoryCredentialStore inner;
    int failRemovals = 0;
};
}  // namespace

// Sign-out must never leave a session behind that the next start restores, whatever the credential
// store does.
TEST_F(PocketBaseAuthServiceTest, SignOutRemovesTheStoredSessionOrItIsNeverRestored) {
    // entryGone is the state right after sign-out: a single refusal must be made up for by another
    // attempt, while a lasting one leaves the entry in the store.
    struct Case {
        const char *name;
        int failRemovals;
        bool entryGone;
    };
    const Case cases[] = {{"refused once, then removed", 1, true}, {"refused every time", -1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto flaky = std::make_shared<FlakyCredentialStore>();
        // Kept apart from the credential store: when the entry cannot be removed, the sign-out has
        // to be remembered somewhere else for the next start.
        auto ledger = PreferenceStore::inMemory();
        PbAuthStorage::setBackend(flaky);
        PbAuthStorage::setSignOutLedger(ledger);
        // Drops the client that SetUp created with the old backend, and the service is rebuilt to
        // get the new one. pb still points at the old client, so this test asks forConfig for the
        // auth store.
        PocketBaseClient::resetShared();
        service = std::make_unique<PocketBaseAuthService>(config);
        emulator.addUser(u"ada@example.com"_s, u"password1"_s);
        signIn();
        const QString key = PocketBaseClient::authStorageKeyForUrl(config.serverAddress);
        ASSERT_TRUE(flaky->inner.peek(key));

        // Set only after the sign-in, so the refusals hit the sign-out alone.
        flaky->failRemovals = c.failRemovals;
        runTask(service->signOut());
        EXPECT_EQ(!flaky->inner.peek(key).has_value(), c.entryGone);

        // The next start: nothing is restored, also from an entry the store kept.
        PocketBaseClient::resetShared();
        EXPECT_TRUE(runTask(PocketBaseClient::forConfig(config))->authStore().token().isEmpty());

        // Once the store works again, a new sign-in is stored and restored as usual.
        flaky->failRemovals = 0;
        // The new sign-in has to cancel the earlier sign-out; otherwise its session would be held
        // back as well.
        signIn();
        PocketBaseClient::resetShared();
        EXPECT_FALSE(runTask(PocketBaseClient::forConfig(config))->authStore().token().isEmpty());
        // Both cases share one emulator, so the address must be free again for the next addUser.
        emulator.removeUser(emulator.userByEmail(u"ada@example.com"_s)->value(u"id").toString());
    }
    // TearDown resets the client and the credential backend but not the ledger, which would
    // otherwise stay set for later tests.
    PbAuthStorage::setSignOutLedger(nullptr);
}
