// The root's side of the todos: saving and queueing on every change, the cold archive, the synced
// documents, the timers and the passes the user or a sign-in asks for.
#include "app/quillmere_app_state.h"

#include "app/startup_probe.h"

#include "application/state/account_controller.h"
#include "application/state/app_review_controller.h"
#include "application/state/cold_archive_controller.h"
#include "application/state/first_frame.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "application/state/todo_user_template_controller.h"
#include "core/app_error.h"
#include "core/manual_refresh_cooldown.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/local/todo_local_store.h"
#include "data/sync/sync_engine.h"
#include "domain/sync/change_stamp.h"
#include "domain/sync/sync_record.h"
#include "domain/todo/todo_categories_document.h"
#include "domain/todo/todo_sync_payload.h"
#include "domain/todo/todo_user_template.h"
#include "domain/tobbin/tobbin_worker.h"
#include "features/todos/home/home_page_view_model.h"
#include "features/todos/home/home_stored_figures.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_app_error.h"
#include "platform/notifications/todo_reminder_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QCoro/QCoroTimer>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

const QString kTodosDefaultRecordId = QStringLiteral("default");

void releaseLater(const std::shared_ptr<AsyncSerialLock> &lock, const std::shared_ptr<AsyncSerialLock::Guard> &turn) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [lock, turn] { turn->release(); }, Qt::QueuedConnection);
}

}  // namespace

// ---- notifications -------------------------------------------------------------------------------------------

void QuillmereAppState::onTodosChanged() {
    if (m_disposed) return;
    // The list just read from the store is what the store holds: saving it again would only cost;
    // the restore syncs the reminders itself once it is done.
    if (m_restoringTodos) {
        m_reminderChanges.clear();
        m_reminderResync = false;
        return;
    }
    start(persistTodosAndColdArchive(), "save");
    followTodosWithReminders();
}

void QuillmereAppState::followTodosWithReminders() {
    const bool all = m_reminderResync;
    QSet<QString> ids = std::exchange(m_reminderChanges, {});
    m_reminderResync = false;
    // `changed` alone (a refused edit) changes no todo.
    if (!all && ids.isEmpty()) return;
    // A pass over every todo costs about 23 ms at 50,000: only a reset pays it.
    if (all) {
        start(m_reminders->sync(m_todos->todos()), "reminders");
        return;
    }
    TodoReminderService::Changes changed;
    for (const QString &id : std::as_const(ids)) changed.insert(id, m_todos->todoById(id));
    start(m_reminders->syncChanged(m_todos->todos(), std::move(changed)), "reminders");
}

void QuillmereAppState::followControllers() {
    SettingsController *settings = m_settings.get();
    AccountController *account = m_account.get();
    connect(m_lists.get(), &ListsController::categoriesChanged, this, [this] {
        if (!m_disposed) migrateTodoCategoryReferences();
    });
    // The signed-in user: the workspace first, so that a pass started here waits for its switch.
    connect(account, &AccountController::syncUserIdChanged, this, &QuillmereAppState::onSignedInUserChanged);
    connect(account, &AccountController::authResolvedChanged, this, &QuillmereAppState::reconcileAccountWorkspace);
    connect(account, &AccountController::isInitialSyncingChanged, this, &QuillmereAppState::shellChanged);
    connect(settings, &SettingsController::syncIntervalMinutesChanged, this, &QuillmereAppState::restartPeriodicSync);
    connect(m_workers.get(), &TobbinWorkersController::tobbinWorkersChanged, this,
            &QuillmereAppState::restartMailboxPolling);
    connect(settings, &SettingsController::autoColdArchiveEnabledChanged, this, [this] {
        if (!m_disposed) start(runColdArchiveSweep(), "archive sweep");
    });
    connect(settings, &SettingsController::notificationsEnabledChanged, this,
            &QuillmereAppState::followNotificationSetting);
    connect(settings, &SettingsController::languageChanged, this, &QuillmereAppState::followReminderLanguage);
    connect(settings, &SettingsController::tobbinNameChanged, this, [this] {
        if (!m_disposed && m_reminderLanguage) start(syncReminderLocalization(), "reminder texts");
    });
    for (const auto shellInput :
         {&SettingsController::colorSchemeIdChanged, &SettingsController::customPaletteChanged,
          &SettingsController::fontFamilyIdChanged, &SettingsController::customFontFamilyChanged,
          &SettingsController::fontScaleChanged, &SettingsController::languageChanged})
        connect(settings, shellInput, this, &QuillmereAppState::applyShell);
    // Loaded: what follows the settings starts from the stored values.
    connect(settings, &SettingsController::readyChanged, this, [this] {
        if (m_disposed) return;
        StartupProbe::step("settings notified");
        followNotificationSetting();
        followReminderLanguage();
        applyShell();
    });
}

