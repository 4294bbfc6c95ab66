/*
 * Turns a failed server reply into the error the user is shown, from its status, its JSON body and
 * flags naming the operation. The checks run from the most specific to the most general: field
 * errors first, then the unverified-email text, the one-time-code cases, the status codes, and
 * last a fallback chosen by the flags. The first match wins, so moving a check changes the wording
 * of replies that fit several. Account deletion has a shorter mapping of its own.
 */
#include "data/sync/pocketbase_auth_errors.h"

#include <QtCore/QJsonValue>

namespace {
AppError serverMessage(const QString &message) { return AppError(AppErrorCode::authServerMessage, message); }

// Named apart from cloudbase_auth_service.cpp's textOf, which takes the same parameters: the library
// compiles in unity batches.
QString stringOrEmpty(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// The comparison ignores case, so "Failed to authenticate." matches too.
bool failedToAuthenticate(const QString &message) {
    return message.toLower().contains(QLatin1String("failed to authenticate"));
}
}  // namespace

const QString &PocketBaseEmailNotVerifiedException::serverMarker() {
    static const QString marker = QStringLiteral("请先验证邮箱");
    return marker;
}

// The exception carries the marker text itself as its message.
PocketBaseEmailNotVerifiedException::PocketBaseEmailNotVerifiedException() : QuillmereException(serverMarker()) {}

AppError describePocketBaseAuthError(int status, const QJsonObject &body, PocketBaseAuthErrorFlags flags) {
    // Status 0: no reply at all (refused, no route, timed out, TLS failed). The server never
    // judged the request, so the user is told the service is out of reach, not that it failed.
    if (status == 0) return AppError(AppErrorCode::authServiceUnavailable);
    // Field errors come before the status checks, so a registration refused with 400 can still
    // name the taken email. When both fields have errors, the password is reported.
    if (const QJsonValue dataValue = body.value(QLatin1String("data")); dataValue.isObject()) {
        const QJsonObject data = dataValue.toObject();
        if (const QJsonValue password = data.value(QLatin1String("password")); password.isObject()) {
            const QJsonObject field = password.toObject();
            // The code is matched by a part of it; a field with neither a known code nor a message
            // falls through to the later checks.
            if (stringOrEmpty(field, "code").contains(QLatin1String("min")))
                return AppError(AppErrorCode::authPasswordTooShort);
            if (const QString m = stringOrEmpty(field, "message"); !m.isEmpty()) return serverMessage(m);
        }
        if (const QJsonValue email = data.value(QLatin1String("email")); email.isObject()) {
            const QJsonObject field = email.toObject();
            if (stringOrEmpty(field, "code").contains(QLatin1String("unique")))
                return AppError(AppErrorCode::authEmailRegistered);
            if (const QString m = stringOrEmpty(field, "message"); !m.isEmpty()) return serverMessage(m);
        }
    }
    const QString message = stringOrEmpty(body, "message");
    if (message.contains(PocketBaseEmailNotVerifiedException::serverMarker())) return serverMessage(message);
    if (flags.isOtp) {
        if (status == 400 || status == 403) {
            // The server's generic authentication text would not tell the user that the code was
            // wrong, so it gives way to the specific error.
            if (!message.isEmpty() && !failedToAuthenticate(message)) return serverMessage(message);
            return AppError(AppErrorCode::authOtpInvalid);
        }
        // Here the flag only changes the wording: 404 is a failed reset with it and a failed code
        // without it.
        if (status == 404) {
            return AppError(flags.isPasswordReset ? AppErrorCode::authResetPasswordFailed
                                                  : AppErrorCode::authOtpFailed);
        }
        if (status == 429) return AppError(AppErrorCode::authOtpTooFrequent);
    }
    // Other statuses of a one-time-code request, such as 401, also arrive here.
    if (status == 400 && failedToAuthenticate(message)) return AppError(AppErrorCode::authBadCredentials);
    // The general message of a 400 is dropped for a registration; only the field errors above keep
    // the server's words.
    if (status == 400 && flags.isRegister) return AppError(AppErrorCode::authRegisterFailed);
    if (status >= 500) return AppError(AppErrorCode::authServiceUnavailable);
    // The order of the flags matters only if several are set, where WeChat wins over the others.
    if (message.isEmpty()) {
        if (flags.isWeChat) return AppError(AppErrorCode::authWechatFailed);
        if (flags.isOtp) return AppError(AppErrorCode::authOtpFailed);
        if (flags.isRegister) return AppError(AppErrorCode::authRegisterFallback);
        return AppError(AppErrorCode::authLoginFallback);
    }
    return serverMessage(message);
}

AppError describeDeleteAccountError(int status, const QJsonObject &body) {
    // The session was not accepted, so the user is asked to sign in rather than told that the
    // deletion failed.
    if (status == 401 || status == 403) return AppError(AppErrorCode::authNotLoggedIn);
    if (status == 404) return AppError(AppErrorCode::accountDeleteUnsupported);
    const QString message = stringOrEmpty(body, "message");
    if (message.isEmpty()) return AppError(AppErrorCode::accountDeleteFailed);
    return serverMessage(message);
}
