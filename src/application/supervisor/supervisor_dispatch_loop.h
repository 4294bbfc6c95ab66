#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QCoro/QCoroTask>

// The supervisor's dispatch loop as the root drives it. The root owns the poll and watch timers
// and the sync pass; the loop does the work on each of their ticks. Without a loop the ticks do
// nothing.
class SupervisorDispatchLoop {
public:
    virtual ~SupervisorDispatchLoop() = default;
    // The 3 s mailbox poll tick: consume results, publish presence, claim work. Returns at once;
    // a tick that arrives during a running pass is dropped by the loop.
    virtual void pollMailboxes() = 0;
    // The 15 s interrupt-watch tick while signed in.
    virtual void watchInterrupts() = 0;
    // The end of every successful sync pass.
    virtual void claimQueuedTasks() = 0;
    // Result notices for supervisor todos that a sync pass finished; `previous` is the list before
    // the rebuild, by id.
    virtual QCoro::Task<> notifyResultsFromSync(QList<Todo> todos, QHash<QString, Todo> previous) = 0;
    // Another owner's workspace was loaded: the presence published for the old owner's workers
    // no longer applies.
    virtual void forgetWorkerPresence() {}
};
