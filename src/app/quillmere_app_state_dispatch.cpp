// The root as host of the supervisor's dispatch loop, and the loop's operations for the screens.
#include "app/quillmere_app_state.h"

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

#include <QtQml/QJSEngine>

class QuillmereAppState::DispatchHost final : public TobbinDispatchHost {
public:
    explicit DispatchHost(QuillmereAppState &root) : m_root(root) {}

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
    TobbinClaimGateway *claimGateway() const override { return m_root.m_claimGateway.get(); }
    void setApplyingRemote(bool applying) override { m_root.m_applyingRemote = applying; }
    void showCompletionTip(const QString &text) override {
        if (!m_root.m_disposed) emit m_root.tobbinCompletionTip(text);
    }

private:
    QuillmereAppState &m_root;
};

void QuillmereAppState::createDispatch() {
    if (!m_services.workerService) m_services.workerService = std::make_shared<TobbinWorkerService>(m_services.clock);
    m_executionStore = std::make_shared<TobbinLocalExecutionStore>(m_services.preferences);
    m_dispatchHost = std::make_shared<DispatchHost>(*this);
    m_tobbinDispatch = std::make_shared<TobbinDispatch>(
        *m_dispatchHost, TobbinDispatchParts{m_todos.get(), m_settings.get(), m_workers.get(), m_lists.get(),
                                             m_services.workerService.get(), m_executionStore.get(),
                                             m_deviceIdentity.get(), m_reminders.get(), m_services.clock});
    m_dispatch = m_tobbinDispatch;
}

// The claim call goes to the region's server; without a server address there is nobody to ask.
void QuillmereAppState::rebuildClaimGateway() {
    m_claimGateway.reset();
    const SyncBackendConfig config = backendConfig();
    if (config.kind() == SyncBackendKind::cloudbase) {
        m_claimGateway = std::make_shared<CloudBaseTobbinClaimGateway>(
            CloudBaseClient::forEnvironment(CloudBaseEnvironment::fromConfig(config)), m_services.clock);
    } else if (!config.serverAddress.trimmed().isEmpty()) {
        m_claimGateway = std::make_shared<PocketBaseTobbinClaimGateway>(PocketBaseClient::shared(config.serverAddress));
    }
}

// ---- operations for the screens ------------------------------------------------------------------------------

namespace {

void answer(QJSValue done, const QJSValueList &arguments) {
    if (done.isCallable()) done.call(arguments);
}

// Runs `work` and answers with what it gives, or with `refusal` and the localised failure.
template <typename T, typename Make>
QCoro::Task<> answerWith(QPointer<QuillmereAppState> root, QJSValue done, QCoro::Task<T> work, Make toArguments,
                         QJSValueList refusal) {
    try {
        const T result = co_await std::move(work);
        if (root) answer(done, toArguments(result));
    } catch (...) {
        if (!root) co_return;
        refusal.append(QJSValue(localizedAppError(root->currentL10n(), std::current_exception())));
        answer(done, refusal);
    }
}

QJSValueList one(const QJSValue &value) { return {value}; }

}  // namespace

void QuillmereAppState::queueTobbinTask(const QString &todoId, const QString &workerId, const QJSValue &done) {
    const auto todo = m_todos->todoById(todoId);
    if (!todo || !m_tobbinDispatch) {
        answer(done, {QJSValue(currentL10n().errorTobbinQueueNeedHandOff(tobbinNameOf(currentL10n(), *m_settings)))});
        return;
    }
    const auto worker = workerId.isEmpty() ? std::nullopt : m_workers->tobbinWorkerById(workerId);
    auto work = m_tobbinDispatch->queueTobbinTask(*todo, worker);
    start(answerWith(QPointer(this), done, std::move(work), [](const QString &m) { return one(QJSValue(m)); },
                     {QJSValue(QString())}),
          "hand-over");
}

