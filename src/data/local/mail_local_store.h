#pragma once

#include "domain/mail/mailbox_data.h"

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>

class Clock;
class PreferenceStore;

// One mailbox per owner in the preference store, as JSON text under "mail.v1." and the owner id.
class MailLocalStore {
public:
    static inline const QString kKeyPrefix = QStringLiteral("mail.v1.");
    static inline const QString kGuestOwnerId = QStringLiteral("__guest__");

    explicit MailLocalStore(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock = nullptr);

    static QString keyFor(const QString &ownerId) { return kKeyPrefix + ownerId; }

    // Bad stored data never fails a load: it reads as the empty mailbox (or without the messages
    // that cannot be read), and the stored text is kept aside first so no later save destroys it.
    QCoro::Task<MailboxData> load(QString ownerId);
    // A mailbox without messages and tombstones removes the key; any other is written as JSON.
    QCoro::Task<> save(QString ownerId, MailboxData mailbox);

    MailboxData loadNow(const QString &ownerId);

private:
    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<Clock> m_clock;
};
