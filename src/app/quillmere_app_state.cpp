/*
 * Builds the application's root object, connects its parts and takes them apart again. The
 * constructor makes the controllers, plants the callbacks between them and then starts several
 * coroutines that nobody waits for. The backend path waits for the settings, picks a sync gateway
 * by the account's configuration, builds the engine on it and then announces that the backends are
 * ready; a region change drops the engine and gateways and takes the same path again. Links and
 * opened reminders are parked as ids until the window takes them. Coroutines and long-lived
 * callbacks can outlast the root, so they hold a QPointer to it and look at m_disposed before
 * going on.
 */
#include "app/quillmere_app_state.h"

#include "app/app_links.h"
#include "app/root_screen_services.h"
#include "app/startup_probe.h"
#include "application/state/account_controller.h"
#include "application/state/app_review_controller.h"
#include "application/state/cold_archive_controller.h"
#include "application/state/data_file_status.h"
#include "application/state/focus_session_controller.h"
#include "application/state/mailbox_controller.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "application/state/tobbin_worker_service_mailbox_reader.h"
#include "application/state/todo_user_template_controller.h"
#include "application/supervisor/tobbin_actions.h"
#include "core/app_error.h"
#include "core/app_theme.h"
#include "core/log_categories.h"
#include "data/backup/app_data_backup_service.h"
#include "data/local/cold_archived_todo_store.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/local/todo_local_store.h"
#include "data/remote/system_mail_source.h"
#include "data/sync/cloudbase_client.h"
#include "data/sync/cloudbase_sync_gateway.h"
#include "data/sync/pocketbase_client.h"
#include "data/sync/pocketbase_sync_gateway.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_error_mapper.h"
#include "data/sync/wechat_sign_in_service.h"
#include "features/todos/home/home_stored_figures.h"
#include "features/todos/library/todo_library_page_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/device_identity/device_identity.h"
#include "platform/notifications/todo_reminder_policy.h"
#include "platform/notifications/todo_reminder_service.h"
#include "platform/widgets/pinned_list_widget.h"
#include "platform/desktop_execution/tobbin_worker_service.h"

#include <QtCore/QDebug>
#include <QtQml/QJSEngine>

namespace {

// Does not own the state: whoever created it deletes it, and the pointer turns null by itself if
// that happens.
QPointer<QuillmereAppState> g_instance;

}  // namespace

// ---- construction --------------------------------------------------------------------------------------------

QuillmereAppState::QuillmereAppState(AppRootServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)) {
    // Thrown before anything is built. A constructor that throws runs no destructor of its class,
    // so dispose() is not called for this half-made root.
    if (!m_services.preferences) throw StateError(QStringLiteral("the root needs a preference store"));
    // The struct already defaults the clock and the timers; these two lines cover a caller that
    // set them to null.
    if (!m_services.clock) m_services.clock = Clock::system();
    if (!m_services.timers) m_services.timers = TimerFactory::system();
    m_todoStore = std::make_unique<TodoLocalStore>(m_services.preferences);
    m_deviceIdentity = std::make_shared<DeviceIdentity>(m_services.preferences, m_services.clock);
    // The library page remembers there the profession it last added a todo from.
    TodoLibraryPageModel::setDefaultPreferences(m_services.preferences);
    // The order matters: plantCallbacks() connects to the controllers made here, and it may fill
    // in the worker service that the dispatch is to share, so it comes before createDispatch().
    createControllers();
    plantCallbacks();
    createDispatch();
    createActions();
    m_screenServices = std::make_unique<RootScreenServices>(this);
    // What a notice of a damaged file says was kept: the todos (once the stored ones are in) and lists.
    m_dataFile = std::make_unique<DataFileStatus>(m_services.preferences, [this] {
        int live = 0;
        for (const Todo &todo : m_todos->todos()) live += todo.deletedAt ? 0 : 1;
        return DataFileStatus::Counts{live, int(m_lists->categories().size())};
    });
    // Connected before the restore starts: a QCoro task runs at once up to its first suspension,
    // so it could signal from inside start().
    connect(this, &QuillmereAppState::todosRestoredChanged, m_dataFile.get(), &DataFileStatus::countsReady);
    // Not awaited: each goes on at its own awaits, so todo notifications may come before the engine.
    start(restoreTodos(), "restore");
    start(m_templates->load(), "template load");
    start(bootstrapBackends(), "backend set-up");
    start(initAppReview(), "review init");
}

