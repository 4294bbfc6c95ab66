/*
 * Remembers one id in the preference store. Each std::exception from the store ends here with a
 * debug line: the load then answers none and the save returns normally.
 */
#include "data/local/todo_library_preference_store.h"

#include "core/log_categories.h"
#include "data/local/preference_store.h"

#include <exception>

TodoLibraryPreferenceStore::TodoLibraryPreferenceStore(std::shared_ptr<PreferenceStore> store)
    : m_store(std::move(store)) {}

std::optional<QString> TodoLibraryPreferenceStore::loadLastProfessionId() const {
    if (!m_store) return std::nullopt;
    try {
        // An absent key becomes an empty string, so absent and blank values leave through the same
        // check below; " a " comes back as "a".
        const QString id = m_store->getString(kLastProfessionIdKey).value_or(QString()).trimmed();
        if (id.isEmpty()) return std::nullopt;
        return id;
    } catch (const std::exception &e) {
        qCDebug(lcStorage).noquote() << "Last library profession could not be read:" << e.what();
        return std::nullopt;
    }
}

void TodoLibraryPreferenceStore::saveLastProfessionId(const QString &id) {
    const QString trimmed = id.trimmed();
    if (!m_store || trimmed.isEmpty()) return;
    try {
        m_store->setString(kLastProfessionIdKey, trimmed);
    } catch (const std::exception &e) {
        qCDebug(lcStorage).noquote() << "Last library profession could not be saved:" << e.what();
    }
}
