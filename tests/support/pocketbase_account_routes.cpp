/*
 * Adds the account routes to an emulator when constructed; from then on the emulator calls the
 * handlers for matching requests. Users, codes and tokens stay in the emulator, while this class
 * keeps the WeChat codes and task claims. The handlers capture `this`, so the object has to live
 * as long as the server can receive requests. Handlers that need a signed-in user check r.auth
 * first and answer 401 without it.
 */
#include "support/pocketbase_account_routes.h"

#include "domain/session/apple_account.h"

using Request = PocketBaseEmulator::Request;
using Response = PocketBaseEmulator::Response;

namespace {
// A missing key, a value that is not a string and a body that is not an object all give an empty
// string, which the handlers treat as not supplied.
QString field(const Request &r, const char *key) { return r.json.toObject().value(QLatin1String(key)).toString(); }
QString idOf(const QJsonObject &user) { return user.value(QLatin1String("id")).toString(); }
Response unauthorized() {
    return Response::error(401, QStringLiteral("The request requires valid record authorization token."));
}
Response invalidCode() { return Response::error(400, QStringLiteral("Invalid or expired OTP.")); }
Response tooManyAttempts() { return Response::error(429, QStringLiteral("Too Many Requests.")); }
}  // namespace

QJsonObject PocketBaseAccountRoutes::providersOf(const QJsonObject &user) {
    const bool wechat = user.value(QLatin1String("wechat")).toBool();
    const bool ownEmail = hasOwnEmail(user.value(QLatin1String("email")).toString());
    // Apple and Google are reported as not linked whatever the record says. WeChat may be unlinked
    // when the user also has an e-mail address of their own to sign in with.
    return {{QStringLiteral("apple"), false},
            {QStringLiteral("google"), false},
            {QStringLiteral("wechat"), wechat},
            {QStringLiteral("hasOwnEmail"), ownEmail},
            {QStringLiteral("canUnlinkApple"), false},
            {QStringLiteral("canUnlinkGoogle"), false},
            {QStringLiteral("canUnlinkWeChat"), wechat && ownEmail}};
}

void PocketBaseAccountRoutes::addWeChatCode(const QString &code, const std::optional<QString> &userId) {
    // Adding the same code again replaces the user it stands for.
    m_weChatCodes.insert(code, userId);
}

void PocketBaseAccountRoutes::linkWeChat(const QString &userId, bool linked) {
    m_server.setUserField(userId, QStringLiteral("wechat"), linked);
}

