#pragma once

#include <QtCore/QString>
#include <memory>
#include <optional>

class PreferenceStore;

// The profession the user last added a library todo from, so the library lists it first next
// time. A convenience only: failures are swallowed, and without a store nothing is remembered.
class TodoLibraryPreferenceStore {
public:
    static inline const QString kLastProfessionIdKey = QStringLiteral("todo_library.last_profession_id.v1");

    explicit TodoLibraryPreferenceStore(std::shared_ptr<PreferenceStore> store);

    // The stored id trimmed; none when nothing (or only blanks) is stored or the store fails.
    std::optional<QString> loadLastProfessionId() const;
    // Stores the trimmed id; a blank id leaves the stored one as it is.
    void saveLastProfessionId(const QString &id);

private:
    std::shared_ptr<PreferenceStore> m_store;
};
