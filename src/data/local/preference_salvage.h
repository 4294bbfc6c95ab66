#pragma once

#include "core/instant.h"
#include "data/local/preference_store.h"

#include <QtCore/QString>
#include <optional>

// A store that cannot read its value loads as empty, and its next save would overwrite the value
// for good. Before that happens the unreadable value is copied aside, under the same key followed
// by ".unreadable." and the UTC time, byte for byte and with its type. A value already kept aside
// unchanged is not copied again, so repeated loads of the same damaged value add nothing.
// Returns the key the value is kept under, or none when the key holds nothing.
std::optional<QString> keepUnreadableValueAside(PreferenceStore &store, const QString &key, const Instant &now);

// The same for a value as it was read earlier: a store that decodes in the background keeps the text
// it failed on, even when the key has been written again since.
std::optional<QString> keepValueAside(PreferenceStore &store, const QString &key, const PreferenceStore::Value &value,
                                      const Instant &now);

// The prefix of every copy kept aside for `key`.
QString unreadableValuePrefix(const QString &key);

// The keys of every copy kept aside for `key`.
QStringList keysKeptAside(const PreferenceStore &store, const QString &key);
