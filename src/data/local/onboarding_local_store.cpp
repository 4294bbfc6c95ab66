#include "data/local/onboarding_local_store.h"

#include "core/app_error.h"
#include "data/local/preference_store.h"

OnboardingLocalStore::OnboardingLocalStore(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) {}

QCoro::Task<bool> OnboardingLocalStore::shouldShow() {
    try {
        if (!m_store) throw StateError(QStringLiteral("no preference store"));
        if (m_store->getBool(kCompletedKey).value_or(false)) co_return false;
        // A damaged file was there (found at opening, or in reading the todo list below): whatever
        // could be read of it, its user is no new one. Not waiting for the disk here: the window's
        // first phase is decided on the spot.
        if (m_store->recovery()) {
            m_store->setBool(kCompletedKey, true);
            co_return false;
        }
        const bool legacy = co_await hasLegacyUsage();
        if (legacy || m_store->recovery()) {
            co_await markCompleted();
            co_return false;
        }
        co_return true;
    } catch (const StateError &) {
        co_return false;
    }
}

QCoro::Task<> OnboardingLocalStore::markCompleted() {
    if (!m_store) co_return;
    try {
        m_store->setBool(kCompletedKey, true);
        co_await m_store->flush();
    } catch (const StateError &) {
        // The tutorial may show again next time; finishing still goes on.
    }
}

QCoro::Task<bool> OnboardingLocalStore::hasLegacyUsage() {
    if (!m_store) throw StateError(QStringLiteral("no preference store"));
    for (const char *key : {"settings.language", "settings.todoCategories", "settings.colorScheme"}) {
        if (m_store->containsKey(QString::fromLatin1(key))) co_return true;
    }
    // The todo list can be megabytes: read it off the UI thread and without keeping it in memory.
    auto read = m_store->readLargeText(QStringLiteral("todos.v1"));
    const std::optional<QByteArray> todos = co_await read;
    if (!todos) co_return false;
    const QByteArray trimmed = todos->trimmed();
    co_return !trimmed.isEmpty() && trimmed != "[]";
}
