/*
 * Keeps the list of workers in memory, mirrors it whole into the preference store and joins it
 * with live status that is not stored. Edits build a new list, assign it and hand over to
 * persistTobbinWorkers, which writes, signals and, for local edits, asks for a sync. Status has
 * two sources: mailbox results kept by worker id, and presence records handed in from outside,
 * which answer only for a worker without a mailbox result. The coroutines hold a QPointer to the
 * controller and test it after an await before they touch its state.
 */
#include "application/state/tobbin_workers_controller.h"

#include "application/state/ready_signal.h"
#include "application/state/tobbin_worker_mailbox_reader.h"
#include "core/json/json_reader.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "domain/sync/change_stamp.h"
#include "core/app_error.h"
#include "core/log_categories.h"

namespace {

// Both limits count UTF-16 units of the trimmed text: a name of 40 passes and one of 41 fails, and
// a character outside the basic plane counts as two.
constexpr qsizetype kWorkerNameMaxLength = 40;
constexpr qsizetype kWorkerPromptMaxLength = 4000;

const QString kLegacyWorkerId = QStringLiteral("worker_legacy_default");
const QString kLegacyWorkerName = QStringLiteral("默认 Worker");
const QString kNoWorkspaceMessage = QStringLiteral("请先在设置中选择工作区。");

// Folds none, empty and blank into none, so callers have one case to test; "  a " comes back as
// "a".
std::optional<QString> trimmedOrNone(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

}  // namespace

// The first key holds the whole list. The other two describe a single worker: they are read only
// when the list yields no worker, and brought up to date at each save.
const QString TobbinWorkersController::Keys::tobbinWorkers = QStringLiteral("settings.tobbinWorkers");
const QString TobbinWorkersController::Keys::tobbinWorkspacePath = QStringLiteral("settings.tobbinWorkspacePath");
const QString TobbinWorkersController::Keys::tobbinAgentProvider = QStringLiteral("settings.tobbinAgentProvider");

// The clock is set before loading, because loading stamps with it. Loading can also write to the
// store, when it builds a worker from the older keys, and it emits no signal.
TobbinWorkersController::TobbinWorkersController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock,
                                                 QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_clock(clock ? std::move(clock) : Clock::system()) {
    if (!m_store) return;
    try {
        m_workers = loadTobbinWorkers(*m_store);
    } catch (...) {
        // Workers that could not be read start empty.
    }
}

TobbinWorkersController::~TobbinWorkersController() = default;

// The same failure twice in a row gives no second lastErrorKeyChanged; upsertTobbinWorker
// therefore emits changed() itself on each failure.
void TobbinWorkersController::setLastErrorKey(std::optional<QString> key) {
    if (m_lastErrorKey == key) return;
    m_lastErrorKey = std::move(key);
    emit lastErrorKeyChanged();
}

// ---- loading ------------------------------------------------------------------------------------------

QList<TobbinWorker> TobbinWorkersController::loadTobbinWorkers(PreferenceStore &store) {
    // A stored list with at least one readable worker is the answer. An array that yields none
    // falls through to the older keys, while a value that is no array ends with no workers.
    QList<TobbinWorker> workers;
    if (store.containsKey(Keys::tobbinWorkers)) {
        const auto text = store.getString(Keys::tobbinWorkers);
        // A key that is present but gives no string counts as damage; blank text counts as no list
        // and falls through.
        if (!text || !text->trimmed().isEmpty()) {
            bool damaged = !text;
            // Damaged means something was lost and a copy is set aside; unreadable means nothing
            // could be taken. For [good worker, 7] only damaged is set, and the good worker stays.
            bool unreadable = !text;
            if (text) {
                try {
                    const auto doc = JsonDocument::parse(text->toUtf8());
                    if (!doc->root().isArray()) {
                        damaged = unreadable = true;
                    } else {
                        for (const JsonValue v : doc->root().toArray()) {
                            if (!v.isObject()) {
                                damaged = true;
                                continue;
                            }
                            // Each entry is parsed under its own guard, so one malformed worker
                            // costs only itself.
                            try {
                                workers.append(TobbinWorker::fromJson(v.toObject(), *m_clock));
                            } catch (const FormatError &) {
                                damaged = true;
                            }
                        }
                    }
                } catch (const FormatError &) {
                    damaged = unreadable = true;
                }
            }
            // The next save of the workers would overwrite what could not be read: keep it aside.
            if (damaged) keepUnreadableValueAside(store, Keys::tobbinWorkers, m_clock->nowUtc());
            // A value that is no list of workers at all leaves the workers empty; the older keys
            // do not stand in for it.
            if (unreadable) return {};
        }
    }
    if (!workers.isEmpty()) return workers;

    const QString path = store.getString(Keys::tobbinWorkspacePath).value_or(QString()).trimmed();
    if (path.isEmpty()) return {};
    TobbinWorker worker;
    worker.id = kLegacyWorkerId;
    worker.name = kLegacyWorkerName;
    // A provider name that is missing or unknown falls back to cursorAgent instead of failing the
    // load.
    worker.agentProvider = tobbinAgentProviderFromName(store.getString(Keys::tobbinAgentProvider).value_or(QString()))
                               .value_or(TobbinAgentProvider::cursorAgent);
    worker.systemPrompt = QString();
    worker.workspacePath = path;
    worker.workspaceLabel = TobbinWorker::labelFromPath(path);
    // The device id provider is set after construction, so it cannot be asked here. A later edit
    // of the worker fills the gap.
    worker.homeDeviceId = std::nullopt;
    worker.enabled = true;
    worker.updatedAt = m_clock->nowUtc();
    // Saved at once, so the next start reads this worker from the list with the same updatedAt
    // instead of stamping it anew.
    store.setString(Keys::tobbinWorkers, QString::fromUtf8(encodeTobbinWorkerList({worker})));
    return {worker};
}

// ---- writing --------------------------------------------------------------------------------------------

void TobbinWorkersController::persistTobbinWorkers(bool queueSync) {
    // Writes m_workers as it stands, so callers assign the new list first. Without a store only
    // the signals go out.
    if (m_store) {
        PreferenceStore &s = *m_store;
        s.setString(Keys::tobbinWorkers, QString::fromUtf8(encodeTobbinWorkerList(m_workers)));
        // The older single-worker keys, for versions that still read them.
        const TobbinWorker *withPath = nullptr;
        const TobbinWorker *firstEnabled = nullptr;
        // Say A is disabled with a path, B enabled without one and C enabled with one: C supplies
        // both path and provider. Without C the path is removed and B supplies the provider.
        for (const auto &w : m_workers) {
            if (!w.enabled) continue;
            if (!firstEnabled) firstEnabled = &w;
            if (!withPath && w.hasLocalWorkspace()) withPath = &w;
        }
        if (withPath) {
            s.setString(Keys::tobbinWorkspacePath, *withPath->workspacePath);
        } else {
            // Removing the key matters when the list becomes empty: a path left behind would make
            // the next load build a worker from it.
            s.remove(Keys::tobbinWorkspacePath);
        }
        const TobbinWorker *providerSource = withPath ? withPath : firstEnabled;
        s.setString(Keys::tobbinAgentProvider, providerSource
                                                   ? tobbinAgentProviderName(providerSource->agentProvider)
                                                   : tobbinAgentProviderName(TobbinAgentProvider::cursorAgent));
    }
    // Signalled after the write, so a listener that reads the store finds the new list. Callers
    // emit changed() after this returns.
    emit tobbinWorkersChanged();
    if (queueSync) emit tobbinWorkersEdited();
}

// ---- editing --------------------------------------------------------------------------------------------

bool TobbinWorkersController::upsertTobbinWorker(const TobbinWorkerEdit &edit) {
    // The checks all come before the first change to the list, so a refused edit leaves workers
    // and store as they were.
    const QString name = edit.name.trimmed();
    const QString prompt = edit.systemPrompt.trimmed();
    auto fail = [&](AppErrorCode code) {
        setLastErrorKey(appErrorCodeName(code));
        emit changed();
        return false;
    };
    if (name.isEmpty() || name.size() > kWorkerNameMaxLength) return fail(AppErrorCode::workerNameEmptyOrTooLong);
    if (prompt.size() > kWorkerPromptMaxLength) return fail(AppErrorCode::workerPromptTooLong);
    QString id;
    // A given id that matches no worker is not an error: a worker is added under that id.
    if (const auto given = trimmedOrNone(edit.id)) {
        id = *given;
    } else {
        // A new worker must not take the id of one made within the same clock tick: that would
        // turn the addition into an edit of the other worker.
        id = TobbinWorker::newId(*m_clock);
        // If the fresh id X is taken, X_2 is tried, then X_3. The clock is read again each time,
        // so X itself may move on.
        for (int n = 2; tobbinWorkerById(id); ++n)
            id = TobbinWorker::newId(*m_clock) + QLatin1Char('_') + QString::number(n);
    }
    // Names are compared trimmed and without case, so "Build" blocks " build ". The worker being
    // edited is skipped, or it could not keep its own name.
    for (const auto &w : m_workers) {
        if (w.id != id && w.name.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            return fail(AppErrorCode::workerNameDuplicate);
        }
    }

    qsizetype position = -1;
    for (qsizetype i = 0; i < m_workers.size(); ++i) {
        if (m_workers[i].id == id) {
            position = i;
            break;
        }
    }
    // Points into m_workers, so it must not be read once the new list is assigned below.
    const TobbinWorker *existing = position >= 0 ? &m_workers[position] : nullptr;
    std::optional<QString> path;
    // clearWorkspacePath wins over a path given with it. Otherwise a blank path keeps the stored
    // one, or stays none for a new worker.
    if (!edit.clearWorkspacePath) {
        path = trimmedOrNone(edit.workspacePath);
        if (!path && existing) path = existing->workspacePath;
    }

    TobbinWorker worker;
    worker.id = id;
    worker.name = name;
    worker.agentProvider = edit.agentProvider;
    worker.systemPrompt = prompt;
    worker.workspacePath = path;
    // The label is derived again from the path at each edit, so the two cannot drift apart.
    worker.workspaceLabel = path ? std::optional<QString>(TobbinWorker::labelFromPath(*path)) : std::nullopt;
    worker.homeDeviceId = existing ? existing->homeDeviceId : std::nullopt;
    worker.enabled = edit.enabled;
    worker.updatedAt =
        changeStamp(m_clock->nowUtc(), existing ? std::optional<Instant>(existing->updatedAt) : std::nullopt);

    QList<TobbinWorker> next = m_workers;
    if (position >= 0) {
        next[position] = worker;
    } else {
        next.append(worker);
    }
    m_workers = next;
    setLastErrorKey(std::nullopt);
    persistTobbinWorkers(true);
    emit changed();

    // Not awaited: the edit answers true without waiting for the device id, which may arrive later
    // as a second save with its own signals.
    if (!worker.homeDeviceId || worker.homeDeviceId->trimmed().isEmpty()) fillHomeDevice(id);
    return true;
}

QCoro::Task<> TobbinWorkersController::fillHomeDevice(QString workerId) {
    QPointer<TobbinWorkersController> self(this);
    // The copy in the coroutine frame keeps the callable alive across the await, even if another
    // provider is set meanwhile.
    const auto provider = m_deviceIdProvider;
    if (!provider) co_return;
    QString deviceId;
    try {
        deviceId = co_await provider();
    } catch (...) {
        co_return;
    }
    // self is tested first: when the controller is gone, no member may be read.
    if (!self || deviceId.trimmed().isEmpty()) co_return;
    // An edit or a delete made while the id was being read wins.
    for (qsizetype i = 0; i < m_workers.size(); ++i) {
        // Found again by id, since rows may have moved during the await. The reference is last
        // used for the stamp, before the list is replaced.
        const TobbinWorker &w = m_workers[i];
        if (w.id != workerId) continue;
        if (w.homeDeviceId && !w.homeDeviceId->trimmed().isEmpty()) co_return;
        QList<TobbinWorker> next = m_workers;
        next[i].homeDeviceId = deviceId;
        next[i].updatedAt = changeStamp(m_clock->nowUtc(), w.updatedAt);
        m_workers = next;
        persistTobbinWorkers(true);
        emit changed();
        co_return;
    }
}

bool TobbinWorkersController::deleteTobbinWorker(const QString &id) {
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty()) return false;
    QList<TobbinWorker> next = m_workers;
    // Works on a copy, so an unknown id returns false with nothing written and nothing signalled.
    if (next.removeIf([&](const TobbinWorker &w) { return w.id == trimmed; }) == 0) return false;
    m_workers = next;
    // Otherwise a worker added later under the same id would start with the old status.
    m_workerStatus.remove(trimmed);
    m_passedOverLogged.remove(trimmed);
    persistTobbinWorkers(true);
    emit tobbinWorkerStatusChanged();
    emit changed();
    return true;
}

