/*
 * Carries out the account operations against a PocketBase server: sign-in, registration, one-time
 * codes, profile, email binding, WeChat and deletion. The methods share one pattern: get the
 * client for the configuration, check the input locally, send the request, and translate a client
 * error into an AppError with flags that fit the operation. The session lives in the client's auth
 * store, not in this service, so methods affect each other through it. Registration leads to a
 * code request, whose returned id is needed to confirm the code. Errors other than client errors
 * mostly pass through unchanged.
 */
#include "data/sync/pocketbase_auth_service.h"

#include "data/sync/pocketbase_client.h"
#include "domain/session/apple_account.h"

#include <QtCore/QJsonObject>

namespace {

const QString kUsers = QStringLiteral("users");

[[noreturn]] void raise(AppErrorCode code) { throw AppError(code); }

QString checkedEmail(const QString &email) {
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty() || !email.contains(QLatin1Char('@'))) raise(AppErrorCode::authInvalidEmail);
    return trimmed;
}

// Binding needs an address the user can be reached at directly, so private relay addresses are
// refused in addition to the basic check.
QString checkedOwnEmail(const QString &email) {
    const QString trimmed = checkedEmail(email);
    if (isPrivateRelayEmail(trimmed)) raise(AppErrorCode::authHiddenEmail);
    return trimmed;
}

QString checkedCode(const QString &code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) raise(AppErrorCode::authOtpRequired);
    return trimmed;
}

// Passwords are not trimmed, unlike the other inputs, because spaces may be part of them.
void checkNewPassword(const QString &password) {
    if (password.isEmpty()) raise(AppErrorCode::authPasswordRequired);
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (password.size() < PocketBaseAuthService::kMinPasswordLength) raise(AppErrorCode::authPasswordTooShort);
}

void checkConfirmedPassword(const QString &password, const QString &confirm) {
    // The length is checked before the match, so two different short passwords are reported as too
    // short.
    checkNewPassword(password);
    if (password != confirm) raise(AppErrorCode::authPasswordMismatch);
}

// An empty name is allowed: registration then omits the field, while a rename sends it empty.
QString checkedName(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.size() > PocketBaseAuthService::kMaxNameLength) raise(AppErrorCode::authNameTooLong);
    return trimmed;
}

// Looks only at whether a token is stored. An expired or revoked token still counts until the
// server refuses it.
bool signedIn(const PocketBaseClient &client) { return !client.authStore().token().isEmpty(); }

void requireSignedIn(const PocketBaseClient &client) {
    if (!signedIn(client)) raise(AppErrorCode::authNotLoggedIn);
}

QString recordId(const QJsonObject &record) { return record.value(QLatin1String("id")).toString(); }

// Stores {token, record} from a reply, or refuses it and leaves the session as it was.
QString storeSessionReply(PocketBaseClient &client, const QJsonValue &reply) {
    // A reply that is not an object becomes an empty one, so it fails the token check below like a
    // reply without a token.
    const QJsonObject object = reply.toObject();
    const QJsonValue tokenValue = object.value(QLatin1String("token"));
    const QString token = tokenValue.isString() ? tokenValue.toString() : QString();
    const auto record = pocketbase_client::pocketBaseStringKeyedMap(object.value(QLatin1String("record")));
    // Both parts are checked before save, so a half-complete reply cannot replace a working
    // session.
    if (token.isEmpty() || !record) raise(AppErrorCode::authLoginFallback);
    client.authStore().save(token, *record);
    return recordId(*record);
}

// Request bodies are built outside the coroutines: g++ 12 miscompiles braced temporaries in them.
// Their keys go out in the order given here.
OrderedJsonObject jsonObject(const QList<std::pair<QString, QJsonValue>> &fields) {
    return OrderedJsonObject::written([&](JsonWriter &w) {
        w.beginObject();
        for (const auto &[key, value] : fields) {
            w.key(key);
            w.value(value);
        }
        w.endObject();
    });
}

OrderedJsonObject registerBody(const QString &email, const QString &name, const QString &password) {
    // The confirmation repeats the same password, since registration takes only one from its
    // caller.
    QList<std::pair<QString, QJsonValue>> fields{{QStringLiteral("email"), email},
                                                 {QStringLiteral("password"), password},
                                                 {QStringLiteral("passwordConfirm"), password}};
    if (!name.isEmpty()) fields.append(std::pair<QString, QJsonValue>(QStringLiteral("name"), name));
    return jsonObject(fields);
}

