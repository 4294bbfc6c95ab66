// The root as host of the supervisor's dispatch loop, and the loop's operations for the screens.
#include "app/quillmere_app_state.h"

#include "application/supervisor/tobbin_actions.h"
#include "application/supervisor/tobbin_dispatch.h"
#include "application/supervisor/tobbin_dispatch_host.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/log_categories.h"
#include "data/local/preference_store.h"
#include "data/local/tobbin_local_execution_store.h"
#include "data/sync/cloudbase_client.h"
#include "data/sync/cloudbase_tobbin_claim_gateway.h"
#include "data/sync/pocketbase_client.h"
#include "data/sync/pocketbase_tobbin_claim_gateway.h"
#include "data/sync/sync_backend_config.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_app_error.h"
#include "platform/desktop_execution/tobbin_worker_service.h"


// Joins the supervisor's dispatch loop to the root in both directions. The host lets the loop
// sync, save and read state through the root, while the actions turn requests from the screens,
// which carry ids, into loop calls and their results into QVariant values. The loop is built over
// the controllers, so these must exist first and outlive it. Host and actions hold a bare
// reference to the root and read its members at the time of the call, so a replaced engine or
// gateway is seen on the next call.
class QuillmereAppState::DispatchHost final : public TobbinDispatchHost {
public:
    explicit DispatchHost(QuillmereAppState &root) : m_root(root) {}

    // A finished task does not prove that a pass ran: while one is under way the root only notes a
    // follow-up and returns at once, and it also returns early under a sync hold or when sync
    // cannot be used.
    QCoro::Task<> synchronizeNow(bool raiseErrors) override {
        return m_root.synchronizeNow(SyncPassOptions{.rethrowErrors = raiseErrors});
    }
    bool isSyncRunning() const override { return m_root.m_syncing; }
    QCoro::Task<bool> waitForRunningPass() override { return m_root.waitForRunningPass(); }
    void scheduleDebouncedSync() override { m_root.scheduleDebouncedSync(); }
    QCoro::Task<> persistTodos() override { return m_root.persistTodos(); }
    const AppLocalizations &currentL10n() const override { return m_root.currentL10n(); }
    bool tryAcquireManualRefresh() override { return m_root.tryAcquireManualRefresh(); }
    bool canUseSync() const override { return m_root.canUseSync(); }
    SyncEngine *syncEngine() const override { return m_root.m_syncEngine.get(); }
    // Borrowed, and null when no server is configured. rebuildClaimGateway drops the root's hold
    // on the old gateway, so ask again after a wait instead of keeping the pointer.
    TobbinClaimGateway *claimGateway() const override { return m_root.m_claimGateway.get(); }
    // The same flag that import and the sync pass set around their restore. It is a plain bool,
    // not a count: after true, true, false it is off, so keep its use short and do not nest it.
    void setApplyingRemote(bool applying) override { m_root.m_applyingRemote = applying; }
    void showCompletionTip(const QString &text) override {
        if (!m_root.m_disposed) emit m_root.tobbinCompletionTip(text);
    }

private:
    QuillmereAppState &m_root;
};

void QuillmereAppState::createDispatch() {
    // A default service is stored back into m_services, which then owns the object whose raw
    // pointer goes to the loop below.
    if (!m_services.workerService) m_services.workerService = std::make_shared<TobbinWorkerService>(m_services.clock);
    m_executionStore = std::make_shared<TobbinLocalExecutionStore>(m_services.preferences, m_services.clock);
    m_dispatchHost = std::make_shared<DispatchHost>(*this);
    // The loop gets the host by reference and its parts mostly as raw pointers, so host and
    // execution store have to be created before this step and stay alive as long as the loop.
    m_tobbinDispatch = std::make_shared<TobbinDispatch>(
        *m_dispatchHost, TobbinDispatchParts{m_todos.get(), m_settings.get(), m_workers.get(), m_lists.get(),
                                             m_services.workerService.get(), m_executionStore.get(),
                                             m_deviceIdentity.get(), m_reminders.get(), m_services.clock});
    // Two members for one loop: the sync pass goes through m_dispatch, the screens' actions
    // through m_tobbinDispatch. Replace them together, or the two sides would talk to different
    // loops.
    m_dispatch = m_tobbinDispatch;
}

