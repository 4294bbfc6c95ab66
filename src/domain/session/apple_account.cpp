/*
 * Tells Apple relay addresses from a user's own by their ending, with outer spaces trimmed and
 * letter case ignored.
 */
#include "domain/session/apple_account.h"

namespace {
const QString kPrivateRelaySuffix = QStringLiteral("@privaterelay.appleid.com");
}

bool isPrivateRelayEmail(const QString &email) { return email.trimmed().toLower().endsWith(kPrivateRelaySuffix); }

bool hasOwnEmail(const std::optional<QString> &email) {
    const QString text = email.value_or(QString()).trimmed();
    return text.contains(QLatin1Char('@')) && !isPrivateRelayEmail(text);
}