// dispose() runs while the members still exist. The global pointer is cleared by hand because
// QPointer would only notice in ~QObject, after the members are gone. The comparison keeps a
// second root from unregistering the first.
QuillmereAppState::~QuillmereAppState() {
    dispose();
    if (g_instance == this) g_instance = nullptr;
}

QuillmereAppState *QuillmereAppState::instance() { return g_instance; }

void QuillmereAppState::setInstance(QuillmereAppState *state) { g_instance = state; }

// The factory the QML engine calls for the singleton. setInstance() has to run before that, or QML
// gets null. Without CppOwnership the engine would treat the returned object as its own and delete
// it.
QuillmereAppState *QuillmereAppState::create(QQmlEngine *, QJSEngine *) {
    QuillmereAppState *state = instance();
    if (state) QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

// Creation follows use: the account comes before the settings that follow its region, and the
// workers before the query that captures their pointer.
void QuillmereAppState::createControllers() {
    const auto &prefs = m_services.preferences;
    const auto &clock = m_services.clock;
    m_focus = std::make_unique<FocusSessionController>(clock, m_services.focusTick);
    m_account = std::make_unique<AccountController>(prefs, clock);
    m_settings = std::make_unique<SettingsController>(prefs, clock);
    m_settings->followAccountRegion(m_account.get());
    m_workers = std::make_unique<TobbinWorkersController>(prefs, clock);
    m_settings->setAvailableWorkerQuery(
        [workers = m_workers.get()] { return !workers->availableTobbinWorkers().isEmpty(); });
    // Loading starts on the next turn of the event loop, so the sources are in place before it.
    if (m_services.backendConfig) m_account->setBackendConfigProvider(m_services.backendConfig);
    // One source is enough to make the call; the other then goes in as null.
    if (m_services.preferredLanguages || m_services.storefront)
        m_account->setRegionSources(m_services.preferredLanguages, m_services.storefront);
    if (m_services.weChat) m_account->setWeChatSignInService(m_services.weChat);
    m_todos = std::make_unique<TodoController>(clock);
    m_lists = std::make_unique<ListsController>(prefs, clock);
    // Asked anew at every call, so the lists see a sign-in or sign-out without being told.
    m_lists->setIsSignedInQuery([this] { return canUseSync(); });
    m_templates = std::make_unique<TodoUserTemplateController>(prefs, clock);
    auto archiveStore = std::make_unique<ColdArchivedTodoStore>(m_services.coldArchiveDirectory.isEmpty()
                                                                    ? ColdArchivedTodoStore::defaultBaseDirectory()
                                                                    : m_services.coldArchiveDirectory,
                                                                clock);
    m_coldArchive = std::make_unique<ColdArchiveController>(std::move(archiveStore));
    m_mailbox = std::make_unique<MailboxController>(prefs, clock);
    start(m_mailbox->load(), "mailbox load");
    auto notifications = m_services.notifications;
    if (!notifications) notifications = DesktopLocalNotifications::createDefault();
    // A due reminder the desktop cannot show (no notification area) goes to the window's message bar.
    notifications->setUnshownHandler([self = QPointer(this)](const NotificationRequest &request) {
        const std::optional<QString> todoId = todo_reminder_policy::todoIdFromReminderPayload(request.payload);
        if (!self || self->m_disposed || !todoId) return;
        emit self->reminderUnshown(*todoId, l10n::texts().text(QStringLiteral("reminderInWindow"),
                                                               {{QStringLiteral("title"), request.body}}));
    });
    m_reminders = std::make_unique<TodoReminderService>(std::move(notifications), clock);
    TodoReminderService::setCurrent(m_reminders.get());
    // The callback is static and not tied to this object's life, hence the QPointer; dispose()
    // takes it out again. If a second reminder is opened before the window takes the first, the
    // later id replaces it.
    TodoReminderService::setOpenTodoCallback([self = QPointer(this)](const QString &todoId) {
        if (!self || self->m_disposed) return;
        self->m_openTodoId = todoId;
        emit self->openTodoIdChanged();
    });
    // The captured focus pointer is a plain one. That holds because m_review is declared after
    // m_focus and is therefore destroyed before it.
    m_review = std::make_unique<AppReviewController>([focus = m_focus.get()] { return focus->isRunning(); }, prefs,
                                                     nullptr, nullptr, clock);
}

void QuillmereAppState::plantCallbacks() {
    connect(m_todos.get(), &TodoController::tobbinTaskCompleted, this, [this] { onTobbinTaskCompleted(); });
    // The rows a change touched, for the reminders (each change's row signal comes before `changed`).
    const auto touched = [this](const QString &id) { m_reminderChanges.insert(id); };
    connect(m_todos.get(), &TodoController::todoInserted, this, touched);
    connect(m_todos.get(), &TodoController::todoUpdated, this, touched);
    connect(m_todos.get(), &TodoController::todoRemoved, this, touched);
    // A reset names no rows, so a flag stands for all of them.
    connect(m_todos.get(), &TodoController::todosReset, this, [this] { m_reminderResync = true; });
    connect(m_todos.get(), &TodoController::changed, this, &QuillmereAppState::onTodosChanged);
    followControllers();
    // A slot cannot await, so each edit starts its queueing task through start(), which also
    // catches its failure.
    connect(m_lists.get(), &ListsController::categoriesEdited, this,
            [this] { start(queueCategoriesSync(), "lists queue"); });
    connect(m_workers.get(), &TobbinWorkersController::tobbinWorkersEdited, this,
            [this] { start(queueTobbinWorkersSync(), "workers queue"); });
    connect(m_templates.get(), &TodoUserTemplateController::templatesEdited, this,
            [this] { start(queueTodoUserTemplatesSync(), "templates queue"); });
    connect(m_account.get(), &AccountController::accountRegionSwitched, this,
            &QuillmereAppState::onAccountRegionChanged);
    // Another start of the application brings the window forward, with or without a link.
    if (m_services.appLinks)
        connect(m_services.appLinks.get(), &AppLinkSource::activated, this, &QuillmereAppState::activationRequested);
    // Captures the shared identity and not the root, so the provider stays valid on its own.
    m_workers->setDeviceIdProvider([identity = m_deviceIdentity] { return identity->currentId(); });
    // A reader given from outside is used as it is, and then no worker service is created here. A
    // service made here is stored back into m_services, where later set-up steps find the same
    // object.
    if (!m_services.workerMailboxReader) {
        // One service for the status checks and the dispatch: both judge heartbeats by what it has
        // seen of them.
        if (!m_services.workerService)
            m_services.workerService = std::make_shared<TobbinWorkerService>(m_services.clock);
        m_services.workerMailboxReader = std::make_shared<TobbinWorkerServiceMailboxReader>(m_services.workerService);
    }
    m_workers->setMailboxReader(m_services.workerMailboxReader);
}

// Runs a task nobody awaits and keeps its exception from getting lost. The lambda captures nothing
// on purpose: it is a temporary that dies with this statement, while its parameters are kept in
// the coroutine frame. Only the pointer of `what` is kept, so pass a string literal.
void QuillmereAppState::start(QCoro::Task<> task, const char *what) {
    [](QCoro::Task<> running, const char *step) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const StateError &) {
            // A missing platform facility: the step ends silently.
        } catch (...) {
            qCWarning(lcUi).noquote() << "Unhandled failure in" << step << ":"
                                      << sync_error_mapper::errorText(std::current_exception());
        }
    }(std::move(task), what);
}

