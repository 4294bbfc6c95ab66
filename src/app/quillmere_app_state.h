#pragma once

#include "app/app_timers.h"
#include "app/root_seams.h"
#include "core/account_region.h"
#include "core/async_serial_lock.h"
#include "core/clock.h"
#include "core/instant.h"
#include "core/json/ordered_json_object.h"
#include "data/local/todo_local_store.h"
#include "data/sync/sync_backend_config.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccountController;
class AppDataBackupService;
class AppLinkSource;
class BackupFileDialogs;
class AppLocalizations;
class AppReviewController;
class AppStorefrontCountry;
class ColdArchiveController;
class DataFileStatus;
class DeviceIdentity;
class DevicePreferredLanguages;
class FocusSessionController;
struct ImportedSettings;
class LocalNotifications;
class ListsController;
class LocalSyncStore;
class MailboxController;
class PreferenceStore;
class QQmlEngine;
class QJSEngine;
class SettingsController;
class RootScreenServices;
class ScreenServices;
class SharedPreferencesSyncStore;
class SyncEngine;
class SyncGateway;
struct SyncRecord;
class TobbinClaimGateway;
class TobbinActions;
class TobbinDispatch;
class TobbinLocalExecutionStore;
class TobbinWorkerMailboxReader;
class TobbinWorkerService;
class TobbinWorkersController;
class TodoController;
class TodoLocalStore;
class TodoReminderService;
class TodoUserTemplateController;
class WeChatSignInService;
struct Todo;

// Named options of one sync pass.
struct SyncPassOptions {
    // A pass that fails for missing credentials or an expired access token runs once more after 800 ms.
    bool allowCredentialRetry = true;
    bool ignoreHold = false;  // run even while a guest merge holds sync
    // Carried into the retry and the follow-up pass (where it defaults to the signed-in user).
    std::optional<QString> markUser;
    bool pushOutbox = true;
    bool resetCursor = false;  // pull from the start
    bool rethrowErrors = false;
};

// What the root is built on. Everything has a working default but the preference store.
struct AppRootServices {
    std::shared_ptr<PreferenceStore> preferences;
    std::shared_ptr<Clock> clock = Clock::system();
    std::shared_ptr<TimerFactory> timers = TimerFactory::system();
    std::shared_ptr<LocalNotifications> notifications;  // none: the desktop's tray notices
    QString coldArchiveDirectory;                       // empty: the application-data folder
    // Where each region's backend lives; none: the build settings.
    std::function<SyncBackendConfig(AccountRegion)> backendConfig;
    std::shared_ptr<DevicePreferredLanguages> preferredLanguages;  // none: the device's
    std::shared_ptr<AppStorefrontCountry> storefront;              // none: the platform's
    std::shared_ptr<WeChatSignInService> weChat;                   // none: the shared service
    std::shared_ptr<AppLinkSource> appLinks;                       // none: no app links
    // Reads workers' mailboxes for the settings controller's status refresh (the worker service).
    std::shared_ptr<TobbinWorkerMailboxReader> workerMailboxReader;
    // The supervisor's mailboxes on this device; none: the real service on the clock above.
    std::shared_ptr<TobbinWorkerService> workerService;
    std::chrono::milliseconds focusTick = std::chrono::seconds(1);
    std::shared_ptr<BackupFileDialogs> backupDialogs;  // none: the native file dialogs
};