PocketBaseAccountRoutes::PocketBaseAccountRoutes(PocketBaseEmulator &server) : m_server(server) {
    m_server.setRequireVerifiedEmail(true);

    m_server.addRoute("POST", QStringLiteral("/api/quillmere/auth/wechat"), [this](const Request &r) {
        const QString code = field(r, "code");
        // The check has to come before take(): for an unknown code take() would return an empty
        // optional, which here means a new user.
        if (!m_weChatCodes.contains(code)) return Response::error(400, QStringLiteral("微信授权失败，请重试。"));
        std::optional<QString> userId = m_weChatCodes.take(code);  // a code works once
        // The new user has an empty e-mail and password. Password sign-in refuses blank input, so
        // this account cannot be entered that way.
        if (!userId) userId = m_server.addUser(QString(), QString());
        linkWeChat(*userId);
        return Response::json(m_server.authReply(*userId));
    });

    m_server.addRoute("POST", QStringLiteral("/api/quillmere/claim-tobbin"), [this](const Request &r) {
        if (!r.auth) return unauthorized();
        const QString taskId = field(r, "taskId");
        const QString executionId = field(r, "executionId");
        const QString deviceId = field(r, "deviceId");
        if (taskId.isEmpty() || executionId.isEmpty() || deviceId.isEmpty())
            return Response::error(400, QStringLiteral("taskId, executionId and deviceId are required."));
        // The execution id is not part of the claimer, so a repeat by the same device and worker
        // succeeds even with a new execution id. If d1 with w1 holds t1, then d1 with w2 gets 409.
        const std::pair<QString, QString> claimer{deviceId, field(r, "workerId")};
        // The user id is in the key, so two users can each claim a task with the same id.
        const QString key = idOf(*r.auth) + QLatin1Char('/') + taskId;
        const auto held = m_claims.constFind(key);
        if (held != m_claims.cend() && *held != claimer)
            return Response::error(409, QStringLiteral("NOT_CLAIMABLE: 任务已被领取。"));
        m_claims.insert(key, claimer);
        return Response::json(QJsonObject{{QStringLiteral("taskId"), taskId},
                                          {QStringLiteral("executionId"), executionId},
                                          {QStringLiteral("status"), QStringLiteral("claimed")}});
    });

    m_server.addRoute("GET", QStringLiteral("/api/quillmere/auth/providers"), [](const Request &r) {
        if (!r.auth) return unauthorized();
        return Response::json(providersOf(*r.auth));
    });

    // Applies the two conditions behind canUnlinkWeChat in providersOf(), each with its own
    // message.
    m_server.addRoute("POST", QStringLiteral("/api/quillmere/auth/wechat/unlink"), [this](const Request &r) {
        if (!r.auth) return unauthorized();
        if (!r.auth->value(QLatin1String("wechat")).toBool())
            return Response::error(400, QStringLiteral("当前账号未绑定微信。"));
        if (!hasOwnEmail(r.auth->value(QLatin1String("email")).toString()))
            return Response::error(400, QStringLiteral("请先绑定邮箱后再解绑微信。"));
        linkWeChat(idOf(*r.auth), false);
        // r.auth is a copy made before the handler ran and still says linked, so the user is read
        // again for the reply.
        return Response::json(providersOf(*m_server.user(idOf(*r.auth))));
    });

    // Works without sign-in; the OTP id and code identify the user. The password is checked before
    // the attempt is counted, so a rejected password costs no attempt, whereas a wrong code does.
    m_server.addRoute("POST", QStringLiteral("/api/quillmere/reset-password"), [this](const Request &r) {
        const QString otpId = field(r, "otpId");
        if (!m_server.hasOtp(otpId)) return Response::notFound();
        const QString password = field(r, "password");
        if (password.size() < 8 || password != field(r, "passwordConfirm"))
            return Response::error(400, QStringLiteral("Failed to reset password."));
        if (!m_server.countOtpAttempt(otpId)) return tooManyAttempts();
        const auto otp = m_server.takeOtp(otpId, field(r, "code"));
        if (!otp) return invalidCode();
        m_server.setUserPassword(otp->userId, password);
        // Entering a mailed code shows that the user can read the mailbox, so the address becomes
        // verified too.
        m_server.setUserField(otp->userId, QStringLiteral("verified"), true);
        return Response{204, QJsonValue()};
    });

    m_server.addRoute("POST", QStringLiteral("/api/quillmere/bind-email/request"), [this](const Request &r) {
        if (!r.auth) return unauthorized();
        const QString email = field(r, "email").trimmed();
        // The address may belong to the caller already; it is refused when another user has it.
        if (const auto owner = m_server.userByEmail(email); owner && idOf(*owner) != idOf(*r.auth)) {
            return Response::error(
                400, QStringLiteral("Failed to send code."),
                {{QStringLiteral("email"),
                  QJsonObject{{QStringLiteral("code"), QStringLiteral("validation_not_unique")},
                              {QStringLiteral("message"), QStringLiteral("Value must be unique.")}}}});
        }
        // The code is filed under the new address, while the user record keeps its old one until
        // the confirm route succeeds.
        m_server.issueOtpTo(idOf(*r.auth), email);
        return Response{204, QJsonValue()};
    });

    m_server.addRoute("POST", QStringLiteral("/api/quillmere/bind-email/confirm"), [this](const Request &r) {
        if (!r.auth) return unauthorized();
        const QString email = field(r, "email").trimmed();
        // Finds the newest code sent to this address. One issued to another user gives the same
        // 404 as no code at all.
        const auto sent = m_server.lastOtp(email);
        if (!sent || sent->userId != idOf(*r.auth)) return Response::notFound();
        if (!m_server.countOtpAttempt(sent->id)) return tooManyAttempts();
        const auto otp = m_server.takeOtp(sent->id, field(r, "code"));
        if (!otp) return invalidCode();
        m_server.setUserField(otp->userId, QStringLiteral("email"), email);
        m_server.setUserField(otp->userId, QStringLiteral("verified"), true);
        m_server.setUserPassword(otp->userId, field(r, "password"));
        return Response::json(m_server.authReply(otp->userId));
    });

    m_server.addRoute("POST", QStringLiteral("/api/quillmere/account/delete"), [this](const Request &r) {
        if (!r.auth) return unauthorized();
        if (!r.json.toObject().value(QLatin1String("confirm")).toBool())
            return Response::error(400, QStringLiteral("请确认删除账号。"));
        // Tokens of this user stop working at once, because the emulator looks the user up on
        // every request.
        m_server.removeUser(idOf(*r.auth));
        return Response::json(QJsonObject{{QStringLiteral("deleted"), true}});
    });
}