OrderedJsonObject resetBody(const QString &otpId, const QString &code, const QString &password,
                            const QString &confirm) {
    return jsonObject({{QStringLiteral("otpId"), otpId},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("passwordConfirm"), confirm}});
}

OrderedJsonObject bindBody(const QString &email, const QString &code, const QString &password, const QString &confirm) {
    return jsonObject({{QStringLiteral("email"), email},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("passwordConfirm"), confirm}});
}

OrderedJsonObject weChatBody(const QString &code) {
    return jsonObject({{QStringLiteral("code"), code}, {QStringLiteral("app"), QStringLiteral("web")}});
}

OrderedJsonObject singleField(const QString &key, const QJsonValue &value) { return jsonObject({{key, value}}); }

PocketBaseAuthErrorFlags otpFlags() { return {.isOtp = true}; }
// Sets both flags so that the one-time-code wording applies, with only the 404 case worded as a
// failed reset.
PocketBaseAuthErrorFlags passwordResetFlags() { return {.isOtp = true, .isPasswordReset = true}; }
PocketBaseAuthErrorFlags registerFlags() { return {.isRegister = true}; }
PocketBaseAuthErrorFlags weChatFlags() { return {.isWeChat = true}; }

}  // namespace

// Unpacks the client error for the status and body overload, which holds all the rules.
AppError describePocketBaseAuthError(const PocketBaseClientError &error, PocketBaseAuthErrorFlags flags) {
    return describePocketBaseAuthError(error.status(), error.response(), flags);
}

PocketBaseAuthService::PocketBaseAuthService(SyncBackendConfig config) : m_config(std::move(config)) {}

QCoro::Task<std::shared_ptr<PocketBaseClient>> PocketBaseAuthService::client() const {
    return PocketBaseClient::forConfig(m_config);
}

QCoro::Task<QString> PocketBaseAuthService::signInWithPassword(QString email, QString password) {
    const auto pb = co_await client();
    const QString address = checkedEmail(email);
    if (password.isEmpty()) raise(AppErrorCode::authPasswordRequired);
    QString userId;
    // The error is carried out of the handler and translated after it. Only client errors are
    // caught, so any other exception reaches the caller as it is.
    std::optional<PocketBaseClientError> error;
    try {
        userId = recordId((co_await pb->authWithPassword(kUsers, address, password)).record);
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        // This must come before the general translation, which would turn the same text into a
        // plain server message and lose the exception type that the screens use to move on to the
        // code step.
        if (error->responseMessage().contains(PocketBaseEmailNotVerifiedException::serverMarker())) {
            throw PocketBaseEmailNotVerifiedException();
        }
        throw describePocketBaseAuthError(error->status(), error->response());
    }
    co_return userId;
}

// Creates the account and then asks for a code; the returned text is the id that confirmEmailOtp
// needs, not a user id.
QCoro::Task<QString> PocketBaseAuthService::registerWithPassword(QString email, QString name, QString password) {
    const auto pb = co_await client();
    const QString address = checkedEmail(email);
    // Passwords and names are checked before anything is sent, so a bad one leaves no account
    // behind.
    checkNewPassword(password);
    const QString trimmedName = checkedName(name);
    const OrderedJsonObject body = registerBody(address, trimmedName, password);
    std::optional<PocketBaseClientError> error;
    try {
        co_await pb->create(kUsers, body);
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        throw describePocketBaseAuthError(error->status(), error->response(), registerFlags());
    }
    // The account exists by now. A failure here comes from the code request and is worded as such,
    // not as a failed registration.
    co_return co_await requestEmailOtp(address);
}

QCoro::Task<QString> PocketBaseAuthService::requestEmailOtp(QString email) {
    const auto pb = co_await client();
    const QString address = checkedEmail(email);
    QString otpId;
    std::optional<PocketBaseClientError> error;
    try {
        otpId = co_await pb->requestOtp(kUsers, address);
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        throw describePocketBaseAuthError(error->status(), error->response(), otpFlags());
    }
    // A successful reply without an id is useless, because the code could not be confirmed later.
    if (otpId.isEmpty()) raise(AppErrorCode::authOtpSendFailed);
    co_return otpId;
}

