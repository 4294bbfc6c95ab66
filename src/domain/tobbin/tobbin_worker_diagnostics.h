#pragma once

#include "core/instant.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/tobbin/tobbin_worker_presence.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <optional>

// The rows of a worker's self-check, in this order.
enum class TobbinWorkerCheckId { workspace, running, heartbeat, agent };
enum class TobbinWorkerCheckState { ok, attention, blocked };
// The one action that fixes a row.
enum class TobbinWorkerCheckAction { chooseWorkspace, launch, refreshStatus, openAgentGuide };

// "TobbinWorkerCheckId.workspace" and the like.
QString toString(TobbinWorkerCheckId id);
QString toString(TobbinWorkerCheckState state);
QString toString(TobbinWorkerCheckAction action);

struct TobbinWorkerCheckItem {
    TobbinWorkerCheckId id = TobbinWorkerCheckId::workspace;
    TobbinWorkerCheckState state = TobbinWorkerCheckState::ok;
    std::optional<TobbinWorkerCheckAction> action;
    std::optional<Instant> heartbeatAt;  // the heartbeat row only

    friend bool operator==(const TobbinWorkerCheckItem &, const TobbinWorkerCheckItem &) = default;
};

// What keeps a worker from taking tasks, row by row. "Online" is the presence alone here: the
// age of the heartbeat is not looked at. Only a desktop can bind a workspace and run the worker
// script, so elsewhere the rows only tell the status and offer a refresh.
QList<TobbinWorkerCheckItem> buildTobbinWorkerChecks(bool isDesktop, const TobbinWorkerStatusDescription &status,
                                                     const TobbinWorker &worker);
