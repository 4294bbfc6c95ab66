#pragma once

#include "data/local/mail_local_store.h"
#include "domain/mail/mailbox_data.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class AsyncSerialLock;
class Clock;
class PreferenceStore;
class SystemMailRemoteSource;

// The system mailbox of one owner at a time (the guest or a signed-in account): loads it from the
// mail store, runs every change through the mailbox operations, saves each changed mailbox in the
// background and pulls the service's mails through the system-mail source.
//
// Every operation first waits until the current owner's mailbox is loaded. Saves run one after
// another in the order of the changes, each under the owner of its change, so an older mailbox
// never overwrites a newer one and a save that runs after an owner switch still goes to the old
// owner. A load or a pull whose owner changed meanwhile drops its result.
class MailboxController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")
    Q_PROPERTY(QString ownerId READ ownerId NOTIFY ownerIdChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY messageCountChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool pulling READ isPulling NOTIFY pullingChanged)

public:
    static inline const QString kGuestOwnerId = MailLocalStore::kGuestOwnerId;

    explicit MailboxController(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<Clock> clock = nullptr,
                               QObject *parent = nullptr);
    ~MailboxController() override;

    const QString &ownerId() const { return m_ownerId; }
    const MailboxData &data() const { return m_data; }
    QList<MailMessage> messages() const { return m_data.messages(); }  // newest first
    int unreadCount() const { return static_cast<int>(m_data.unreadCount()); }
    int messageCount() const { return static_cast<int>(m_data.messages().size()); }
    bool isLoaded() const { return m_loaded; }
    bool isPulling() const { return m_pulling; }

    std::shared_ptr<SystemMailRemoteSource> systemMailSource() const { return m_systemMailSource; }
    void setSystemMailSource(std::shared_ptr<SystemMailRemoteSource> source) { m_systemMailSource = std::move(source); }

    // Reads the current owner's mailbox. Operations that arrive meanwhile wait for this load.
    QCoro::Task<> load();
    // Holds another owner's mailbox; completes once it is loaded.
    QCoro::Task<> switchOwner(QString ownerId);
    // Fetches the service's mails and adds the new ones; the number added. Only with a source,
    // for an owner other than the guest, and one pull at a time (others answer 0 at once).
    QCoro::Task<int> pullRemote();
    // One mail made from a template for the account; true when the mailbox grew.
    QCoro::Task<bool> receive(QString accountId, MailParams params, SystemMailTemplate mailTemplate);
    QCoro::Task<int> receiveAll(QList<SystemMailDraft> drafts);
    QCoro::Task<> markRead(QString id, bool read = true);
    QCoro::Task<> markAllRead();
    // The number of messages removed; their ids become tombstones.
    QCoro::Task<int> deleteMails(QStringList ids);
    QCoro::Task<int> clearRead();

    // Stops all further notifications.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();
    // The change signal of each QML property above, emitted only when its value moved, so a
    // binding re-evaluates only for what it reads. `changed()` stays the one signal for the root.
    void ownerIdChanged();
    void unreadCountChanged();
    void messageCountChanged();
    void loadedChanged();
    void pullingChanged();

private:
    using Change = std::function<MailboxData(const MailboxData &, const Instant &now)>;

    QCoro::Task<> ensureLoaded();
    QCoro::Task<> runLoad();
    // Applies a change; answers the number of messages before minus after (0 when unchanged).
    QCoro::Task<int> apply(Change change);
    QCoro::Task<int> addMails(QList<MailMessage> mails);
    QCoro::Task<> persist(QString ownerId, MailboxData mailbox);
    void notify();

    MailLocalStore m_store;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<SystemMailRemoteSource> m_systemMailSource;
    QString m_ownerId = kGuestOwnerId;
    MailboxData m_data;
    bool m_loaded = false;
    std::shared_ptr<QCoro::Task<>> m_loadInFlight;
    bool m_pulling = false;
    bool m_disposed = false;
    std::unique_ptr<AsyncSerialLock> m_saveChain;     // saves run one after another, in change order
    // What each property signal last told; checked after every `changed()`.
    struct Told {
        QString ownerId;
        int unreadCount;
        int messageCount;
        bool loaded;
        bool pulling;
    } m_told;
    void signalMovedProperties();
};