// ---- tear-down -----------------------------------------------------------------------------------------------

void QuillmereAppState::dispose() {
    if (m_disposed) return;
    // Set before the other steps, so that a callback one of them triggers already sees a disposed
    // root, and a nested call returns at once.
    m_disposed = true;
    cancelTimers();
    HomeStoredFigures::keep(std::nullopt);  // a restore cut short leaves them for no page
    // With a null signal and slot this drops every connection from that sender to the root,
    // including the lambdas that name `this` as context. The sender's connections to other
    // receivers stay.
    if (m_todos) disconnect(m_todos.get(), nullptr, this, nullptr);
    TodoReminderService::clearCurrent(m_reminders.get());
    TodoReminderService::setOpenTodoCallback(nullptr);
    if (m_settings) disconnect(m_settings.get(), nullptr, this, nullptr);
    if (m_account) disconnect(m_account.get(), nullptr, this, nullptr);
    if (m_workers) disconnect(m_workers.get(), nullptr, this, nullptr);
    if (m_lists) disconnect(m_lists.get(), nullptr, this, nullptr);
    if (m_templates) disconnect(m_templates.get(), nullptr, this, nullptr);
    if (m_services.appLinks) disconnect(m_services.appLinks.get(), nullptr, this, nullptr);
    // Cleared without a signal, so the window is not asked to open anything during tear-down.
    m_openListId.reset();
    m_openTodoId.reset();
    // Disposing is not deleting: the controllers live until the destructor, and the getters still
    // return valid pointers after this.
    if (m_focus) m_focus->dispose();
    if (m_mailbox) m_mailbox->dispose();
}