// The application's root state: creates and owns the controllers, the todo store, the sync store
// and engine and the reminder service for the whole run, plants its callbacks into them, saves the
// todos on every change and queues them for sync, runs the sync passes and merges their results
// back, owns the four timers (3 s debounced sync, periodic sync, 3 s mailbox poll, 15 s interrupt
// watch) and the app-link subscription, and gives the window its title, locale and theme.
//
// Everything runs on the UI thread; busy flags keep passes from overlapping. The supervisor's
// dispatch loop (application/supervisor) and the account-workspace switching plug in through the
// seams of root_seams.h.
class QuillmereAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("application/state/account_controller.h")
    Q_MOC_INCLUDE("application/state/app_review_controller.h")
    Q_MOC_INCLUDE("application/state/cold_archive_controller.h")
    Q_MOC_INCLUDE("application/state/data_file_status.h")
    Q_MOC_INCLUDE("application/state/focus_session_controller.h")
    Q_MOC_INCLUDE("application/state/lists_controller.h")
    Q_MOC_INCLUDE("application/state/mailbox_controller.h")
    Q_MOC_INCLUDE("application/state/settings_controller.h")
    Q_MOC_INCLUDE("application/state/tobbin_workers_controller.h")
    Q_MOC_INCLUDE("application/state/todo_controller.h")
    Q_MOC_INCLUDE("application/state/todo_user_template_controller.h")
    Q_MOC_INCLUDE("application/state/screen_services.h")
    Q_MOC_INCLUDE("application/supervisor/tobbin_actions.h")

    Q_PROPERTY(SettingsController *settingsController READ settingsController CONSTANT)
    Q_PROPERTY(AccountController *accountController READ accountController CONSTANT)
    Q_PROPERTY(ListsController *listsController READ listsController CONSTANT)
    Q_PROPERTY(TobbinWorkersController *tobbinWorkersController READ tobbinWorkersController CONSTANT)
    Q_PROPERTY(TodoController *todoController READ todoController CONSTANT)
    Q_PROPERTY(FocusSessionController *focusSessionController READ focusSessionController CONSTANT)
    Q_PROPERTY(TodoUserTemplateController *templateController READ templateController CONSTANT)
    Q_PROPERTY(ColdArchiveController *coldArchiveController READ coldArchiveController CONSTANT)
    Q_PROPERTY(MailboxController *mailboxController READ mailboxController CONSTANT)
    Q_PROPERTY(AppReviewController *appReviewController READ appReviewController CONSTANT)
    // What the screens ask of the window and the root: pages, messages, the editor, adding from a
    // template or the library, the manual sync, the backup file and the cold archive.
    Q_PROPERTY(ScreenServices *screenServices READ screenServices CONSTANT)
    // The supervisor's actions the screens call (queue, stop, steer, ...).
    Q_PROPERTY(TobbinActions *tobbinActions READ tobbinActions CONSTANT)
    // A damaged preference file found, and saves the disk refuses: what the window tells the user.
    Q_PROPERTY(DataFileStatus *dataFileStatus READ dataFileStatus CONSTANT)
    // The window's title in the current language.
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY shellChanged)
    // "en" or "zh".
    Q_PROPERTY(QString localeName READ localeName NOTIFY shellChanged)
    // While set, the first sync after a sign-in covers the window and takes all input.
    Q_PROPERTY(bool initialSyncing READ initialSyncing NOTIFY shellChanged)
    Q_PROPERTY(QString initialSyncText READ initialSyncText NOTIFY shellChanged)
    // A list (or smart-list) id from an app link; empty text asks for the home page. The home page
    // takes it once with takeOpenListId().
    Q_PROPERTY(bool hasOpenListId READ hasOpenListId NOTIFY openListIdChanged)
    // The todo of an opened reminder; taken once with takeOpenTodoId().
    Q_PROPERTY(bool hasOpenTodoId READ hasOpenTodoId NOTIFY openTodoIdChanged)
    // Whether the stored todos are in (the window shows before they are).
    Q_PROPERTY(bool todosRestored READ todosRestored NOTIFY todosRestoredChanged)

