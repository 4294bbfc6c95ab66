/*
 * Keeps each owner's mailbox as one JSON text in the preference store, under the key keyFor gives.
 * Loading answers a mailbox even when the stored value is damaged, and passes that value to
 * keepUnreadableValueAside before returning, so this happens before the caller can save over it.
 * Saving writes the whole mailbox, or removes the key when nothing is left, and then waits for the
 * store's flush.
 */
#include "data/local/mail_local_store.h"

#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/log_categories.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "core/app_error.h"

// A null clock falls back to the system clock, but a null store throws, since the other methods
// use it unchecked.
MailLocalStore::MailLocalStore(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock)
    : m_store(std::move(store)), m_clock(clock ? std::move(clock) : Clock::system()) {
    if (!m_store) throw StateError(QStringLiteral("The mailbox needs a preference store"));
}

namespace {
// Whether reading lost something the text held: a value that is no mailbox at all, or messages
// that cannot be read. Tombstones and the trim to 200 are left out: they lose nothing a user made.
bool readLosesData(const JsonValue &root) {
    // Messages that are absent or null count as no loss. With three entries of which one does not
    // read, 2 < 3 reports a loss.
    if (!root.isObject()) return true;
    const auto messages = root.toObject().value("messages");
    if (!messages || messages->isNull()) return false;
    if (!messages->isArray()) return true;
    qsizetype usable = 0;
    for (const JsonValue v : messages->toArray())
        if (MailMessage::fromJson(v)) ++usable;
    return usable < messages->toArray().size();
}
}  // namespace

MailboxData MailLocalStore::loadNow(const QString &ownerId) {
    const QString key = keyFor(ownerId);
    const auto text = m_store->getString(key);
    if (!text) {
        // No text but a present key means a value of another type; no key at all is simply an
        // owner without a mailbox.
        if (m_store->containsKey(key)) {
            qCWarning(lcStorage).noquote() << "Mailbox of" << ownerId << "is not stored as text";
            keepUnreadableValueAside(*m_store, key, m_clock->nowUtc());
        }
        return MailboxData();
    }
    if (text->isEmpty()) return MailboxData();
    try {
        const auto doc = JsonDocument::parse(text->toUtf8());
        MailboxData mailbox = MailboxData::fromJson(doc->root());
        // The messages that did read are still returned; the check only decides whether the stored
        // text is also kept.
        if (readLosesData(doc->root())) {
            qCWarning(lcStorage).noquote() << "Mailbox of" << ownerId << "could not be read in full";
            keepUnreadableValueAside(*m_store, key, m_clock->nowUtc());
        }
        return mailbox;
    } catch (const FormatError &e) {
        qCWarning(lcStorage).noquote() << "Mailbox of" << ownerId << "could not be read:" << e.what();
        keepUnreadableValueAside(*m_store, key, m_clock->nowUtc());
        return MailboxData();
    }
}

QCoro::Task<MailboxData> MailLocalStore::load(QString ownerId) { co_return loadNow(ownerId); }

QCoro::Task<> MailLocalStore::save(QString ownerId, MailboxData mailbox) {
    const QString key = keyFor(ownerId);
    // Deleted ids alone keep the entry alive, so a mailbox without messages still remembers what
    // was deleted.
    if (mailbox.messages().isEmpty() && mailbox.deletedIds().isEmpty())
        m_store->remove(key);
    else
        m_store->setString(key, QString::fromUtf8(mailbox.toJsonBytes()));
    co_await m_store->flush();
}