// The task controls that answer true or false for one todo.
template <typename Op>
void QuillmereAppState::answerTodoControl(const QString &todoId, const QJSValue &done, const char *what, Op op) {
    const auto todo = m_todos->todoById(todoId);
    if (!todo || !m_tobbinDispatch) return answer(done, {QJSValue(false)});
    QCoro::Task<bool> work = op(*m_tobbinDispatch, *todo);
    start(
        answerWith(QPointer(this), done, std::move(work), [](bool ok) { return one(QJSValue(ok)); }, {QJSValue(false)}),
        what);
}

void QuillmereAppState::stopTobbinQueuedTask(const QString &todoId, const QJSValue &done) {
    answerTodoControl(todoId, done, "stop queued task",
                      [](TobbinDispatch &d, const Todo &todo) { return d.stopTobbinQueuedTask(todo); });
}

void QuillmereAppState::steerTobbinTask(const QString &todoId, const QString &note, const QJSValue &done) {
    answerTodoControl(todoId, done, "steer",
                      [note](TobbinDispatch &d, const Todo &todo) { return d.steerTobbinTask(todo, note); });
}

void QuillmereAppState::requestTobbinInterrupt(const QString &todoId, const QJSValue &done) {
    answerTodoControl(todoId, done, "interrupt",
                      [](TobbinDispatch &d, const Todo &todo) { return d.requestTobbinInterrupt(todo); });
}

void QuillmereAppState::reassignTobbinWorker(const QString &todoId, const QString &workerId, const QJSValue &done) {
    const auto todo = m_todos->todoById(todoId);
    const auto worker = m_workers->tobbinWorkerById(workerId);
    if (!todo || !worker || !m_tobbinDispatch) return answer(done, {QJSValue(false), QJSValue(QString())});
    auto work = m_tobbinDispatch->reassignTobbinWorker(*todo, *worker);
    TobbinDispatch *dispatch = m_tobbinDispatch.get();
    const TobbinWorker chosen = *worker;
    start(answerWith(QPointer(this), done, std::move(work),
                     [dispatch, chosen](TobbinReassignOutcome outcome) {
                         return QJSValueList{QJSValue(outcome != TobbinReassignOutcome::refused),
                                             QJSValue(dispatch->reassignMessage(outcome, chosen))};
                     },
                     {QJSValue(false)}),
          "reassign");
}

void QuillmereAppState::deleteTobbinWorker(const QString &workerId, const QJSValue &done) {
    const auto worker = m_workers->tobbinWorkerById(workerId);
    if (!worker || !m_tobbinDispatch) return answer(done, {QJSValue(QString())});
    auto work = m_tobbinDispatch->deleteTobbinWorker(*worker);
    start(answerWith(QPointer(this), done, std::move(work),
                     [](const std::optional<QString> &refusal) { return one(QJSValue(refusal.value_or(QString()))); },
                     {QJSValue(QString())}),
          "delete worker");
}

void QuillmereAppState::releaseTobbinWorkerTasks(const QString &workerId, const QJSValue &done) {
    const auto worker = m_workers->tobbinWorkerById(workerId);
    if (!worker || !m_tobbinDispatch) return answer(done, {QJSValue(0)});
    auto work = m_tobbinDispatch->releaseTobbinWorkerTasks(*worker);
    start(answerWith(QPointer(this), done, std::move(work), [](int count) { return one(QJSValue(count)); },
                     {QJSValue(0)}),
          "release worker tasks");
}

void QuillmereAppState::checkTobbinStatus(const QString &workerId, const QJSValue &done) {
    if (!m_tobbinDispatch) return answer(done, {QJSValue(false), QJSValue(QString())});
    auto work = m_tobbinDispatch->checkTobbinStatus(workerId.isEmpty() ? std::nullopt : std::optional(workerId));
    start(answerWith(QPointer(this), done, std::move(work),
                     [](bool ran) {
                         return QJSValueList{QJSValue(ran), QJSValue(QString())};
                     },
                     {QJSValue(false)}),
          "status check");
}