void QuillmereAppState::onSignedInUserChanged() {
    if (m_disposed) return;
    reconcileAccountWorkspace();
    restartPeriodicSync();
    restartInterruptWatch();
    if (canUseSync() != m_firstSyncDone) followSignedInPeriod();
    // The cold archive's owner is the signed-in user where no workspace is bound.
    start(runColdArchiveSweep(), "archive sweep");
}

void QuillmereAppState::followReminderLanguage() {
    if (m_disposed || m_reminderLanguage == m_settings->language()) return;
    m_reminderLanguage = m_settings->language();
    start(syncReminderLocalization(), "reminder texts");
}

void QuillmereAppState::reconcileAccountWorkspace() {
    if (m_workspaces && !m_disposed) m_workspaces->reconcile();
}

// The reminder service follows "settings.notifications" once the settings are loaded.
void QuillmereAppState::followNotificationSetting() {
    if (m_disposed || !m_settings->isReady()) return;
    const bool enabled = m_settings->notificationsEnabled();
    if (m_remindersEnabledApplied == enabled) return;
    m_remindersEnabledApplied = enabled;
    start(m_reminders->setRemindersEnabled(enabled), "reminder setting");
}

QCoro::Task<> QuillmereAppState::syncReminderLocalization() {
    const AppLocalizations &texts = currentL10n();
    const QHash<QString, QString> name{{QStringLiteral("name"), tobbinNameOf(texts, *m_settings)}};
    TodoReminderService::setTexts(TodoReminderTexts{
        texts.text(QStringLiteral("reminderChannelName")),
        texts.text(QStringLiteral("reminderChannelDescription")),
        texts.text(QStringLiteral("reminderNotificationTitle")),
        texts.text(QStringLiteral("reminderTicker")),
        texts.text(QStringLiteral("reminderLinuxDefaultAction")),
        texts.text(QStringLiteral("tobbinResultChannelName"), name),
        texts.text(QStringLiteral("tobbinResultChannelDescription"), name),
    });
    const ChunkedTodos todos = m_todos->todos();
    co_await m_reminders->sync(todos);
}

void QuillmereAppState::onTobbinTaskCompleted() {
    QPointer self(this);
    start(
        [](QPointer<QuillmereAppState> self, std::shared_ptr<TimerFactory> timers) -> QCoro::Task<> {
            co_await timers->delay(kReviewAfterTaskDelay);
            if (!self || self->m_disposed) co_return;
            co_await self->m_review->onTobbinTaskCompleted();
        }(self, m_services.timers),
        "review after task");
}

// ---- saving --------------------------------------------------------------------------------------------------

QCoro::Task<> QuillmereAppState::persistTodosAndColdArchive() {
    QPointer self(this);
    const QList<Todo> queue = m_todos->takeColdArchiveQueue();
    if (!queue.isEmpty()) {
        co_await ensureColdArchiveOwner();
        if (!self) co_return;
        co_await m_coldArchive->upsertAll(queue);
        if (!self) co_return;
    }
    co_await persistTodos();
}