std::optional<TobbinWorker> TobbinWorkersController::tobbinWorkerById(const QString &id) const {
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    for (const auto &w : m_workers) {
        if (w.id == trimmed) return w;
    }
    return std::nullopt;
}

bool TobbinWorkersController::tobbinWorkersEqual(const QList<TobbinWorker> &a, const QList<TobbinWorker> &b) {
    // Compared position by position: the same workers in another order count as different.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const TobbinWorker &x = a[i];
        const TobbinWorker &y = b[i];
        if (x.id != y.id || x.name != y.name || x.systemPrompt != y.systemPrompt ||
            x.agentProvider != y.agentProvider || x.workspacePath != y.workspacePath ||
            x.workspaceLabel != y.workspaceLabel || x.homeDeviceId != y.homeDeviceId || x.enabled != y.enabled) {
            return false;
        }
    }
    return true;
}

void TobbinWorkersController::replaceTobbinWorkers(const QList<TobbinWorker> &workers) {
    // A list that differs only in updatedAt is dropped here, and the older times stay.
    if (tobbinWorkersEqual(workers, m_workers)) return;
    m_workers = workers;
    // No sync is queued, or a list that came from sync would be sent straight back.
    persistTobbinWorkers(false);
    emit changed();
}

void TobbinWorkersController::replaceTobbinWorkersForAccountSwitch(const QList<TobbinWorker> &workers) {
    // Status and presence belong to the account that is left, so they are cleared even when both
    // accounts have equal workers. Only the write depends on the difference.
    const bool differs = !tobbinWorkersEqual(workers, m_workers);
    m_presenceRecords.clear();
    m_presenceFetchedAt.reset();
    m_workerStatus.clear();
    m_passedOverLogged.clear();
    if (differs) {
        m_workers = workers;
        persistTobbinWorkers(false);
    }
    emit tobbinWorkerStatusChanged();
    emit changed();
}

