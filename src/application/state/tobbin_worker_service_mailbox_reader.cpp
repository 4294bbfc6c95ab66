#include "application/state/tobbin_worker_service_mailbox_reader.h"

#include "platform/desktop_execution/tobbin_workspace_access.h"

QCoro::Task<TobbinMailboxSnapshot> TobbinWorkerServiceMailboxReader::readMailboxSnapshot(
    QString workspacePath, std::optional<QString> workerId) {
    // Keeps the service alive while the read is under way, even if the reader is dropped.
    const auto service = m_service;
    const TobbinWorkspaceAccess access(workspacePath);
    auto read = [&](const QString &path) { return service->readMailboxSnapshot(path, workerId); };
    auto work = access.run(read);
    co_return co_await work;
}