// Saves start in call order and each writes the list as it is when the save starts, so the last
// save always wins, even when an earlier caller waited on the cold archive first.
QCoro::Task<> QuillmereAppState::persistTodos() {
    QPointer self(this);
    const auto chain = m_saveChain;
    auto turn = std::make_shared<AsyncSerialLock::Guard>(co_await chain->acquire());
    if (!self) co_return;
    // Until the stored list is in, the controller's list is not the user's: saving it would
    // overwrite every stored todo (the backends can come up before the load has finished).
    if (!m_todosRestored) {
        releaseLater(chain, turn);
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await persistTodosNow();
    } catch (...) {
        failure = std::current_exception();
    }
    // The next save starts on a later turn of the event loop, after this one's caller has gone on:
    // handed over at once, a save whose work is already done could finish before its predecessor.
    releaseLater(chain, turn);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> QuillmereAppState::persistTodosNow() {
    QPointer self(this);
    const ChunkedTodos todos = m_todos->todos();
    TodoLocalStore::Describe describe = describeTodosForNextStart();
    auto save = m_todoStore->save(todos, std::move(describe));
    co_await save;
    if (!self || m_applyingRemote) co_return;
    const auto engine = m_syncEngine;
    if (!engine || !canUseSync()) co_return;  // the ids stay marked for a later save
    const QStringList deletes = m_todos->takePendingRemoteDeleteIds();
    const TodoController::OutboxTake taken = m_todos->takeDirtyIdsForOutbox();
    const QStringList &dirty = taken.ids();
    if (deletes.isEmpty() && dirty.isEmpty()) co_return;
    for (const QString &id : deletes) co_await engine->queueDelete(id);
    if (!self) co_return;
    const QSet<QString> deleted(deletes.cbegin(), deletes.cend());
    for (const QString &id : dirty) {
        if (deleted.contains(id)) continue;
        const auto todo = m_todos->todoById(id);
        if (!todo) continue;
        if (todo->deletedAt) {
            co_await engine->queueDelete(id);
        } else {
            const QString type = QStringLiteral("todo");
            const OrderedJsonObject payload = todoSyncPayload(*todo);
            co_await engine->queueUpsert(type, payload, id);
        }
        if (!self) co_return;
    }
    scheduleDebouncedSync();
}

void QuillmereAppState::settleBeforeQuit(std::chrono::milliseconds limit) {
    if (m_disposed) return;
    m_todos->applyHeldCompletions();
    // Shared with the save, which may outlive this wait when the limit passes first.
    struct Wait {
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    const auto wait = std::make_shared<Wait>();
    // Saves take their turns in call order: this one ends after every save started before it.
    start(
        [](QuillmereAppState *self, std::shared_ptr<Wait> wait) -> QCoro::Task<> {
            const auto ended = qScopeGuard([&] {
                wait->done = true;
                if (wait->loop) wait->loop->quit();
            });
            co_await self->persistTodos();
        }(this, wait),
        "save before quit");
    if (wait->done) return;
    QEventLoop loop;
    wait->loop = &loop;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
}

TodoLocalStore::Describe QuillmereAppState::describeTodosForNextStart() const {
    return [inputs = HomeStoredFigures::nextStartInputs(m_lists.get(), m_settings.get()),
            now = m_todos->now()](const ChunkedTodos &todos) { return HomeStoredFigures::describe(todos, inputs, now); };
}

bool QuillmereAppState::todoFiguresShowable() const {
    return m_todosRestored ||
           HomeStoredFigures::keptFiguresFor(HomeCountInputs::of(m_lists.get(), m_settings.get()), m_todos->now());
}

QCoro::Task<> QuillmereAppState::restoreTodos() {
    QPointer self(this);
    m_lists->ensureCategoryIds();
    // Until the stored todos are in, the figures stored beside them stand for them: the window's
    // first frame need not wait for the whole list to be decoded.
    if (const std::optional<QByteArray> description = m_todoStore->storedDescription())
        if (std::optional<HomeStoredFigures> stored = HomeStoredFigures::read(*description)) {
            m_todos->presetProgressByList(stored->progressByList());
            HomeStoredFigures::keep(std::move(stored));
        }
    // Account workspaces capture the loaded list only after this, whatever the load's outcome.
    auto restored = qScopeGuard([self] {
        HomeStoredFigures::keep(std::nullopt);
        if (!self) return;
        // Counted afresh, without the stored figures.
        if (!self->m_disposed) self->m_todos->restore(self->m_todos->todos());
        self->markTodosRestored();
    });
    // The home page's first figures are counted where the todos are decoded, while the UI thread
    // makes the window; the page takes the count once the list reaches it.
    // So are the lists' progress figures, which the todos' arrival after the first frame would
    // otherwise count on the UI thread.
    auto progress = std::make_shared<std::optional<QHash<QString, TodoProgress>>>();
    // Named, not temporaries of the awaiting expression: g++ 12 mishandles those.
    std::function<void(const ChunkedTodos &)> decoded =
        [count = HomeFiguresAhead::counter(HomeCountInputs::of(m_lists.get(), m_settings.get()), m_todos->now()),
         progress](const ChunkedTodos &todos) {
            count(todos);
            *progress = TodoController::progressByListOf(todos);
        };
    TodoLocalStore::Describe describe = describeTodosForNextStart();
    auto load = m_todoStore->load(std::move(decoded), std::move(describe));
    ChunkedTodos loaded = co_await load;
    if (!self || m_disposed) co_return;
    StartupProbe::step("todos decoded");
    // Todos added while the stored ones were on their way (the window shows before) join them.
    const QStringList madeMeanwhile = m_todos->takeDirtyIds();
    const bool joined = !m_todos->todos().isEmpty();
    if (joined) {
        QSet<QString> ids;
        for (const Todo &t : loaded) ids.insert(t.id);
        for (const Todo &t : m_todos->todos())
            if (!ids.contains(t.id)) loaded.append(t);
        progress->reset();
    }
    HomeStoredFigures::keep(std::nullopt);
    m_restoringTodos = true;
    m_todos->restore(loaded, std::move(*progress));
    m_restoringTodos = false;
    m_todos->markDirty(madeMeanwhile);
    StartupProbe::step("todos handed to the screens");
    restored.dismiss();
    markTodosRestored();
    if (joined) start(persistTodosAndColdArchive(), "save");
    // Every step below goes over the whole list: each in a turn of its own, so that with 10,000
    // todos none holds the screen for longer than a frame.
    co_await nextTurn();
    if (!self || m_disposed) co_return;
    migrateTodoCategoryReferences();
    co_await ensureColdArchiveOwner();
    if (!self || m_disposed) co_return;
    co_await nextTurn();
    if (!self || m_disposed) co_return;
    start(runColdArchiveSweep(), "archive sweep");
    co_await nextTurn();
    if (!self || m_disposed) co_return;
    co_await m_reminders->sync(m_todos->todos());
#if defined(__GLIBC__)
    if (!self || m_disposed) co_return;
    // Decoding a large list leaves its parse tree's pages in the decoding thread's arena, which
    // glibc does not give back by itself. Trimming walks the whole heap page by page (100 ms and
    // more for 10,000 todos), so it runs off the UI thread, and once the todos' arrival is done with:
    // it holds each arena's lock in turn, and the UI thread's allocations wait for it meanwhile.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

QCoro::Task<> QuillmereAppState::nextTurn() {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await pause;
}

void QuillmereAppState::markTodosRestored() {
    if (m_todosRestored) return;
    m_todosRestored = true;
    emit todosRestoredChanged();
}

void QuillmereAppState::migrateTodoCategoryReferences() {
    m_lists->ensureCategoryIds();
    m_todos->migrateCategoryReferences(m_lists->categories());
}

// ---- cold archive --------------------------------------------------------------------------------------------

QString QuillmereAppState::coldArchiveOwnerId() const {
    if (m_workspaceOwnerId) return *m_workspaceOwnerId;
    if (const auto &user = m_account->syncUserId()) return *user;
    return kGuestOwnerId;
}

QCoro::Task<> QuillmereAppState::ensureColdArchiveOwner() {
    const QString owner = coldArchiveOwnerId();
    co_await m_coldArchive->switchOwner(owner);
}

QCoro::Task<> QuillmereAppState::runColdArchiveSweep() {
    QPointer self(this);
    // Counting a large archive competes with the start's own reading for the cores; nothing on the
    // first frame shows it.
    co_await first_frame::wait();
    if (!self || m_disposed) co_return;
    try {
        co_await ensureColdArchiveOwner();
        if (!self || m_disposed) co_return;
        m_todos->coldArchiveDue(m_settings->autoColdArchiveEnabled(), m_coldArchive->archivedCount());
    } catch (const StateError &) {
    }
}

// ---- synced documents ----------------------------------------------------------------------------------------

namespace {

// The live "default" record of a type, the last one when the store holds several.
std::optional<SyncRecord> liveDocument(const QList<SyncRecord> &records, const QString &entityType) {
    std::optional<SyncRecord> found;
    for (const SyncRecord &r : records) {
        if (r.entityType == entityType && r.recordId == kTodosDefaultRecordId && !r.isDeleted()) found = r;
    }
    return found;
}

// The payload of a document as changed at a given time.
template <typename Document>
std::function<OrderedJsonObject(const Instant &)> changedAt(Document document) {
    return [document = std::move(document)](const Instant &at) mutable {
        document.updatedAt = at;
        return OrderedJsonObject::of(document);
    };
}

}  // namespace

// The change is stamped after the version the sync store holds, whatever the clock says: with an
// earlier time every device, this one too after its next pull, would keep that version instead.
QCoro::Task<> QuillmereAppState::queueDocument(QString entityType,
                                               std::function<OrderedJsonObject(const Instant &)> payloadAt) {
    QPointer self(this);
    const auto engine = m_syncEngine;
    if (!engine || !canUseSync()) co_return;
    const Instant now = m_services.clock->nowUtc();
    const auto stored = liveDocument(co_await engine->store().readRecords(), entityType);
    const OrderedJsonObject payload =
        payloadAt(changeStamp(now, stored ? std::optional(stored->updatedAt) : std::nullopt));
    co_await engine->queueUpsert(entityType, payload, kTodosDefaultRecordId);
    if (self) scheduleDebouncedSync();
}

QCoro::Task<> QuillmereAppState::queueCategoriesSync() {
    TodoCategoriesDocument document;
    document.categories = m_lists->categories();
    document.pinnedListId = m_lists->pinnedListId();
    co_await queueDocument(QStringLiteral("todo_categories"), changedAt(std::move(document)));
}

QCoro::Task<> QuillmereAppState::queueTodoUserTemplatesSync() {
    TodoUserTemplatesDocument document;
    document.templates = m_templates->templates();
    co_await queueDocument(QStringLiteral("todo_user_templates"), changedAt(std::move(document)));
}

QCoro::Task<> QuillmereAppState::queueTobbinWorkersSync() {
    TobbinWorkersDocument document;
    document.workers = m_workers->tobbinWorkers();
    co_await queueDocument(QStringLiteral("tobbin_workers"), changedAt(std::move(document)));
}

QCoro::Task<> QuillmereAppState::seedCategoriesIfRemoteEmpty() {
    const auto store = m_syncStore;
    if (!store || !canUseSync()) co_return;
    const QList<SyncRecord> records = co_await store->readRecords();
    const auto record = liveDocument(records, QStringLiteral("todo_categories"));
    bool holdsLists = false;
    if (record) {
        try {
            holdsLists =
                !TodoCategoriesDocument::shouldSeedFromLocal(TodoCategoriesDocument::fromJson(record->payload.toQt()));
        } catch (const FormatError &) {
            // An unreadable document is as good as none: the local lists replace it.
        }
    }
    if (!holdsLists) co_await queueCategoriesSync();
}

QCoro::Task<> QuillmereAppState::seedTobbinWorkersIfRemoteEmpty() {
    const auto store = m_syncStore;
    if (!store || !canUseSync()) co_return;
    const QList<SyncRecord> records = co_await store->readRecords();
    const auto record = liveDocument(records, QStringLiteral("tobbin_workers"));
    if (record && !record->payload.value(QStringLiteral("workers")).toArray().isEmpty()) co_return;
    if (!m_workers->tobbinWorkers().isEmpty()) co_await queueTobbinWorkersSync();
}

QCoro::Task<> QuillmereAppState::seedTodoUserTemplatesIfRemoteEmpty() {
    const auto store = m_syncStore;
    if (!store || !canUseSync()) co_return;
    const QList<SyncRecord> records = co_await store->readRecords();
    if (liveDocument(records, QStringLiteral("todo_user_templates"))) co_return;
    if (m_templates->count() > 0) co_await queueTodoUserTemplatesSync();
}

// After the store lost an unreadable outbox or records list, every local todo and document goes
// up again, or changes that lived only in the lost value would never reach the server.
QCoro::Task<> QuillmereAppState::takeRequeueRequest() {
    QPointer self(this);
    const auto engine = m_syncEngine;
    if (!engine || !canUseSync()) co_return;
    const bool requested = co_await engine->takeRequeueRequest();
    if (!requested || !self) co_return;
    QStringList ids;
    for (const Todo &todo : m_todos->todos()) ids.append(todo.id);
    m_todos->markDirty(ids);
    co_await queueCategoriesSync();
    if (!self) co_return;
    co_await queueTobbinWorkersSync();
    if (!self) co_return;
    co_await queueTodoUserTemplatesSync();
    if (!self) co_return;
    co_await persistTodos();
}

// ---- timers --------------------------------------------------------------------------------------------------

void QuillmereAppState::scheduleDebouncedSync() {
    if (m_disposed) return;
    m_debouncedSyncTimer =
        m_services.timers->oneShot(kDebouncedSyncDelay, [this] { start(synchronizeNow(), "debounced sync"); });
}

// Only a new user or interval restarts the periodic timer: a backend set-up that changes neither
// leaves it running at its own pace.
void QuillmereAppState::restartPeriodicSync() {
    if (m_disposed) return;
    const int minutes = m_settings->syncIntervalMinutes();
    std::optional<std::pair<QString, int>> wanted;
    if (canUseSync() && minutes > 0) wanted = std::pair(*m_account->syncUserId(), minutes);
    if (wanted == m_periodicSyncFor && (m_periodicSyncTimer || !wanted)) return;
    m_periodicSyncTimer.reset();
    m_periodicSyncFor = wanted;
    if (!wanted) return;
    m_periodicSyncTimer = m_services.timers->periodic(std::chrono::minutes(minutes),
                                                      [this] { start(synchronizeNow(), "periodic sync"); });
}

// A poll or watch already running goes on at its own pace: restarting it on every change of the
// workers would put its next tick off each time.
void QuillmereAppState::restartMailboxPolling() {
    if (m_disposed) return;
    if (m_workers->localRunnableTobbinWorkers().isEmpty()) {
        m_mailboxPollTimer.reset();
        return;
    }
    if (m_mailboxPollTimer && m_mailboxPollTimer->isActive()) return;
    m_mailboxPollTimer = m_services.timers->periodic(kMailboxPollInterval, [this] {
        if (m_dispatch) m_dispatch->pollMailboxes();
    });
}

void QuillmereAppState::restartInterruptWatch() {
    if (m_disposed) return;
    if (!canUseSync()) {
        m_interruptWatchTimer.reset();
        return;
    }
    if (m_interruptWatchTimer && m_interruptWatchTimer->isActive()) return;
    m_interruptWatchTimer = m_services.timers->periodic(kInterruptWatchInterval, [this] {
        if (m_dispatch) m_dispatch->watchInterrupts();
    });
}

bool QuillmereAppState::isDebouncedSyncPending() const {
    return m_debouncedSyncTimer && m_debouncedSyncTimer->isActive();
}
bool QuillmereAppState::isPeriodicSyncRunning() const { return m_periodicSyncTimer && m_periodicSyncTimer->isActive(); }
bool QuillmereAppState::isMailboxPollRunning() const { return m_mailboxPollTimer && m_mailboxPollTimer->isActive(); }
bool QuillmereAppState::isInterruptWatchRunning() const {
    return m_interruptWatchTimer && m_interruptWatchTimer->isActive();
}

// ---- passes the user or a sign-in asks for -------------------------------------------------------------------

bool QuillmereAppState::tryAcquireManualRefresh() {
    const Instant now = m_services.clock->now();
    if (!ManualRefreshCooldown::allows(m_lastManualRefreshAt, now)) return false;
    m_lastManualRefreshAt = now;
    return true;
}

QCoro::Task<bool> QuillmereAppState::waitForRunningPass() {
    QPointer self(this);
    for (int i = 0; i < kWaitForPassSteps && m_syncing; ++i) {
        co_await m_services.timers->delay(kWaitForPassStep);
        if (!self) co_return false;
    }
    co_return !m_syncing;
}

QCoro::Task<bool> QuillmereAppState::syncNowFromSettings() {
    QPointer self(this);
    if (!canUseSync()) throw AppError(AppErrorCode::notLoggedIn);
    if (m_account->isFullSyncing()) co_return false;
    if (!tryAcquireManualRefresh()) co_return false;
    m_account->setFullSyncing(true);
    std::exception_ptr failure;
    try {
        const bool free = co_await waitForRunningPass();
        if (!free) throw AppError(AppErrorCode::syncAlreadyRunning);
        const SyncPassOptions options{.rethrowErrors = true};
        if (self) co_await synchronizeNow(options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) m_account->setFullSyncing(false);
    if (failure) std::rethrow_exception(failure);
    co_return true;
}

QCoro::QmlTask QuillmereAppState::syncNowFromScreen() {
    return [](QPointer<QuillmereAppState> self) -> QCoro::Task<QVariant> {
        bool granted = false;
        QString failure;
        try {
            auto pass = self->syncNowFromSettings();
            granted = co_await pass;
        } catch (const std::exception &error) {
            if (self) failure = localizedAppError(self->currentL10n(), error, QString::fromUtf8(error.what()));
        }
        // Gone: the answer's then() is never called.
        if (!self) throw StateError(QStringLiteral("the root is gone"));
        co_return QVariantMap{{QStringLiteral("granted"), granted}, {QStringLiteral("failure"), failure}};
    }(this);
}

QCoro::Task<> QuillmereAppState::synchronizeAfterLogin(QString userId, bool pushOutbox) {
    QPointer self(this);
    bool blocking = true;
    for (const Todo &todo : m_todos->todos()) {
        if (!todo.deletedAt) {
            blocking = false;
            break;
        }
    }
    if (blocking) m_account->setInitialSyncing(true);
    std::exception_ptr failure;
    try {
        co_await waitForRunningPass();
        if (!self) co_return;
        const SyncPassOptions options{
            .ignoreHold = true, .markUser = userId, .pushOutbox = pushOutbox, .resetCursor = true};
        co_await synchronizeNow(options);
        if (!self) co_return;
        if (!m_account->lastSyncError() && pushOutbox) {
            co_await seedCategoriesIfRemoteEmpty();
            if (!self) co_return;
            co_await seedTobbinWorkersIfRemoteEmpty();
            if (!self) co_return;
            co_await seedTodoUserTemplatesIfRemoteEmpty();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && blocking) m_account->setInitialSyncing(false);
    if (failure) std::rethrow_exception(failure);
}