// ---- derived lists ----------------------------------------------------------------------------------------

QList<TobbinWorker> TobbinWorkersController::enabledTobbinWorkers() const {
    QList<TobbinWorker> out;
    for (const auto &w : m_workers) {
        if (w.enabled) out.append(w);
    }
    return out;
}

QList<TobbinWorker> TobbinWorkersController::availableTobbinWorkers() const {
    QList<TobbinWorker> out;
    for (const auto &w : m_workers) {
        // Enabled is tested first, so no status is worked out for a disabled worker.
        if (w.enabled && statusForWorker(w).isOnline(*m_clock)) out.append(w);
    }
    return out;
}

QList<TobbinWorker> TobbinWorkersController::localRunnableTobbinWorkers() const {
    QList<TobbinWorker> out;
    for (const auto &w : m_workers) {
        if (w.enabled && w.hasLocalWorkspace()) out.append(w);
    }
    return out;
}

QList<TobbinWorker> TobbinWorkersController::onlineLocalTobbinWorkers() const {
    QList<TobbinWorker> out;
    for (const auto &w : localRunnableTobbinWorkers()) {
        if (statusForWorker(w).isOnline(*m_clock)) out.append(w);
    }
    return out;
}

// ---- status ---------------------------------------------------------------------------------------------------