// Resetting the owning pointers destroys the timers. m_periodicSyncFor has to go with them: a
// restart that finds the same user and interval there would take the timer for running and start
// none.
void QuillmereAppState::cancelTimers() {
    for (auto *timer : {&m_debouncedSyncTimer, &m_periodicSyncTimer, &m_mailboxPollTimer, &m_interruptWatchTimer})
        timer->reset();
    m_periodicSyncFor.reset();
}

void QuillmereAppState::onApplicationStateChanged(Qt::ApplicationState state) {
    if (m_disposed || state != Qt::ApplicationActive) return;
    // The controllers are passed as arguments because arguments are copied into the coroutine
    // frame; captures would be gone with the temporary lambda after the first suspension.
    start([](AppReviewController *review) -> QCoro::Task<> { co_await review->recordActiveDay(); }(m_review.get()),
          "active day");
    start([](MailboxController *mailbox) -> QCoro::Task<> { co_await mailbox->pullRemote(); }(m_mailbox.get()),
          "mail pull");
}

// ---- backend set-up ------------------------------------------------------------------------------------------

QCoro::Task<> QuillmereAppState::bootstrapBackends() {
    QPointer self(this);
    // Ready once the account's region is resolved, which the backends are chosen by.
    co_await m_settings->ready().wait();
    // `self` is tested first because m_disposed is itself a member and may only be read while the
    // root exists.
    if (!self || m_disposed) co_return;
    co_await setUpBackends();
}

// The sync store and engine, then the account services; a state error in the first part leaves
// the app local and the second part still runs.
QCoro::Task<> QuillmereAppState::setUpBackends() {
    // An exception other than a state error leaves through start(), which logs it; then neither
    // the account services nor onBackendsReady() run.
    QPointer self(this);
    try {
        co_await initializeSync();
    } catch (const StateError &) {
    }
    if (!self || m_disposed) co_return;
    co_await initializeAccountServices();
    if (!self || m_disposed) co_return;
    onBackendsReady();
}

SyncBackendConfig QuillmereAppState::backendConfig() const { return m_account->syncBackend(); }

QCoro::Task<> QuillmereAppState::initializeSync() {
    m_syncStore = SharedPreferencesSyncStore::create(m_services.preferences, m_services.clock);
    // The minimal binding to the stored workspace owner; switching workspaces plugs in as a seam.
    m_workspaceOwnerId = m_services.preferences->getString(kWorkspaceOwnerKey);
    // A blank owner counts as none: "  " is dropped. The trimming serves only this test, so " a "
    // is kept with its spaces.
    if (m_workspaceOwnerId && m_workspaceOwnerId->trimmed().isEmpty()) m_workspaceOwnerId.reset();
    const SyncBackendConfig config = backendConfig();
    // Every kind other than cloudbase takes the PocketBase branch.
    if (config.kind() == SyncBackendKind::cloudbase) {
        m_syncGateway = std::make_shared<CloudBaseSyncGateway>(
            CloudBaseClient::forEnvironment(CloudBaseEnvironment::fromConfig(config)), m_services.clock);
    } else {
        m_syncGateway = std::make_shared<PocketBaseSyncGateway>(PocketBaseClient::shared(config.serverAddress));
    }
    m_syncEngine = std::make_shared<SyncEngine>(m_syncStore, m_syncGateway, m_services.clock);
    // Comes after the new sync gateway is in place, since a region change has dropped the old
    // claim gateway together with the old sync gateway.
    rebuildClaimGateway();
    restartPeriodicSync();
    restartMailboxPolling();
    start(persistTodos(), "save");
    const QString owner = coldArchiveOwnerId();
    start(m_mailbox->switchOwner(owner), "mailbox owner");
    start(runColdArchiveSweep(), "archive sweep");
    reconcileAccountWorkspace();
    // There is no co_await in this body, so this statement is what makes it a coroutine. It runs
    // straight through, and its exceptions surface at the co_await in setUpBackends().
    co_return;
}