// The claim call goes to the region's server; without a server address there is nobody to ask.
void QuillmereAppState::rebuildClaimGateway() {
    // Dropped first, so that a change to a configuration without a server leaves no gateway to the
    // former one.
    m_claimGateway.reset();
    const SyncBackendConfig config = backendConfig();
    // CloudBase is chosen by kind alone, without a look at the address. For the other kind an
    // address of blanks only trims to empty and leaves the gateway null.
    if (config.kind() == SyncBackendKind::cloudbase) {
        m_claimGateway = std::make_shared<CloudBaseTobbinClaimGateway>(
            CloudBaseClient::forEnvironment(CloudBaseEnvironment::fromConfig(config)), m_services.clock);
    } else if (!config.serverAddress.trimmed().isEmpty()) {
        m_claimGateway = std::make_shared<PocketBaseTobbinClaimGateway>(PocketBaseClient::shared(config.serverAddress));
    }
}

// ---- operations for the screens ------------------------------------------------------------------------------

// The screens' supervisor actions over the root's dispatch loop.
class QuillmereAppState::Actions final : public TobbinActions {
public:
    explicit Actions(QuillmereAppState &root) : m_root(root) {}

    QCoro::QmlTask queue(const QString &todoId, const QString &workerId) override {
        const auto todo = m_root.m_todos->todoById(todoId);
        if (!todo || !dispatch()) {
            const AppLocalizations &texts = m_root.currentL10n();
            return ready(message(texts.errorTobbinQueueNeedHandOff(tobbinNameOf(texts, *m_root.m_settings))));
        }
        // An empty id means that no particular worker was picked; the loop then gets nullopt.
        const auto worker = workerId.isEmpty() ? std::nullopt : m_root.m_workers->tobbinWorkerById(workerId);
        return reply(dispatch()->queueTobbinTask(*todo, worker), [](const QString &m) { return message(m); },
                     message(QString()));
    }
    QCoro::QmlTask stop(const QString &todoId) override {
        return control(todoId, [](TobbinDispatch &d, const Todo &todo) { return d.stopTobbinQueuedTask(todo); });
    }
    QCoro::QmlTask interrupt(const QString &todoId) override {
        return control(todoId, [](TobbinDispatch &d, const Todo &todo) { return d.requestTobbinInterrupt(todo); });
    }
    QCoro::QmlTask steer(const QString &todoId, const QString &note) override {
        return control(todoId, [note](TobbinDispatch &d, const Todo &todo) { return d.steerTobbinTask(todo, note); });
    }
    QCoro::QmlTask reassign(const QString &todoId, const QString &workerId) override {
        const auto todo = m_root.m_todos->todoById(todoId);
        const auto worker = m_root.m_workers->tobbinWorkerById(workerId);
        // Serves both as the immediate answer and as the fallback for reply, with the same keys as
        // a success, so the screen can read either alike.
        const QVariantMap refused{{QStringLiteral("reassigned"), false},
                                  {QStringLiteral("message"), QString()},
                                  {QStringLiteral("workerId"), workerId}};
        if (!todo || !worker || !dispatch()) return ready(refused);
        TobbinDispatch *loop = dispatch();
        // The lambda below runs when the outcome is in, after this method has returned, so it
        // holds its own copies of the worker and the id.
        const TobbinWorker chosen = *worker;
        return reply(
            loop->reassignTobbinWorker(*todo, chosen),
            [loop, chosen, workerId](TobbinReassignOutcome outcome) {
                // Every outcome but refused counts as reassigned; the message tells the outcomes
                // apart.
                return QVariantMap{{QStringLiteral("reassigned"), outcome != TobbinReassignOutcome::refused},
                                   {QStringLiteral("message"), loop->reassignMessage(outcome, chosen)},
                                   {QStringLiteral("workerId"), workerId}};
            },
            refused);
    }
    QCoro::QmlTask deleteWorker(const QString &workerId) override {
        const auto refusal = [](const QString &text) {
            return QVariantMap{{QStringLiteral("refusal"), text}, {QStringLiteral("failure"), QString()}};
        };
        const auto worker = m_root.m_workers->tobbinWorkerById(workerId);
        if (!worker || !dispatch()) return ready(refusal(QString()));
        // The loop answers with a refusal text or nullopt. Nullopt becomes an empty string, which
        // is also the answer for a worker that is not found.
        return reply(
            dispatch()->deleteTobbinWorker(*worker),
            [refusal](const std::optional<QString> &text) { return refusal(text.value_or(QString())); },
            refusal(QString()));
    }
    QCoro::QmlTask releaseTasks(const QString &workerId) override {
        const auto released = [](int count) {
            return QVariantMap{{QStringLiteral("released"), count}, {QStringLiteral("failure"), QString()}};
        };
        const auto worker = m_root.m_workers->tobbinWorkerById(workerId);
        if (!worker || !dispatch()) return ready(released(0));
        // A count of 3 arrives as released 3 with an empty failure; an unknown worker gives 0.
        return reply(dispatch()->releaseTobbinWorkerTasks(*worker), released, released(0));
    }
    QCoro::QmlTask checkStatus(const QString &workerId) override {
        const auto status = [workerId](bool ran) {
            return QVariantMap{{QStringLiteral("ran"), ran},
                               {QStringLiteral("failure"), QString()},
                               {QStringLiteral("workerId"), workerId}};
        };
        if (!dispatch()) return ready(status(false));
        // Unlike the other worker actions this one does not look the id up first: an empty id
        // becomes nullopt, any other goes to the loop as it is. The answer repeats the id, so a
        // caller can match it to its request.
        return reply(dispatch()->checkTobbinStatus(workerId.isEmpty() ? std::nullopt : std::optional(workerId)),
                     status, status(false));
    }

private:
    // Null until createDispatch has run, which is why the actions test it before use.
    TobbinDispatch *dispatch() const { return m_root.m_tobbinDispatch.get(); }
    static QVariant message(const QString &text) {
        return QVariantMap{{QStringLiteral("message"), text}, {QStringLiteral("failure"), QString()}};
    }
    // Turns a typed loop task into the QVariant the screens get: toValue converts the result, and
    // refusal is a ready value of the same shape. The guarded pointer lets the wait outlast this
    // object.
    template <typename T, typename ToValue>
    QCoro::Task<QVariant> reply(QCoro::Task<T> work, ToValue toValue, QVariant refusal) {
        QuillmereAppState *root = &m_root;
        // The texts are fetched inside the lambda, so a failure is worded in the language in force
        // when it happens, not when the action began.
        return answer(QPointer<TobbinActions>(this), std::move(work), std::move(toValue), std::move(refusal),
                      [root](const std::exception_ptr &failure) { return localizedAppError(root->currentL10n(), failure); });
    }
    // The task controls that answer true or false for one todo.
    template <typename Op>
    QCoro::QmlTask control(const QString &todoId, Op op) {
        const auto todo = m_root.m_todos->todoById(todoId);
        if (!todo || !dispatch()) return ready(false);
        return reply(op(*dispatch(), *todo), [](bool ok) { return QVariant(ok); }, false);
    }

    QuillmereAppState &m_root;
};

// May run before createDispatch, since the actions fetch the loop at each call and do not store
// it.
void QuillmereAppState::createActions() { m_actions = std::make_unique<Actions>(*this); }