TobbinWorkerStatusDescription TobbinWorkersController::statusForWorker(const TobbinWorker &worker) const {
    // A mailbox result wins over the presence records, and that includes the entry recorded when a
    // probe failed.
    if (const auto it = m_workerStatus.constFind(worker.id); it != m_workerStatus.cend()) return *it;
    return TobbinWorkerPresenceRecord::describeForWorker(m_presenceRecords, m_workers.size() == 1, m_presenceFetchedAt,
                                                         worker.id, *m_clock);
}

void TobbinWorkersController::updateTobbinWorkerSnapshot(const QString &workerId,
                                                         const TobbinMailboxSnapshot &snapshot) {
    // Said once, not at every pass; a folder mended and planted again is said again.
    QStringList &logged = m_passedOverLogged[workerId];
    for (const QString &folder : snapshot.passedOverFolders) {
        if (logged.contains(folder)) continue;
        const auto worker = tobbinWorkerById(workerId);
        qCWarning(lcSupervisor).noquote()
            << QStringLiteral(
                   "Worker %1: %2 in %3 is not a real folder (a link?); its tasks and results are passed over")
                   .arg(workerId, folder, worker ? worker->workspacePath.value_or(QString()) : QString());
    }
    // Replaced, not extended: reports of [a], then [], then [a] log the folder twice, because the
    // empty pass forgets it.
    logged = snapshot.passedOverFolders;
    m_workerStatus.insert(workerId, describeMailboxSnapshot(snapshot, *m_clock));
    emit tobbinWorkerStatusChanged();
    emit changed();
}

