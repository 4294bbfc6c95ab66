/*
 * Adapts the shared worker service to the reader interface, so a status refresh can read mailboxes
 * without holding the service type itself.
 */
#pragma once

#include "application/state/tobbin_worker_mailbox_reader.h"
#include "platform/desktop_execution/tobbin_worker_service.h"

#include <memory>

// The settings controller's mailbox reads, served by the desktop worker service.
class TobbinWorkerServiceMailboxReader final : public TobbinWorkerMailboxReader {
public:
    explicit TobbinWorkerServiceMailboxReader(std::shared_ptr<const TobbinWorkerService> service)
        : m_service(std::move(service)) {}

    QCoro::Task<TobbinMailboxSnapshot> readMailboxSnapshot(QString workspacePath,
                                                           std::optional<QString> workerId) override;

private:
    // Shared ownership lets a read under way hold its own reference after this reader is gone.
    std::shared_ptr<const TobbinWorkerService> m_service;
};
