/*
 * Keeps sign-in sessions in the platform's credential store, with a fallback to memory, and makes
 * sure that a signed-out session does not come back. The process-wide storage functions work on a
 * shared backend and retry removals; a key that could not be removed is marked both in a set for
 * this run and, when there is one, in a persistent ledger. Reads consult that mark before they
 * touch the store, and a later successful write clears it. The ledger should be set before the
 * first read, since marks from earlier runs are known only through it.
 */
#include "data/sync/pb_auth_storage.h"

#include "core/app_error.h"
#include "core/log_categories.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

QCoro::Task<std::optional<QString>> InMemoryCredentialStore::read(QString key) { co_return peek(key); }

QCoro::Task<> InMemoryCredentialStore::write(QString key, QString text) {
    m_values.insert(key, text);
    co_return;
}

QCoro::Task<> InMemoryCredentialStore::remove(QString key) {
    m_values.remove(key);
    co_return;
}

std::optional<QString> InMemoryCredentialStore::peek(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend()) return std::nullopt;
    return *it;
}

namespace {
// Starts a keychain job and waits for its end; the caller owns the job.
QCoro::Task<> finish(QKeychain::Job *job) {
    // A job normally deletes itself after finishing. The callers own it through a unique_ptr and
    // read its error afterwards, so self-deletion would lead to a use after free and a double
    // delete.
    job->setAutoDelete(false);
    // Without a protected backend the job must fail rather than store the secret in plain
    // settings; the callers turn that failure into memory-only mode.
    job->setInsecureFallback(false);
    auto finished = qCoro(job, &QKeychain::Job::finished);  // listening before the start
    job->start();
    co_await std::move(finished);
}
}  // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {
    if (m_service.isEmpty()) {
        // The application name must be set before the store is first created, because entries are
        // filed under this service name and a different one would not find them.
        m_service = QCoreApplication::applicationName();
        if (m_service.isEmpty()) m_service = QStringLiteral("Quillmere");
    }
}

// The switch is one-way for this object, and only the first reason is logged.
void KeychainCredentialStore::fallBackToMemory(const QString &reason) {
    if (m_memoryOnly) return;
    m_memoryOnly = true;
    qCDebug(lcSignIn).noquote() << "No protected credential store is available (" + reason +
                                       "); the sign-in session is kept in memory only for this run.";
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    if (m_memoryOnly) co_return m_memory.peek(key);
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    co_await finish(job.get());
    if (job->error() == QKeychain::NoError) co_return job->textData();
    // A missing entry is a normal answer and must not switch the store to memory.
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    fallBackToMemory(job->errorString());
    co_return m_memory.peek(key);
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString text) {
    if (m_memoryOnly) {
        co_await m_memory.write(key, text);
        co_return;
    }
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(text);
    co_await finish(job.get());
    if (job->error() != QKeychain::NoError) {
        fallBackToMemory(job->errorString());
        // The text that the platform refused is kept in memory, so the caller sees a successful
        // write and later reads in this run find it.
        co_await m_memory.write(key, text);
    }
}

QCoro::Task<> KeychainCredentialStore::remove(QString key) {
    // The memory copy goes first, so it is gone even when the platform removal below throws.
    co_await m_memory.remove(key);
    // Also in memory-only mode: the platform store may still hold the session of an earlier run,
    // which the next start would restore.
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await finish(job.get());
    // An entry that was already absent counts as removed, which makes repeated removals harmless.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) co_return;
    const QString reason = job->errorString();
    fallBackToMemory(reason);
    // No platform store at all holds nothing to remove.
    if (job->error() == QKeychain::NoBackendAvailable) co_return;
    throw StateError(QStringLiteral("The credential store refused to remove a session: ") + reason);
}

