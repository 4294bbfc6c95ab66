/*
 * Reads and changes the signed-in CloudBase user through the app shared for the environment. A
 * profile read refreshes the session when needed, and after an expired-token failure forces one
 * refresh and reads again. verifyEmailOtp needs a verifier set beforehand through
 * setPendingCodeVerifier, and confirms the sign-in with that same profile read. Answers marked
 * failed become StateErrors here.
 */
#include "data/sync/cloudbase_auth_service.h"

#include <QtCore/QJsonValue>

namespace {
std::optional<QString> textOf(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

QJsonObject nicknameAttributes(const QString &name) {
    QJsonObject o;
    o.insert(QStringLiteral("nickname"), name);
    return o;
}
}  // namespace

CloudBaseAuthService::CloudBaseAuthService(SyncBackendConfig config, std::shared_ptr<Clock> clock)
    : m_environment(CloudBaseEnvironment::fromConfig(config)), m_clock(clock ? std::move(clock) : Clock::system()) {}

SyncUserProfile CloudBaseAuthService::profileFromSessionData(const QJsonObject &data) {
    QJsonObject user = data.value(QLatin1String("user")).toObject();
    // toObject() gives an empty object for a missing or non-object value, so both lead to the
    // nested user.
    if (user.isEmpty()) user = data.value(QLatin1String("session")).toObject().value(QLatin1String("user")).toObject();
    const auto id = textOf(user, "id");
    if (!id || id->isEmpty()) return {};
    const QJsonObject meta = user.value(QLatin1String("user_metadata")).toObject();
    std::optional<QString> name;
    // The first non-blank value wins: a "name" of spaces with a "nickName" of "Ann" gives "Ann".
    // It is kept untrimmed, and "username" below is taken even when blank.
    for (const char *key : {"name", "nickName"}) {
        if (const auto v = textOf(meta, key); v && !v->trimmed().isEmpty()) {
            name = v;
            break;
        }
    }
    if (!name) name = textOf(meta, "username");
    return SyncUserProfile{id, textOf(user, "email"), name};
}

QCoro::Task<SyncUserProfile> CloudBaseAuthService::readProfile(std::shared_ptr<CloudBaseApp> app) {
    const CloudBaseAuthAnswer answer = co_await app->getSession();
    if (answer.failed) throw StateError(answer.errorMessage);
    co_return profileFromSessionData(answer.data);
}

QCoro::Task<SyncUserProfile> CloudBaseAuthService::currentUserProfile() {
    const std::shared_ptr<CloudBaseApp> app = co_await CloudBaseClient::forEnvironment(m_environment).get();
    // co_await is not allowed inside a catch handler, so the failure is stored and the forced
    // refresh and second read run after the try block.
    std::exception_ptr failure;
    std::optional<SyncUserProfile> profile;
    try {
        co_await CloudBaseClient::refreshSessionIfNeeded(app, false, m_clock);
        profile = co_await readProfile(app);
    } catch (...) {
        failure = std::current_exception();
    }
    if (profile) co_return SyncUserProfile(*profile);
    if (!CloudBaseClient::isAccessTokenExpiredError(failure)) std::rethrow_exception(failure);
    // A forced refresh that yields no usable token counts as signed out, not as an error; a
    // failure of the second read goes to the caller.
    if (!co_await CloudBaseClient::refreshSessionIfNeeded(app, true, m_clock)) co_return SyncUserProfile::empty();
    co_return co_await readProfile(app);
}

QCoro::Task<std::optional<QString>> CloudBaseAuthService::currentUserId() {
    const SyncUserProfile profile = co_await currentUserProfile();
    co_return std::optional<QString>(profile.id);
}

QCoro::Task<QString> CloudBaseAuthService::verifyEmailOtp(QString code) {
    if (!m_verifier) throw StateError(QStringLiteral("请先请求邮箱验证码。"));
    // The copy keeps the callable and its captures alive across the suspension, even if
    // setPendingCodeVerifier replaces the member meanwhile.
    const CodeVerifier verifier = m_verifier;
    const CloudBaseAuthAnswer answer = co_await verifier(code);
    if (answer.failed) {
        throw StateError(answer.errorMessage.isEmpty() ? QStringLiteral("验证码无效或已过期。") : answer.errorMessage);
    }
    const QString userId = textOf(answer.data.value(QLatin1String("user")).toObject(), "id").value_or(QString());
    if (userId.isEmpty()) throw StateError(QStringLiteral("CloudBase 未返回已登录用户。"));
    // A returned user is not enough: the session must also yield a profile with an id.
    const std::optional<QString> current = co_await currentUserId();
    if (!current) throw StateError(QStringLiteral("登录成功但会话尚未就绪，请稍后重试同步。"));
    co_return userId;
}

QCoro::Task<> CloudBaseAuthService::updateUserName(QString name) {
    const std::shared_ptr<CloudBaseApp> app = co_await CloudBaseClient::forEnvironment(m_environment).get();
    const QString trimmed = name.trimmed();
    // size() counts UTF-16 units after trimming: 32 pass, 33 do not, and a character outside the
    // BMP takes two.
    if (trimmed.size() > 32) throw StateError(QStringLiteral("昵称不能超过 32 个字符。"));
    const CloudBaseAuthAnswer answer = co_await app->updateUser(nicknameAttributes(trimmed));
    if (answer.failed) {
        throw StateError(answer.errorMessage.isEmpty() ? QStringLiteral("昵称更新失败，请稍后重试。")
                                                       : answer.errorMessage);
    }
}
