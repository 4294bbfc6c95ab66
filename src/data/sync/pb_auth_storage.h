#pragma once

#include "core/text_value_store.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

// A store for secrets, one text per key.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Absent when there is no entry. Throws when the store fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString text) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Secrets for this run only; used by tests and where the platform offers no protected store.
class InMemoryCredentialStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString text) override;
    QCoro::Task<> remove(QString key) override;

    std::optional<QString> peek(const QString &key) const;
    qsizetype size() const { return m_values.size(); }

private:
    QHash<QString, QString> m_values;
};

// The platform's protected credential store (Windows Credential Manager, the Secret Service, the
// macOS keychain). When the platform has none it can reach, or refuses us, every secret stays in
// memory for the rest of the run instead; secrets are never written anywhere in the clear. A
// removal still goes to the platform store (it may hold an entry from before) and throws when the
// platform refuses it.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = {});

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString text) override;
    QCoro::Task<> remove(QString key) override;

    bool usesMemoryOnly() const { return m_memoryOnly; }

private:
    void fallBackToMemory(const QString &reason);

    QString m_service;
    bool m_memoryOnly = false;
    InMemoryCredentialStore m_memory;
};

// Where the sign-in sessions live: one entry per server. Process-wide, replaceable for tests.
//
// Removing a session (sign-out) is retried; when the credential store still refuses, the key is
// noted in the sign-out ledger (a plain preference, no secret in it) and whatever the store still
// holds under it is never restored, until a later session is stored there successfully.
class PbAuthStorage {
public:
    static constexpr int kRemoveAttempts = 3;

    static std::shared_ptr<CredentialStore> backend();
    static void setBackend(std::shared_ptr<CredentialStore> backend);
    // The root hands in the preference store at start-up; without one a failed removal is only
    // remembered for this run.
    static void setSignOutLedger(std::shared_ptr<TextValueStore> ledger);

    // The stored text; absent when there is none, when it is empty, when the store fails, or when a
    // sign-out could not remove it.
    static QCoro::Task<std::optional<QString>> read(QString key);
    // A non-empty text is stored under the key; an empty text removes the entry (see above). A failed
    // store of a session throws.
    static QCoro::Task<> write(QString key, QString text);
};
