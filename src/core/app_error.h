#pragma once

#include <QtCore/QString>
#include <exception>
#include <optional>
#include <string>

// Codes of failures the user can act on. The order and the names are stored (as text in
// controllers' last-error fields and sync errors), so never rename or reorder.
// clang-format off
#define QUILLMERE_APP_ERROR_CODES(X) \
    X(notLoggedIn) X(syncAlreadyRunning) X(workspacePathEmpty) X(workerNoWorkspace) X(workerNotFound) \
    X(workerNameEmptyOrTooLong) X(workerPromptTooLong) X(workerNameDuplicate) X(tobbinNameTooLong) \
    X(categoryNameInvalid) X(todoTitleTooLong) X(todoNoteTooLong) X(todoSubtaskTitleTooLong) \
    X(estimatedPomodorosOutOfRange) X(tobbinGoalTooLong) X(syncQuotaListExceeded) X(storageQuotaExceeded) \
    X(coldArchiveFull) X(groupNameEmptyOrTooLong) X(categoryNotFound) X(groupNotFound) X(groupNameDuplicate) \
    X(builtInGroupNotDeletable) X(authInvalidEmail) X(authHiddenEmail) X(authPasswordRequired) \
    X(authPasswordTooShort) X(authNameTooLong) X(authOtpRequired) X(authPasswordMismatch) X(authNotLoggedIn) \
    X(authAppleCredentialMissing) X(authAppleFailed) X(authGoogleCredentialMissing) X(authGoogleFailed) \
    X(authWechatUnavailable) X(authWechatNotInstalled) X(authWechatCredentialMissing) X(authWechatFailed) \
    X(authOtpSendFailed) X(authEmailRegistered) X(authBadCredentials) X(authRegisterFailed) \
    X(authServiceUnavailable) X(authOtpInvalid) X(authOtpTooFrequent) X(authServerMessage) X(authOtpFailed) \
    X(authRegisterFallback) X(authLoginFallback) X(authResetPasswordFailed) X(accountDeleteFailed) \
    X(accountDeleteUnsupported)
// clang-format on

enum class AppErrorCode {
#define QUILLMERE_X(name) name,
    QUILLMERE_APP_ERROR_CODES(QUILLMERE_X)
#undef QUILLMERE_X
};

QString appErrorCodeName(AppErrorCode code);
std::optional<AppErrorCode> appErrorCodeFromName(const QString &name);

// Base of every failure we raise: carries a user-readable (or at least log-readable) text.
class QuillmereException : public std::exception {
public:
    explicit QuillmereException(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A failure the user can act on. Its text form is the code's name, so a caller that keeps the
// error as text keeps something the localised error texts can read back.
class AppError : public QuillmereException {
public:
    explicit AppError(AppErrorCode code, std::optional<QString> serverMessage = std::nullopt)
        : QuillmereException(appErrorCodeName(code)), m_code(code), m_serverMessage(std::move(serverMessage)) {}
    AppErrorCode code() const { return m_code; }
    // Only authServerMessage errors carry the server's own words.
    const std::optional<QString> &serverMessage() const { return m_serverMessage; }

private:
    AppErrorCode m_code;
    std::optional<QString> m_serverMessage;
};

// A backend or programming fault, shown with its message.
class StateError : public QuillmereException {
public:
    using QuillmereException::QuillmereException;
};

// Stored or received text that does not have the expected shape. The message names what was wrong.
class FormatError : public QuillmereException {
public:
    using QuillmereException::QuillmereException;
};

// A call with an argument outside what the operation accepts.
class ArgumentError : public QuillmereException {
public:
    using QuillmereException::QuillmereException;
};
