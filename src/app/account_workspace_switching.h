#pragma once

#include "app/root_seams.h"
#include "core/async_serial_lock.h"
#include "data/local/account_local_workspace.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class AccountLocalWorkspaceStore;
class GuestMergePrompt;
class QuillmereAppState;

// Keeps the loaded workspace in step with the signed-in user: when they differ it saves the loaded
// data under its owner, loads the new owner's workspace into the controllers and the sync store,
// and rebinds the mailbox and the cold archive. A guest who signs in is asked whether their own
// todos and pending changes go into the account.
//
// Reconciles run one at a time. A switch never runs beside a sync pass: sync is held from the
// moment a switch is seen (new passes are dropped; the switch runs its own afterwards) and the
// switch waits for a pass already running to end before it touches any data.
//
// Until the merge question is answered (nobody could be asked, it was closed undecided, or the app
// quit with it open) the guest workspace stays stored and the account it was meant for is kept under
// kPendingMergeKey: the question comes again once a window can ask it, or, when it was put off,
// at the next start.
class AccountWorkspaceSwitching final : public QObject, public AccountWorkspaceSwitcher {
    Q_OBJECT

public:
    static inline const QString kPendingMergeKey = QStringLiteral("account.workspace.guestMergePending.v1");

    AccountWorkspaceSwitching(QuillmereAppState &root, std::shared_ptr<AccountLocalWorkspaceStore> store,
                              GuestMergePrompt *prompt);
    ~AccountWorkspaceSwitching() override;

    // Starts a serialised reconcile; requests that arrive while one waits share it.
    void reconcile() override;
    // The serialised reconcile; a failure reaches the caller.
    QCoro::Task<> reconcileAccountWorkspace();
    bool isReconciling() const { return m_lock->isHeld(); }

    AccountLocalWorkspace currentWorkspaceSnapshot() const;
    const std::shared_ptr<AccountLocalWorkspaceStore> &store() const { return m_store; }

signals:
    // After every reconcile, whatever its outcome (tests).
    void reconcileEnded();

private:
    QCoro::Task<> runQueued();
    QCoro::Task<> reconcileSerialised(bool queued);
    QCoro::Task<> reconcileOnce();
    QCoro::Task<> loginFromGuest(QString user);
    QCoro::Task<> resumePendingGuestMerge();
    // Asks, then merges or discards; false when nobody could be asked and the guest data stays.
    QCoro::Task<bool> settleGuestMerge(QString user, AccountLocalWorkspace guest);
    QCoro::Task<> captureActiveWorkspace(QString owner);
    QCoro::Task<> applyWorkspace(AccountLocalWorkspace workspace);
    QCoro::Task<> bindColdArchiveOwner(QString owner);
    QCoro::Task<std::optional<bool>> confirmMergeGuestData(const AccountWorkspaceMerge &merge);
    QCoro::Task<> applyGuestTodoMerge(AccountWorkspaceMerge merge);
    QCoro::Task<> onAccountMailboxReady(QString user);
    QCoro::Task<> waitForRunningPass();
    QCoro::Task<> waitForRestoredTodos();
    void onPresenterReady();

    AccountWorkspaceSwitchKind classifyNow() const;
    bool stillHere() const;
    void hold();
    void release();
    void startDetached(QCoro::Task<> task, const char *what);

    QuillmereAppState &m_root;
    QPointer<QuillmereAppState> m_rootAlive;
    std::shared_ptr<AccountLocalWorkspaceStore> m_store;
    QPointer<GuestMergePrompt> m_prompt;
    // Shared, so a turn still held when the switcher goes can be handed back safely.
    std::shared_ptr<AsyncSerialLock> m_lock = std::make_shared<AsyncSerialLock>();
    bool m_queued = false;      // a reconcile waits for the lock and has not classified yet
    bool m_queuedHold = false;  // it holds sync
    bool m_mergeDeferred = false;  // the merge question was put off in this run
    int m_holds = 0;
};
