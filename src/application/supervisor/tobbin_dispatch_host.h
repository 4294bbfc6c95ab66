#pragma once

#include <QCoro/QCoroTask>

class AppLocalizations;
class SyncEngine;
class TobbinClaimGateway;

// What the supervisor's dispatch loop asks of the root state that hosts it. The root owns the
// sync engine and the claim gateway (both absent until the backend set-up has run, and replaced
// when the account region changes), the timers and the sync passes.
class TobbinDispatchHost {
public:
    virtual ~TobbinDispatchHost() = default;

    // A sync pass now. Without raiseErrors a failure stays the pass's own (kept as the last sync
    // error); with it the failure reaches the caller.
    virtual QCoro::Task<> synchronizeNow(bool raiseErrors = false) = 0;
    // Whether a sync pass is running now.
    virtual bool isSyncRunning() const = 0;
    // Waits while a pass runs (at most 60 times 500 ms); true when none runs any more.
    virtual QCoro::Task<bool> waitForRunningPass() = 0;
    // The one-shot sync 3 s after the last queued change.
    virtual void scheduleDebouncedSync() = 0;
    // Saves the whole todo list (and, while signed in, turns changed ids into outbox operations).
    virtual QCoro::Task<> persistTodos() = 0;
    // The texts of the settings language.
    virtual const AppLocalizations &currentL10n() const = 0;
    // The 5 s manual refresh cooldown: true (and the cooldown restarted) when it allows a refresh.
    virtual bool tryAcquireManualRefresh() = 0;
    // A user is signed in and sync may run.
    virtual bool canUseSync() const = 0;
    virtual SyncEngine *syncEngine() const = 0;
    virtual TobbinClaimGateway *claimGateway() const = 0;
    // While set, saving the todos queues no outbox operations.
    virtual void setApplyingRemote(bool applying) = 0;
    // A floating tip in the window for 5 s that replaces a tip still shown.
    virtual void showCompletionTip(const QString &text) = 0;
};
