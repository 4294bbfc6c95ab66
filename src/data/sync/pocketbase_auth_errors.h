#pragma once

#include "core/app_error.h"

#include <QtCore/QJsonObject>

// Which operation failed, for the wording of its error.
struct PocketBaseAuthErrorFlags {
    bool isOtp = false;
    bool isPasswordReset = false;
    bool isRegister = false;
    bool isWeChat = false;
};

class PocketBaseClientError;

// The AppError for a failure the server reported with this HTTP status and JSON reply body; status
// 0 (no reply reached the client) is the service being unavailable.
AppError describePocketBaseAuthError(int status, const QJsonObject &body, PocketBaseAuthErrorFlags flags = {});
AppError describePocketBaseAuthError(const PocketBaseClientError &error, PocketBaseAuthErrorFlags flags = {});
// The same for an account deletion.
AppError describeDeleteAccountError(int status, const QJsonObject &body);

// The password sign-in of an address that has not confirmed its code yet; the screens move on to
// the code step.
class PocketBaseEmailNotVerifiedException : public QuillmereException {
public:
    PocketBaseEmailNotVerifiedException();
    // What the server says when the address is not verified yet.
    static const QString &serverMarker();
};