public:
    static inline const QString kGuestOwnerId = QStringLiteral("__guest__");
    static inline const QString kWorkspaceOwnerKey = QStringLiteral("account.workspace.owner.v1");
    static constexpr std::chrono::milliseconds kDebouncedSyncDelay{3000};
    static constexpr std::chrono::milliseconds kMailboxPollInterval{3000};
    static constexpr std::chrono::milliseconds kInterruptWatchInterval{15000};
    static constexpr std::chrono::milliseconds kCredentialRetryDelay{800};
    static constexpr std::chrono::milliseconds kWaitForPassStep{500};
    static constexpr int kWaitForPassSteps = 60;
    static constexpr std::chrono::milliseconds kReviewAfterTaskDelay{500};

    // Runs the start-up: creates the controllers in order, plants the callbacks, and starts the
    // restore, the template load, the backend bootstrap and the review initialisation.
    explicit QuillmereAppState(AppRootServices services, QObject *parent = nullptr);
    ~QuillmereAppState() override;

    // The instance QML reaches (set by main).
    static QuillmereAppState *instance();
    static void setInstance(QuillmereAppState *state);
    static QuillmereAppState *create(QQmlEngine *, QJSEngine *);

    // Before the app goes: applies the completions a card still shows under way, then waits (at most
    // `limit`, running the event loop) until every save started so far has landed.
    void settleBeforeQuit(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Cancels every timer and the link subscription, removes the callbacks and disposes the
    // controllers. Saves nothing. Idempotent; the destructor calls it.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // Back in the foreground: records an active day and pulls the system mail.
    void onApplicationStateChanged(Qt::ApplicationState state);

    SettingsController *settingsController() const { return m_settings.get(); }
    AccountController *accountController() const { return m_account.get(); }
    ListsController *listsController() const { return m_lists.get(); }
    TobbinWorkersController *tobbinWorkersController() const { return m_workers.get(); }
    TodoController *todoController() const { return m_todos.get(); }
    FocusSessionController *focusSessionController() const { return m_focus.get(); }
    TodoUserTemplateController *templateController() const { return m_templates.get(); }
    ColdArchiveController *coldArchiveController() const { return m_coldArchive.get(); }
    MailboxController *mailboxController() const { return m_mailbox.get(); }
    AppReviewController *appReviewController() const { return m_review.get(); }
    TodoReminderService *reminderService() const { return m_reminders.get(); }
    const std::shared_ptr<PreferenceStore> &preferences() const { return m_services.preferences; }
    DataFileStatus *dataFileStatus() const { return m_dataFile.get(); }

    // ---- backup and cold archive (quillmere_app_state_backup.cpp) -----------------------------
    ScreenServices *screenServices() const;
    // Backup version 1 through the save dialog: the written path, or none when cancelled.
    QCoro::Task<std::optional<QString>> exportAppData();
    // Merges the chosen backup in: the number of todos afterwards, or none when cancelled (also by
    // `check`, asked with the backup's language once it is read and before anything changes).
    QCoro::Task<std::optional<int>> importAppData(std::function<QCoro::Task<bool>(ImportedSettings settings)> check = {});
    QCoro::Task<> restoreColdArchivedTodo(Todo todo);
    QCoro::Task<> deleteColdArchivedTodo(Todo todo);

    // ---- the seams ------------------------------------------------------------------------------
    // Replaces what the timers and sync passes drive (the root's own dispatch loop by default).
    void setSupervisorDispatch(std::shared_ptr<SupervisorDispatchLoop> loop) { m_dispatch = std::move(loop); }
    // The dispatch loop the root built; none after dispose().
    TobbinDispatch *tobbinDispatch() const { return m_tobbinDispatch.get(); }
    void setAccountWorkspaceSwitcher(std::shared_ptr<AccountWorkspaceSwitcher> switcher) {
        m_workspaces = std::move(switcher);
    }

    // ---- the shell ------------------------------------------------------------------------------
    QString windowTitle() const;
    // After the tutorial the sign-in page opens when sync is set up and nobody is signed in.
    Q_INVOKABLE bool shouldPromptSignInAfterOnboarding() const;
    QString localeName() const;
    bool initialSyncing() const;
    QString initialSyncText() const;
    // The texts of the current language (English for English, else Chinese).
    const AppLocalizations &currentL10n() const;
    // The platform's text scale times the font setting; the platform's alone at 1.0.
    static double textScale(double platformScale, double fontScale);

    bool hasOpenListId() const { return m_openListId.has_value(); }
    const std::optional<QString> &openListId() const { return m_openListId; }
    Q_INVOKABLE QString takeOpenListId();
    bool hasOpenTodoId() const { return m_openTodoId.has_value(); }
    const std::optional<QString> &openTodoId() const { return m_openTodoId; }
    Q_INVOKABLE QString takeOpenTodoId();

    // ---- supervisor tasks and workers (quillmere_app_state_dispatch.cpp) -------------------------
    // What the screens ask of the dispatch loop; lives as long as the root.
    TobbinActions *tobbinActions() const { return m_actions.get(); }

    // ---- host operations (the dispatch loop, workspaces and screens call these) ---------------
    // Signed in: the account controller's user id is set.
    bool canUseSync() const;
    // One sync pass with its merge-back; a request during a pass runs once after it.
    QCoro::Task<> synchronizeNow(SyncPassOptions options = {});
    // (Re)starts the 3 s one-shot that runs a pass.
    void scheduleDebouncedSync();
    // Saves the whole todo list and, while signed in, queues the dirty and deleted ids.
    QCoro::Task<> persistTodos();
    QCoro::Task<> queueCategoriesSync();
    QCoro::Task<> queueTodoUserTemplatesSync();
    QCoro::Task<> queueTobbinWorkersSync();
    // The first pass after a sign-in: full pull, past a hold, then seeding of empty documents.
    QCoro::Task<> synchronizeAfterLogin(QString userId, bool pushOutbox = true);
    // The user's manual refresh: false when refused (already running, cooldown); raises
    // notLoggedIn, syncAlreadyRunning and the pass's own failure.
    QCoro::Task<bool> syncNowFromSettings();
    // The list pages' Refresh (ScreenServices::syncNow): answers {granted, failure}, granted false
    // when refused (cooldown, a manual sync already running); a failure arrives as its localised
    // text. Nothing once the root is gone.
    QCoro::QmlTask syncNowFromScreen();
    // The 5 s cooldown shared by the manual refresh and the status check.
    bool tryAcquireManualRefresh();
    QString coldArchiveOwnerId() const;
    QCoro::Task<> ensureColdArchiveOwner();
    QCoro::Task<> runColdArchiveSweep();
    // A link from the start or from the running link stream.
    void ingestAppDeepLink(const QUrl &link);

    // ---- state the dispatch loop and tests read -----------------------------------------------
    bool isApplyingRemote() const { return m_applyingRemote; }
    bool isSyncing() const { return m_syncing; }
    bool syncHold() const { return m_syncHold; }
    void setSyncHold(bool hold) { m_syncHold = hold; }
    // Account workspaces (account_workspace_switching.cpp) load other owners' data through these.
    void setApplyingRemote(bool applying) { m_applyingRemote = applying; }
    void setWorkspaceOwnerId(std::optional<QString> owner) { m_workspaceOwnerId = std::move(owner); }
    void forgetWorkerPresence() {
        if (m_dispatch) m_dispatch->forgetWorkerPresence();
    }
    void migrateTodoCategoryReferences();
    QCoro::Task<> seedCategoriesIfRemoteEmpty();
    // The start-up restore of the todo list has ended (loaded or failed).
    bool todosRestored() const { return m_todosRestored; }
    // The window's first frame can show the todos' figures: the stored todos are in, or the
    // figures stored beside them hold for the lists and settings as they are.
    bool todoFiguresShowable() const;
    bool firstSyncDone() const { return m_firstSyncDone; }
    const std::optional<QString> &workspaceOwnerId() const { return m_workspaceOwnerId; }
    std::shared_ptr<SyncEngine> syncEngine() const { return m_syncEngine; }
    std::shared_ptr<SharedPreferencesSyncStore> syncStore() const { return m_syncStore; }
    SyncBackendConfig backendConfig() const;
    bool isDebouncedSyncPending() const;
    bool isPeriodicSyncRunning() const;
    bool isMailboxPollRunning() const;
    bool isInterruptWatchRunning() const;
    // Completes once the backends have been set up at least once (tests and the startup gate).
    bool backendsReadyOnce() const { return m_backendsReadyOnce; }

signals:
    void shellChanged();
    void openListIdChanged();
    void openTodoIdChanged();
    // The application was started again: the window comes to the front.
    void activationRequested();
    // After every backend set-up.
    void backendsReady();
    // After every sync pass, whatever its outcome (tests).
    void syncPassEnded();
    void todosRestoredChanged();
    // A supervisor task completed: the window shows `text` in a floating tip for 5 s, replacing a
    // tip still shown.
    void tobbinCompletionTip(const QString &text);
    // A reminder came due that the desktop could not show: the window shows `text` with the way
    // to open the todo.
    void reminderUnshown(const QString &todoId, const QString &text);

private:
    // Start-up.
    void createControllers();
    void plantCallbacks();
    QCoro::Task<> bootstrapBackends();
    QCoro::Task<> setUpBackends();
    QCoro::Task<> initializeSync();
    QCoro::Task<> initializeAccountServices();
    void onBackendsReady();
    void followSignedInPeriod();
    void onAccountRegionChanged();
    QCoro::Task<> rebindRegionBackends();
    QCoro::Task<> initAppReview();
    QCoro::Task<> startAppLinkListener();
    void listenToAppLinks();
    QCoro::Task<> completePendingWeChatWebRedirect();
    void ingestWeChatOAuthDeepLink(const QUrl &link);

    // Notifications.
    void onTodosChanged();
    // Re-plans the reminders of the todos changed since the last call, all of them after a reset.
    void followTodosWithReminders();
    // Connects each step to the signals of what it reads: a colour or a text scale restarts no
    // timer and starts no sweep.
    void followControllers();
    void onSignedInUserChanged();
    void followReminderLanguage();
    QCoro::Task<> persistTodosAndColdArchive();
    QCoro::Task<> persistTodosNow();
    QCoro::Task<> restoreTodos();
    // What the todo store keeps beside every save: the home figures of the next start.
    TodoLocalStore::Describe describeTodosForNextStart() const;
    void markTodosRestored();
    // Resumes on a later turn of the event loop, after what waits there (a frame, input).
    static QCoro::Task<> nextTurn();
    void onTobbinTaskCompleted();
    void applyShell();
    void followNotificationSetting();
    QCoro::Task<> syncReminderLocalization();
    void reconcileAccountWorkspace();

    // Timers.
    void restartPeriodicSync();
    void restartMailboxPolling();
    void restartInterruptWatch();
    void cancelTimers();

    // The sync pass (quillmere_app_state_sync.cpp).
    QCoro::Task<> runSyncPass(QString userId, SyncPassOptions options);
    QCoro::Task<> applySyncedDocuments(QList<SyncRecord> records);
    bool userChangedSince(const QString &userId) const;
    std::shared_ptr<LocalSyncStore> guardedStoreFor(const QString &userId);
    QCoro::Task<> seedTobbinWorkersIfRemoteEmpty();
    QCoro::Task<> seedTodoUserTemplatesIfRemoteEmpty();
    // Stores and queues a change of a synced document; `payloadAt` writes it with the change's time.
    QCoro::Task<> queueDocument(QString entityType, std::function<OrderedJsonObject(const Instant &)> payloadAt);
    QCoro::Task<> takeRequeueRequest();
    // Waits at most 30 s (60 × 500 ms) for a running pass; true when none runs any more.
    QCoro::Task<bool> waitForRunningPass();

    // Starts a task without waiting; a failure that is not a state error is written out.
    void start(QCoro::Task<> task, const char *what);

    // The dispatch loop (quillmere_app_state_dispatch.cpp).
    class DispatchHost;
    friend class DispatchHost;
    class Actions;
    friend class Actions;
    void createDispatch();
    void createActions();
    void rebuildClaimGateway();

    AppRootServices m_services;
    bool m_disposed = false;

    std::unique_ptr<FocusSessionController> m_focus;
    std::unique_ptr<AccountController> m_account;
    std::unique_ptr<SettingsController> m_settings;
    std::unique_ptr<ListsController> m_lists;
    std::unique_ptr<TobbinWorkersController> m_workers;
    std::unique_ptr<TodoController> m_todos;
    std::unique_ptr<TodoUserTemplateController> m_templates;
    std::unique_ptr<ColdArchiveController> m_coldArchive;
    std::unique_ptr<MailboxController> m_mailbox;
    std::unique_ptr<TodoReminderService> m_reminders;
    std::unique_ptr<AppReviewController> m_review;
    std::unique_ptr<TodoLocalStore> m_todoStore;
    std::shared_ptr<DeviceIdentity> m_deviceIdentity;

    std::shared_ptr<SharedPreferencesSyncStore> m_syncStore;
    std::shared_ptr<SyncGateway> m_syncGateway;
    std::shared_ptr<SyncEngine> m_syncEngine;
    std::optional<QString> m_workspaceOwnerId;
    std::shared_ptr<SupervisorDispatchLoop> m_dispatch;
    std::shared_ptr<TobbinClaimGateway> m_claimGateway;
    std::shared_ptr<TobbinLocalExecutionStore> m_executionStore;
    std::shared_ptr<DispatchHost> m_dispatchHost;
    std::shared_ptr<TobbinDispatch> m_tobbinDispatch;
    std::unique_ptr<TobbinActions> m_actions;
    std::shared_ptr<AccountWorkspaceSwitcher> m_workspaces;

    std::unique_ptr<AppTimer> m_debouncedSyncTimer;
    std::unique_ptr<AppTimer> m_periodicSyncTimer;
    std::unique_ptr<AppTimer> m_mailboxPollTimer;
    std::unique_ptr<AppTimer> m_interruptWatchTimer;
    // What the periodic timer was started for: the user and the interval. A restart that changes
    // neither leaves the running timer alone.
    std::optional<std::pair<QString, int>> m_periodicSyncFor;

    bool m_applyingRemote = false;
    bool m_restoringTodos = false;  // the todo notification of the start-up restore
    bool m_syncing = false;
    bool m_syncAgain = false;
    quint64 m_passesStarted = 0;
    bool m_syncHold = false;
    bool m_firstSyncDone = false;
    bool m_backendsReadyOnce = false;
    bool m_todosRestored = false;
    std::optional<AppLanguage> m_reminderLanguage;
    std::optional<bool> m_remindersEnabledApplied;
    // What changed since the reminders last followed the todos: these rows, or many at once.
    QSet<QString> m_reminderChanges;
    bool m_reminderResync = false;
    std::optional<Instant> m_lastManualRefreshAt;
    std::optional<QString> m_openListId;
    std::optional<QString> m_openTodoId;
    bool m_appLinksStarted = false;
    std::unique_ptr<AppDataBackupService> m_backup;
    std::unique_ptr<RootScreenServices> m_screenServices;
    std::unique_ptr<DataFileStatus> m_dataFile;
    // Saves of the todo list run one after another in call order.
    std::shared_ptr<AsyncSerialLock> m_saveChain = std::make_shared<AsyncSerialLock>();
};