// The id must come from an earlier requestEmailOtp or registerWithPassword call; only the code is
// checked locally.
QCoro::Task<QString> PocketBaseAuthService::confirmEmailOtp(QString code, QString otpId) {
    const auto pb = co_await client();
    const QString trimmedCode = checkedCode(code);
    QString userId;
    std::optional<PocketBaseClientError> error;
    try {
        userId = recordId((co_await pb->authWithOtp(kUsers, otpId, trimmedCode)).record);
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        throw describePocketBaseAuthError(error->status(), error->response(), otpFlags());
    }
    co_return userId;
}

QCoro::Task<> PocketBaseAuthService::resetPasswordWithOtp(QString code, QString otpId, QString password,
                                                          QString passwordConfirm) {
    const auto pb = co_await client();
    const QString trimmedCode = checkedCode(code);
    // Runs before the request, so a typing error in the new password does not send the code to the
    // server.
    checkConfirmedPassword(password, passwordConfirm);
    const OrderedJsonObject body = resetBody(otpId, trimmedCode, password, passwordConfirm);
    std::optional<PocketBaseClientError> error;
    try {
        // The reply is ignored and no session is stored, so the user still has to sign in with the
        // new password.
        co_await pb->send(QStringLiteral("/api/quillmere/reset-password"), "POST", body);
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        throw describePocketBaseAuthError(error->status(), error->response(), passwordResetFlags());
    }
}

QCoro::Task<QString> PocketBaseAuthService::signInWithWeChat(QString code) {
    const auto pb = co_await client();
    const QString trimmedCode = code.trimmed();
    // A blank code has its own error here, since it means that the WeChat step gave nothing to
    // sign in with.
    if (trimmedCode.isEmpty()) raise(AppErrorCode::authWechatCredentialMissing);
    const OrderedJsonObject body = weChatBody(trimmedCode);
    QJsonValue reply;
    std::optional<PocketBaseClientError> error;
    try {
        reply = co_await pb->send(QStringLiteral("/api/quillmere/auth/wechat"), "POST", body);
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        throw describePocketBaseAuthError(error->status(), error->response(), weChatFlags());
    }
    // This endpoint is called through the plain send, so the session in its reply is saved here
    // explicitly.
    co_return storeSessionReply(*pb, reply);
}

QCoro::Task<SyncUserProfile> PocketBaseAuthService::currentUserProfile() {
    const auto pb = co_await client();
    if (!signedIn(*pb)) co_return SyncUserProfile::empty();
    // The stored profile is taken before the refresh, so there is an answer ready if the server
    // cannot be reached.
    const SyncUserProfile stored = SyncUserProfile::fromStoredSession(
        pb->authStore().record(), pocketbase_client::userIdFromAuthToken(pb->authStore().token()));
    std::optional<PocketBaseAuthResult> refreshed;
    // Stays 0 for every failure that is not a client error, which then counts as being offline.
    int failedStatus = 0;
    try {
        refreshed = co_await pb->authRefresh(kUsers);
    } catch (const PocketBaseClientError &e) {
        failedStatus = e.status();
    } catch (...) {
    }
    if (refreshed) co_return SyncUserProfile::fromPocketBaseRecord(refreshed->record);
    // Only a clear refusal ends the session: 401 or 403 clears it and returns an empty profile,
    // while 500 or 0 returns the stored one.
    if (failedStatus == 401 || failedStatus == 403) {
        pb->authStore().clear();
        co_return SyncUserProfile::empty();
    }
    // Offline, or the server failed otherwise: the user stays signed in with what is stored.
    co_return stored;
}

QCoro::Task<SyncAuthProviders> PocketBaseAuthService::fetchAuthProviders() {
    const auto pb = co_await client();
    // Without a session there is nothing to ask for, so this is an empty answer rather than an
    // error.
    if (!signedIn(*pb)) co_return SyncAuthProviders::none();
    QJsonValue reply;
    std::optional<PocketBaseClientError> error;
    try {
        reply = co_await pb->send(QStringLiteral("/api/quillmere/auth/providers"));
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        // A refused token reads as no providers. The session is left alone here;
        // currentUserProfile is the method that clears it.
        if (error->status() == 401 || error->status() == 403) co_return SyncAuthProviders::none();
        throw describePocketBaseAuthError(error->status(), error->response());
    }
    co_return SyncAuthProviders::fromJson(reply.toObject());
}

