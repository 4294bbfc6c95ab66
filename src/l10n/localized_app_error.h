#pragma once

#include "core/app_error.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <exception>

class AppLocalizations;

// The user's words for a failure. An AppError gives its code's text (for authServerMessage the
// server's own message, empty when it sent none); a text gives the text of the code it names
// exactly; anything else gives `fallback`.
QString localizedAppError(const AppLocalizations &l10n, const std::exception &error, const QString &fallback = {});
QString localizedAppError(const AppLocalizations &l10n, const QString &codeName, const QString &fallback = {});
// A bare code: its text; authServerMessage has no words of its own and gives `fallback`.
QString localizedAppError(const AppLocalizations &l10n, AppErrorCode code, const QString &fallback = {});
QString localizedAppError(const AppLocalizations &l10n, const std::exception_ptr &error, const QString &fallback = {});
// For values from QML: a text is looked up by name, any other value gives `fallback`.
QString localizedAppErrorValue(const AppLocalizations &l10n, const QVariant &error, const QString &fallback = {});

// The fixed text of a code in the language of `l10n` (the support address filled in).
QString appErrorCodeText(const AppLocalizations &l10n, AppErrorCode code);

// A fixed Chinese message that a lower layer raises (no workspace, no console, an unreadable log,
// a sign-in method this backend lacks) in the language of `l10n`; any other text as it is.
QString localizedRaisedMessage(const AppLocalizations &l10n, const QString &message);