namespace {
std::shared_ptr<CredentialStore> &sharedBackend() {
    static std::shared_ptr<CredentialStore> backend;
    return backend;
}

std::shared_ptr<TextValueStore> &sharedLedger() {
    static std::shared_ptr<TextValueStore> ledger;
    return ledger;
}

// Keys whose removal failed in this run (also without a ledger).
QSet<QString> &unremoved() {
    static QSet<QString> keys;
    return keys;
}

QString ledgerKey(const QString &key) { return QStringLiteral("pocketbase.signedOut.") + key; }

// Either mark is enough: the set covers this run, the ledger also covers earlier ones. An empty
// ledger text means no mark.
bool isUnremoved(const QString &key) {
    if (unremoved().contains(key)) return true;
    const auto ledger = sharedLedger();
    return ledger && !ledger->readText(ledgerKey(key)).value_or(QString()).isEmpty();
}

QCoro::Task<> noteUnremoved(QString key, bool pending) {
    if (pending)
        unremoved().insert(key);
    else
        unremoved().remove(key);
    // The set is updated before this point, so the mark holds for this run even without a ledger
    // or when saving it fails.
    const auto ledger = sharedLedger();
    if (!ledger) co_return;
    const bool noted = !ledger->readText(ledgerKey(key)).value_or(QString()).isEmpty();
    // Skips the write and flush when the ledger already agrees, which is the usual case for an
    // ordinary session write.
    if (noted == pending) co_return;
    ledger->writeText(ledgerKey(key), pending ? QStringLiteral("1") : QString());
    try {
        co_await ledger->flushWrites();
    } catch (const std::exception &e) {
        qCWarning(lcSignIn).noquote() << "The sign-out note could not be saved:" << e.what();
    }
}

// Removes the entry, retrying; true when it is gone.
QCoro::Task<bool> removeWithRetries(std::shared_ptr<CredentialStore> store, QString key) {
    // Attempts 1, 2 and 3 follow each other without a delay; the first success ends the loop.
    for (int attempt = 1; attempt <= PbAuthStorage::kRemoveAttempts; ++attempt) {
        try {
            co_await store->remove(key);
            co_return true;
        } catch (const std::exception &e) {
            qCWarning(lcSignIn).noquote()
                << "Removing the stored sign-in session failed (attempt" << attempt << "):" << e.what();
        }
    }
    co_return false;
}
}  // namespace

void PbAuthStorage::setSignOutLedger(std::shared_ptr<TextValueStore> ledger) {
    sharedLedger() = std::move(ledger);
    // The set belongs to the previous ledger's state; marks saved in the new ledger still apply.
    unremoved().clear();
}

std::shared_ptr<CredentialStore> PbAuthStorage::backend() {
    auto &b = sharedBackend();
    // The backend is created on first use, so passing null to setBackend makes the next call build
    // a new keychain store.
    if (!b) b = std::make_shared<KeychainCredentialStore>();
    return b;
}

void PbAuthStorage::setBackend(std::shared_ptr<CredentialStore> backend) { sharedBackend() = std::move(backend); }

QCoro::Task<std::optional<QString>> PbAuthStorage::read(QString key) {
    // This copy keeps the store alive across the awaits, even if setBackend replaces it meanwhile.
    auto store = backend();
    if (isUnremoved(key)) {
        // A signed-out session the store kept: never restore it; try once more to remove it.
        if (co_await removeWithRetries(store, key)) co_await noteUnremoved(key, false);
        co_return std::nullopt;
    }
    try {
        auto text = co_await store->read(key);
        // An empty text is no session, matching write, where an empty text means removal.
        if (!text || text->isEmpty()) co_return std::nullopt;
        co_return text;
    } catch (...) {
        // A failing store reads as signed out rather than stopping the caller.
        co_return std::nullopt;
    }
}

QCoro::Task<> PbAuthStorage::write(QString key, QString text) {
    auto store = backend();
    if (text.isEmpty()) {
        const bool removed = co_await removeWithRetries(store, key);
        if (!removed)
            qCWarning(lcSignIn).noquote()
                << "The stored sign-in session could not be removed; it will not be restored.";
        // Sets the mark when all attempts failed and clears an older one when the entry is gone.
        co_await noteUnremoved(key, !removed);
        co_return;
    }
    // The order matters: if this throws, the mark stays, and the old session under the key remains
    // blocked.
    co_await store->write(key, text);
    co_await noteUnremoved(key, false);
}