void TobbinWorkersController::updateTobbinWorkerUnavailable(const QString &workerId) {
    // The logged folders are left alone, so a failed read between two passes does not make the log
    // repeat itself.
    m_workerStatus.insert(workerId, TobbinWorkerStatusDescription::unavailable());
    emit tobbinWorkerStatusChanged();
    emit changed();
}

void TobbinWorkersController::updateTobbinWorkerPresenceRecords(const QList<TobbinWorkerPresenceRecord> &records,
                                                                const std::optional<Instant> &fetchedAt) {
    m_presenceRecords = records;
    m_presenceFetchedAt = fetchedAt;
    emit tobbinWorkerStatusChanged();
    emit changed();
}

void TobbinWorkersController::setCheckingTobbinStatus(bool checking, const std::optional<QString> &workerId) {
    // The worker id has meaning only while a check runs, so it is dropped when checking ends,
    // whatever was passed.
    const std::optional<QString> id = checking ? workerId : std::nullopt;
    if (checking == m_checkingTobbinStatus && id == m_checkingTobbinWorkerId) return;
    m_checkingTobbinWorkerId = id;
    // Going from worker A to B within one check moves only the id: the flag's own signal stays
    // quiet and the status signal tells the screens.
    if (checking != m_checkingTobbinStatus) {
        m_checkingTobbinStatus = checking;
        emit checkingTobbinStatusChanged();
    }
    emit tobbinWorkerStatusChanged();
    emit changed();
}

QCoro::Task<> TobbinWorkersController::refreshLocalWorkerStatuses() {
    QPointer<TobbinWorkersController> self(this);
    const auto reader = m_mailboxReader;
    if (!reader) co_return;
    // A copy of the list: edits made while a probe is awaited do not disturb the loop.
    const QList<TobbinWorker> workers = localRunnableTobbinWorkers();
    const auto timeout = m_probeTimeout;
    for (const TobbinWorker &worker : workers) {
        // Both are shared with the probe, which can outlast this loop and the controller.
        auto done = std::make_shared<ReadySignal>();
        auto timedOut = std::make_shared<bool>(false);
        // Not awaited directly: a read that outlasts the bound goes on and records its snapshot
        // when it arrives.
        probeWorker(self, reader, worker, done, timedOut);
        // Workers are probed one after another, so three that hang take about 6 s at the default
        // bound of 2 s.
        const bool finished = co_await done->wait(timeout);
        if (!finished) *timedOut = true;
        if (!self) co_return;
    }
}

QCoro::Task<> TobbinWorkersController::probeWorker(QPointer<TobbinWorkersController> self,
                                                   std::shared_ptr<TobbinWorkerMailboxReader> reader,
                                                   TobbinWorker worker, std::shared_ptr<ReadySignal> done,
                                                   std::shared_ptr<bool> timedOut) {
    // Static, with its arguments held by value in the coroutine frame, so an outstanding read
    // needs nothing from a controller that has gone.
    try {
        const QString path = worker.workspacePath.value_or(QString()).trimmed();
        // The throw lands in the catch below, which turns a blank path into an unavailable status.
        if (path.isEmpty()) throw StateError(kNoWorkspaceMessage);
        const TobbinMailboxSnapshot snapshot = co_await reader->readMailboxSnapshot(path, worker.id);
        if (self) self->updateTobbinWorkerSnapshot(worker.id, snapshot);
    } catch (...) {
        // Once the refresh has moved on, a late failure changes nothing.
        if (self && !*timedOut) self->updateTobbinWorkerUnavailable(worker.id);
    }
    // Reached after success and failure alike; without it the refresh would sit out the whole
    // timeout for a read that has ended.
    done->set();
}