QCoro::Task<> PocketBaseAuthService::updateUserName(QString name) {
    const auto pb = co_await client();
    const auto &record = pb->authStore().record();
    // The record is needed as well as the token, because its id names the user to update.
    if (!signedIn(*pb) || !record) raise(AppErrorCode::authNotLoggedIn);
    const QString userId = recordId(*record);
    const QString trimmedName = checkedName(name);
    std::optional<PocketBaseClientError> error;
    try {
        co_await pb->update(kUsers, userId, singleField(QStringLiteral("name"), trimmedName));
        // The refresh shares the handler with the update, so if it fails the call throws even
        // though the server has already accepted the new name.
        co_await pb->authRefresh(kUsers);
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        throw describePocketBaseAuthError(error->status(), error->response());
    }
}

QCoro::Task<> PocketBaseAuthService::requestBindEmail(QString email) {
    const auto pb = co_await client();
    const QString address = checkedOwnEmail(email);
    // The address is checked first, so a signed-out user with a bad address hears about the
    // address.
    requireSignedIn(*pb);
    std::optional<PocketBaseClientError> error;
    try {
        co_await pb->send(QStringLiteral("/api/quillmere/bind-email/request"), "POST",
                          singleField(QStringLiteral("email"), address));
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        // Sending a code is a one-time-code operation, so 429 is reported as asking too often.
        throw describePocketBaseAuthError(error->status(), error->response(), otpFlags());
    }
}

QCoro::Task<> PocketBaseAuthService::confirmBindEmail(QString code, QString email, QString password,
                                                      QString passwordConfirm) {
    const auto pb = co_await client();
    const QString address = checkedOwnEmail(email);
    const QString trimmedCode = checkedCode(code);
    // All the input is checked before the session and the request, in the order address, code,
    // password.
    checkConfirmedPassword(password, passwordConfirm);
    requireSignedIn(*pb);
    const OrderedJsonObject body = bindBody(address, trimmedCode, password, passwordConfirm);
    QJsonValue reply;
    std::optional<PocketBaseClientError> error;
    try {
        reply = co_await pb->send(QStringLiteral("/api/quillmere/bind-email/confirm"), "POST", body);
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        // The reset flags are used here too, so a 404 reads as a failed password reset.
        throw describePocketBaseAuthError(error->status(), error->response(), passwordResetFlags());
    }
    // The reply must hold a complete new session, which replaces the stored one. If it does not,
    // this throws although the server accepted the request, and the old session stays.
    storeSessionReply(*pb, reply);
}

// Returns the providers as the server reports them after the unlinking, so no second fetch is
// needed.
QCoro::Task<SyncAuthProviders> PocketBaseAuthService::unlinkWeChat() {
    const auto pb = co_await client();
    requireSignedIn(*pb);
    QJsonValue reply;
    std::optional<PocketBaseClientError> error;
    try {
        reply = co_await pb->send(QStringLiteral("/api/quillmere/auth/wechat/unlink"), "POST");
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        // Unlike fetchAuthProviders, a 401 or 403 is an error here, because the user asked for a
        // change that did not happen.
        throw describePocketBaseAuthError(error->status(), error->response(), weChatFlags());
    }
    co_return SyncAuthProviders::fromJson(reply.toObject());
}

QCoro::Task<> PocketBaseAuthService::deleteAccount() {
    const auto pb = co_await client();
    // Stops before the request when no token is stored, with the same error that a 401 or 403 from
    // the server gives.
    requireSignedIn(*pb);
    std::optional<PocketBaseClientError> error;
    try {
        co_await pb->send(QStringLiteral("/api/quillmere/account/delete"), "POST",
                          singleField(QStringLiteral("confirm"), true));
    } catch (const PocketBaseClientError &e) {
        error = e;
    }
    if (error) {
        throw describeDeleteAccountError(error->status(), error->response());
    }
    // Reached only after the server accepted the deletion; on an error the user stays signed in
    // and can try again.
    pb->authStore().clear();
}

// Works on the local session only and sends no sign-out request of its own. It needs no signed-in
// user, so calling it twice is allowed.
QCoro::Task<> PocketBaseAuthService::signOut() {
    const auto pb = co_await client();
    pb->authStore().clear();
    // Done only once the stored session is gone (or noted as never to be restored).
    co_await pb->authStore().persisted();
}

QCoro::Task<> GoogleSignInService::authenticate() {
    throw StateError(QStringLiteral("当前版本或设备不支持 Google 登录。"));
    // Never reached, but it makes this function a coroutine. The error is therefore kept in the
    // returned task and thrown when that is awaited, not at the call itself.
    co_return;
}
