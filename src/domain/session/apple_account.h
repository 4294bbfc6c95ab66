#pragma once

#include <QtCore/QString>
#include <optional>

// Addresses of Apple's private e-mail relay hide the user's own address: they can sign in, but
// never count as an address the user owns.
bool isPrivateRelayEmail(const QString &email);
// Absent counts as empty; after trimming it holds "@" and is not a private-relay address.
bool hasOwnEmail(const std::optional<QString> &email);