QCoro::Task<> QuillmereAppState::initializeAccountServices() {
    QPointer self(this);
    try {
        const SyncBackendConfig config = backendConfig();
        if (config.kind() == SyncBackendKind::pocketbase) {
            m_mailbox->setSystemMailSource(std::make_shared<PocketBaseSystemMailSource>(config));
        } else {
            // Null takes away the mail source a previous region may have set.
            m_mailbox->setSystemMailSource(nullptr);
        }
        co_await startAppLinkListener();
        if (!self) co_return;
        // Started and not awaited, so the redirect does not hold back the shellChanged below.
        start(completePendingWeChatWebRedirect(), "WeChat redirect");
    } catch (const StateError &) {
    } catch (...) {
        qCDebug(lcSync).noquote() << sync_error_mapper::errorText(std::current_exception());
    }
    // Reached after a failure too: state errors are swallowed above and others are only logged.
    if (self && !m_disposed) emit shellChanged();
}

void QuillmereAppState::onBackendsReady() {
    if (m_disposed) return;
    // initializeSync() restarts these two as well, but may have ended early with a state error. An
    // unchanged user and interval leave a running periodic timer alone.
    restartPeriodicSync();
    restartMailboxPolling();
    restartInterruptWatch();
    // Has to be set before followSignedInPeriod(), which returns at once while it is false.
    m_backendsReadyOnce = true;
    StartupProbe::step("backends ready");
    followSignedInPeriod();
    emit shellChanged();
    emit backendsReady();
}

// One pass per signed-in period: at the backend set-up for a session that is already there, or
// when the start-up check of a stored session settles later and notifies.
void QuillmereAppState::followSignedInPeriod() {
    // The engine is null while a region change is rebuilding the backends, and after a set-up that
    // failed before creating it.
    if (!m_backendsReadyOnce || !m_syncEngine) return;
    if (!canUseSync()) {
        // Signing out opens the way for the next first pass. Signed in at start: the flag goes
        // from false to true and one pass starts; a further call only saves; signing out sets it
        // to false; the next sign-in starts a pass again.
        m_firstSyncDone = false;
        return;
    }
    start(persistTodos(), "save");
    if (m_firstSyncDone) return;
    // Set before the pass starts, because the task begins to run inside start() and a call that
    // came back here meanwhile would start a second one.
    m_firstSyncDone = true;
    start(synchronizeNow(), "first sync");
}

void QuillmereAppState::onAccountRegionChanged() {
    if (m_disposed) return;
    start(rebindRegionBackends(), "region change");
}

QCoro::Task<> QuillmereAppState::rebindRegionBackends() {
    // Dropped before the new set-up begins, so code that asks the root meets null and not the old
    // region's backend. These are shared pointers: whoever holds a copy keeps its object alive
    // until done.
    m_syncEngine.reset();
    m_syncGateway.reset();
    m_claimGateway.reset();
    co_await setUpBackends();
}

QCoro::Task<> QuillmereAppState::initAppReview() {
    QPointer self(this);
    co_await m_review->init();
    if (!self || m_disposed) co_return;
    co_await m_review->recordActiveDay();
}

// ---- app links -----------------------------------------------------------------------------------------------

QCoro::Task<> QuillmereAppState::startAppLinkListener() {
    listenToAppLinks();
    co_return;
}

void QuillmereAppState::listenToAppLinks() {
    // Every backend set-up comes through here. Without the flag a region change would handle the
    // initial link again and connect twice, so each later link would arrive two times.
    if (m_appLinksStarted) return;
    m_appLinksStarted = true;
    const auto &links = m_services.appLinks;
    if (!links) return;
    try {
        // The link the application was started with is handled before the running stream is
        // connected. If reading it fails, the failure is logged and the stream is still connected.
        if (const auto link = links->initialLink()) ingestAppDeepLink(*link);
    } catch (...) {
        qCDebug(lcSync).noquote() << sync_error_mapper::errorText(std::current_exception());
    }
    connect(links.get(), &AppLinkSource::linkReceived, this, &QuillmereAppState::ingestAppDeepLink);
    connect(links.get(), &AppLinkSource::failed, this,
            [](const QString &error) { qCDebug(lcPlatform).noquote() << error; });
}

