#pragma once

#include "core/app_error.h"
#include "core/clock.h"
#include "data/local/account_local_workspace.h"

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class PreferenceStore;
class SerialBackgroundQueue;

// Every owner's workspace on this device, one JSON text per owner under "account.workspace.v1."
// followed by the owner id, and the loaded owner under "account.workspace.owner.v1".
//
// A stored workspace that cannot be read loads as the empty workspace; its text is first kept
// aside (same key, ".unreadable." and the UTC time), so the next save of that owner cannot destroy
// what it held. A workspace holds every todo of its owner (megabytes): it is encoded and decoded
// on a background thread and does not stay in memory once written.
class AccountLocalWorkspaceStore {
public:
    static inline const QString kOwnerKey = QStringLiteral("account.workspace.owner.v1");
    static inline const QString kBlobPrefix = QStringLiteral("account.workspace.v1.");

    // Throws StateError without a preference store.
    static std::shared_ptr<AccountLocalWorkspaceStore> create(std::shared_ptr<PreferenceStore> prefs,
                                                              std::shared_ptr<Clock> clock = Clock::system());
    AccountLocalWorkspaceStore(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<Clock> clock);
    ~AccountLocalWorkspaceStore();

    static QString blobKey(const QString &owner) { return kBlobPrefix + owner; }

    QCoro::Task<std::optional<QString>> readOwner();
    QCoro::Task<> saveOwner(QString owner);
    QCoro::Task<AccountLocalWorkspace> load(QString owner);
    QCoro::Task<> save(QString owner, AccountLocalWorkspace workspace);
    // Removes the guest's workspace and nothing else.
    QCoro::Task<> clear();
    // Whether a workspace is stored for the owner (read or not).
    bool contains(const QString &owner) const;

    AccountLocalWorkspace loadNow(const QString &owner);

private:
    AccountLocalWorkspace decodeOrSetAside(const QString &owner, const QByteArray &utf8);
    // Logs, keeps the unreadable text aside and gives the empty workspace.
    AccountLocalWorkspace setAside(const QString &owner, const FormatError &e);

    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<SerialBackgroundQueue> m_worker;
};
