/*
 * Turns a worker's configuration and its status description into the rows of a self-check, each
 * with a state and, where one applies, an action. Desktop and other devices take separate paths:
 * the desktop rows also weigh the workspace and the enabled flag, the others report the status
 * only. The toString functions give the qualified names of the ids, states and actions.
 */
#include "domain/tobbin/tobbin_worker_diagnostics.h"

QString toString(TobbinWorkerCheckId id) {
    switch (id) {
    case TobbinWorkerCheckId::workspace: return QStringLiteral("TobbinWorkerCheckId.workspace");
    case TobbinWorkerCheckId::running: return QStringLiteral("TobbinWorkerCheckId.running");
    case TobbinWorkerCheckId::heartbeat: return QStringLiteral("TobbinWorkerCheckId.heartbeat");
    case TobbinWorkerCheckId::agent: return QStringLiteral("TobbinWorkerCheckId.agent");
    }
    // Reached only for a value that matches no case, and gives a null string.
    return {};
}

QString toString(TobbinWorkerCheckState state) {
    switch (state) {
    case TobbinWorkerCheckState::ok: return QStringLiteral("TobbinWorkerCheckState.ok");
    case TobbinWorkerCheckState::attention: return QStringLiteral("TobbinWorkerCheckState.attention");
    case TobbinWorkerCheckState::blocked: return QStringLiteral("TobbinWorkerCheckState.blocked");
    }
    return {};
}

QString toString(TobbinWorkerCheckAction action) {
    switch (action) {
    case TobbinWorkerCheckAction::chooseWorkspace: return QStringLiteral("TobbinWorkerCheckAction.chooseWorkspace");
    case TobbinWorkerCheckAction::launch: return QStringLiteral("TobbinWorkerCheckAction.launch");
    case TobbinWorkerCheckAction::refreshStatus: return QStringLiteral("TobbinWorkerCheckAction.refreshStatus");
    case TobbinWorkerCheckAction::openAgentGuide: return QStringLiteral("TobbinWorkerCheckAction.openAgentGuide");
    }
    return {};
}

QList<TobbinWorkerCheckItem> buildTobbinWorkerChecks(bool isDesktop, const TobbinWorkerStatusDescription &status,
                                                     const TobbinWorker &worker) {
    using Id = TobbinWorkerCheckId;
    using State = TobbinWorkerCheckState;
    using Action = TobbinWorkerCheckAction;
    const bool online = status.hasOnlinePresence();
    const State onlineState = online ? State::ok : State::attention;

    if (!isDesktop) {
        // The enabled flag and the workspace are not looked at here, and no agent row is added.
        // The heartbeat row goes by whether a time exists, and offers the refresh even when it is
        // ok.
        return {
            {Id::workspace, State::ok, std::nullopt, std::nullopt},
            {Id::running, onlineState, online ? std::nullopt : std::optional(Action::refreshStatus), std::nullopt},
            {Id::heartbeat, status.heartbeatAt ? State::ok : State::attention, Action::refreshStatus,
             status.heartbeatAt},
        };
    }

    const bool hasWorkspace = worker.hasLocalWorkspace();
    std::optional<Action> runningAction;
    // Launching needs a workspace, so without one the action is to choose it first. A disabled
    // worker gets no action on this row.
    if (worker.enabled && !online) runningAction = hasWorkspace ? Action::launch : Action::chooseWorkspace;
    // Unlike above, the heartbeat state follows the online presence, not the existence of a time.
    // An enabled offline worker without a workspace gives workspace blocked and running and
    // heartbeat on attention, with the agent row added below.
    QList<TobbinWorkerCheckItem> rows = {
        {Id::workspace, hasWorkspace ? State::ok : State::blocked,
         hasWorkspace ? std::nullopt : std::optional(Action::chooseWorkspace), std::nullopt},
        {Id::running, worker.enabled ? onlineState : State::blocked, runningAction, std::nullopt},
        {Id::heartbeat, onlineState, online ? std::nullopt : std::optional(Action::refreshStatus), status.heartbeatAt},
    };
    // The agent is a possible cause only while the worker is not online, so an online worker has
    // three rows.
    if (!online) rows.append({Id::agent, State::attention, Action::openAgentGuide, std::nullopt});
    return rows;
}