void QuillmereAppState::ingestAppDeepLink(const QUrl &link) {
    if (m_disposed) return;
    // List links are tried first; whatever is not one goes on to the WeChat sign-in.
    if (const auto listId = PinnedListWidgetBridge::listIdFromUri(link)) {
        m_openListId = *listId;
        emit openListIdChanged();
        return;
    }
    ingestWeChatOAuthDeepLink(link);
}

void QuillmereAppState::ingestWeChatOAuthDeepLink(const QUrl &link) {
    if (!link.isValid() || link.isEmpty()) return;
    const auto service = m_services.weChat ? m_services.weChat : sharedWeChatSignInService();
    service->completeDesktopCallback(link);
}

QCoro::Task<> QuillmereAppState::completePendingWeChatWebRedirect() {
    QPointer self(this);
    // Awaited here as well because this task runs on its own, started and not awaited by the
    // account set-up.
    co_await m_settings->ready().wait();
    if (!self || m_disposed) co_return;
    try {
        // Failures end here as a debug line, so a failed redirect never shows up as a warning from
        // start().
        co_await m_account->completeWeChatWebRedirectIfPresent();
    } catch (...) {
        qCDebug(lcSignIn).noquote() << "WeChat web redirect skipped: " +
                                           sync_error_mapper::errorText(std::current_exception());
    }
}

// Hands the id over once. An empty result can mean either no request or a request for the home
// page, so ask hasOpenListId() first. The id is cleared before the signal, so a handler that looks
// again finds nothing pending.
QString QuillmereAppState::takeOpenListId() {
    const QString id = m_openListId.value_or(QString());
    if (m_openListId) {
        m_openListId.reset();
        emit openListIdChanged();
    }
    return id;
}

QString QuillmereAppState::takeOpenTodoId() {
    // Copied out before the reset, which would destroy the stored text.
    const QString id = m_openTodoId.value_or(QString());
    if (m_openTodoId) {
        m_openTodoId.reset();
        emit openTodoIdChanged();
    }
    return id;
}

// ---- the shell -----------------------------------------------------------------------------------------------

const AppLocalizations &QuillmereAppState::currentL10n() const {
    // Looked up from the settings at each call and not cached, so the title and the locale name
    // follow a language change as soon as shellChanged makes QML read them again.
    return AppLocalizations::forLanguageCode(appLanguageLocaleCode(m_settings->language()));
}

bool QuillmereAppState::shouldPromptSignInAfterOnboarding() const {
    return m_account->syncConfigured() && !m_account->isSignedIn();
}

QString QuillmereAppState::windowTitle() const {
    return currentL10n().isChinese() ? QStringLiteral("溪岚手记") : QStringLiteral("Tandril List");
}

QString QuillmereAppState::localeName() const { return currentL10n().localeName(); }

bool QuillmereAppState::initialSyncing() const { return m_account->isInitialSyncing(); }

QString QuillmereAppState::initialSyncText() const {
    return currentL10n().pick(QStringLiteral("数据正在同步中"), QStringLiteral("Syncing your data…"));
}

// A platform scale of 1.5 with a font setting of 1.2 gives 1.8; with a setting of 1.0 it stays
// 1.5.
double QuillmereAppState::textScale(double platformScale, double fontScale) {
    return fontScale == 1.0 ? platformScale : platformScale * fontScale;
}

// The theme and the texts are set before the signal, so that bindings which re-evaluate on
// shellChanged already find the new values.
void QuillmereAppState::applyShell() {
    AppTheme *theme = AppTheme::instance();
    theme->setPalette(m_settings->palette());
    theme->setFontSpec(m_settings->appFontSpec());
    // The desktop's own text scale is 1.
    theme->setFontScale(textScale(1.0, m_settings->fontScale()));
    LocalizationState::instance()->setLocalizations(currentL10n());
    emit shellChanged();
}

// Goes by whether a user id is present, not by its content. Before the account controller exists
// the answer is false.
bool QuillmereAppState::canUseSync() const { return m_account && m_account->syncUserId().has_value(); }
