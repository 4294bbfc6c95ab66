/*
 * Stores each owner's workspace as one JSON text in the preference store and turns it back into a
 * workspace on request. load() and save() hand decoding and encoding to the one worker queue and
 * touch the preferences outside the job, while loadNow() does the same reading on the calling
 * thread. Both ways of loading meet in setAside(), which preserves a text that will not decode
 * before the caller gets an empty workspace.
 */
#include "data/local/account_local_workspace_store.h"

#include "core/app_error.h"
#include "core/log_categories.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "data/local/serial_background_queue.h"

#include <QCoro/QCoroFuture>

std::shared_ptr<AccountLocalWorkspaceStore> AccountLocalWorkspaceStore::create(std::shared_ptr<PreferenceStore> prefs,
                                                                               std::shared_ptr<Clock> clock) {
    if (!prefs) throw StateError(QStringLiteral("no preference store"));
    return std::make_shared<AccountLocalWorkspaceStore>(std::move(prefs), std::move(clock));
}

AccountLocalWorkspaceStore::AccountLocalWorkspaceStore(std::shared_ptr<PreferenceStore> prefs,
                                                       std::shared_ptr<Clock> clock)
    : m_prefs(std::move(prefs)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_worker(std::make_shared<SerialBackgroundQueue>()) {}

AccountLocalWorkspaceStore::~AccountLocalWorkspaceStore() = default;

QCoro::Task<std::optional<QString>> AccountLocalWorkspaceStore::readOwner() {
    auto owner = m_prefs->getString(kOwnerKey);
    // A blank id counts as no owner, so a stored "  " reads the same as a missing key.
    if (owner && owner->trimmed().isEmpty()) owner.reset();
    co_return owner;
}

QCoro::Task<> AccountLocalWorkspaceStore::saveOwner(QString owner) {
    m_prefs->setString(kOwnerKey, owner);
    co_return;
}

bool AccountLocalWorkspaceStore::contains(const QString &owner) const { return m_prefs->containsKey(blobKey(owner)); }

AccountLocalWorkspace AccountLocalWorkspaceStore::loadNow(const QString &owner) {
    const QString key = blobKey(owner);
    const auto text = m_prefs->getString(key);
    // A blank text is just an empty workspace and leaves nothing behind; only a key that exists
    // without giving text is kept aside.
    if (!text || text->trimmed().isEmpty()) {
        // A value of another type is as unreadable as broken text.
        if (!text && m_prefs->containsKey(key)) keepUnreadableValueAside(*m_prefs, key, m_clock->nowUtc());
        return {};
    }
    return decodeOrSetAside(owner, text->toUtf8());
}

AccountLocalWorkspace AccountLocalWorkspaceStore::decodeOrSetAside(const QString &owner, const QByteArray &utf8) {
    try {
        return AccountLocalWorkspace::fromJsonBytes(utf8);
    } catch (const FormatError &e) {
        return setAside(owner, e);
    }
}

AccountLocalWorkspace AccountLocalWorkspaceStore::setAside(const QString &owner, const FormatError &e) {
    qCWarning(lcStorage).noquote() << "Unreadable workspace of" << owner << ":" << e.message();
    keepUnreadableValueAside(*m_prefs, blobKey(owner), m_clock->nowUtc());
    return {};
}

QCoro::Task<AccountLocalWorkspace> AccountLocalWorkspaceStore::load(QString owner) {
    const QString key = blobKey(owner);
    // These copies live in the coroutine and keep the preference store and the queue alive through
    // both waits.
    const auto prefs = m_prefs;
    const auto worker = m_worker;
    auto read = prefs->readLargeText(key);
    const std::optional<QByteArray> text = co_await read;
    if (!text || text->trimmed().isEmpty()) {
        if (!text && prefs->containsKey(key)) keepUnreadableValueAside(*prefs, key, m_clock->nowUtc());
        co_return AccountLocalWorkspace{};
    }
    const QByteArray utf8 = *text;
    auto job = worker->submit([utf8] { return AccountLocalWorkspace::fromJsonBytes(utf8); });
    co_await job.done;
    // A FormatError from decoding is expected out of take(), not out of submit(), so the try goes
    // around this call.
    try {
        co_return job.take();
    } catch (const FormatError &e) {
        co_return setAside(owner, e);
    }
}

QCoro::Task<> AccountLocalWorkspaceStore::save(QString owner, AccountLocalWorkspace workspace) {
    const auto prefs = m_prefs;
    auto job = m_worker->submit([workspace = std::move(workspace)] { return workspace.toJsonBytes(); });
    co_await job.done;
    // take() runs before setLargeText(), so an exception from it leaves the owner's earlier text
    // in place.
    prefs->setLargeText(blobKey(owner), job.take());
}

QCoro::Task<> AccountLocalWorkspaceStore::clear() {
    m_prefs->remove(blobKey(kGuestWorkspaceOwner));
    co_return;
}
