#pragma once

#include "domain/tobbin/tobbin_worker_presence.h"

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <optional>

// What the settings controller's status refresh needs of the desktop worker service: one read of
// a workspace mailbox. The worker service implements it; tests use fakes.
class TobbinWorkerMailboxReader {
public:
    virtual ~TobbinWorkerMailboxReader() = default;

    // The root mailbox and every session mailbox of the workspace: the worker's heartbeat (else the
    // shared one, unless another worker has a heartbeat file of its own), and the worker's task ids
    // in the running and inbox folders (every task when no worker id is given). Fails when the
    // workspace cannot be read.
    virtual QCoro::Task<TobbinMailboxSnapshot> readMailboxSnapshot(QString workspacePath,
                                                                   std::optional<QString> workerId) = 0;
};
