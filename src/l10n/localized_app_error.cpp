/*
 * Turns a failure, in whichever form it arrives, into words in the language of the given
 * AppLocalizations. An exception pointer is rethrown to reach the exception overload, and a
 * QVariant holding a string goes to the overload that resolves a code name. Unless the server's
 * message or the fallback answers first, these routes meet in appErrorCodeText, where the code's
 * name is the text key. Raised Chinese messages take a separate route, through a map built once.
 */
#include "l10n/localized_app_error.h"

#include "build_settings.h"
#include "l10n/app_localizations.h"

#include <QtCore/QHash>

QString appErrorCodeText(const AppLocalizations &l10n, AppErrorCode code) {
    return l10n.text(appErrorCodeName(code),
                     {{QStringLiteral("supportEmail"), QString::fromUtf8(build_settings::kSupportEmail)}});
}

QString localizedAppError(const AppLocalizations &l10n, AppErrorCode code, const QString &fallback) {
    if (code == AppErrorCode::authServerMessage) return fallback;
    return appErrorCodeText(l10n, code);
}

QString localizedAppError(const AppLocalizations &l10n, const QString &codeName, const QString &fallback) {
    const auto code = appErrorCodeFromName(codeName);
    if (!code) return fallback;
    return localizedAppError(l10n, *code, fallback);
}

QString localizedAppError(const AppLocalizations &l10n, const std::exception &error, const QString &fallback) {
    // The pointer form of the cast gives null for another kind of exception, where a reference
    // cast would throw std::bad_cast.
    const auto *appError = dynamic_cast<const AppError *>(&error);
    if (!appError) return fallback;
    if (appError->code() == AppErrorCode::authServerMessage) return appError->serverMessage().value_or(QString());
    return appErrorCodeText(l10n, appError->code());
}

QString localizedAppError(const AppLocalizations &l10n, const std::exception_ptr &error, const QString &fallback) {
    // std::rethrow_exception must not be given a null pointer, so this test comes first.
    if (!error) return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return localizedAppError(l10n, e, fallback);
    } catch (...) {
        return fallback;
    }
}

QString localizedAppErrorValue(const AppLocalizations &l10n, const QVariant &error, const QString &fallback) {
    // The type is compared exactly because toString() would also convert a number such as 42 into
    // a text.
    if (error.typeId() != QMetaType::QString) return fallback;
    return localizedAppError(l10n, error.toString(), fallback);
}

QString localizedRaisedMessage(const AppLocalizations &l10n, const QString &message) {
    static const QHash<QString, QString> keyByMessage = [] {
        static const char16_t *const keys[] = {
            u"raisedNoWorkspace",       u"raisedNoWorkspaceFolder", u"raisedUnusableWorkspace",
            u"raisedUnusableConsoleWorkspace", u"raisedNoConsole", u"raisedNoPwsh",
            u"raisedNoSessionId",       u"raisedNoCodex",           u"raisedNoCursorAgent",
            u"raisedMissingLog",        u"raisedUnreadableLog",     u"raisedNoEmailOtp",
            u"raisedGoogleUnsupported", u"raisedGoogleBackend",     u"raisedAppleUnsupported",
            u"raisedAppleBackend",      u"raisedWorkerEndedAtOnce"};
        QHash<QString, QString> map;
        for (const char16_t *key : keys) {
            const QString name = QString::fromUtf16(key);
            map.insert(AppLocalizations::chinese().text(name), name);
        }
        return map;
    }();
    // Only the lookup uses the trimmed text; a message without a match goes back with its outer
    // blanks kept.
    const auto it = keyByMessage.constFind(message.trimmed());
    return it == keyByMessage.cend() ? message : l10n.text(*it);
}
