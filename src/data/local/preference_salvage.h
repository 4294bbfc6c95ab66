#pragma once

#include "core/instant.h"

#include <QtCore/QString>
#include <optional>

class PreferenceStore;

// A store that cannot read its value loads as empty, and its next save would overwrite the value
// for good. Before that happens the unreadable value is copied aside, under the same key followed
// by ".unreadable." and the UTC time, byte for byte and with its type. A value already kept aside
// unchanged is not copied again, so repeated loads of the same damaged value add nothing.
// Returns the key the value is kept under, or none when the key holds nothing.
std::optional<QString> keepUnreadableValueAside(PreferenceStore &store, const QString &key, const Instant &now);

// The prefix of every copy kept aside for `key`.
QString unreadableValuePrefix(const QString &key);
