#pragma once

#include "application/state/ready_signal.h"
#include "domain/todo/todo_category.h"
#include "core/account_region.h"
#include "core/app_constants.h"
#include "core/app_palette.h"
#include "core/app_typography.h"
#include "core/clock.h"
#include "data/sync/sync_backend_config.h"
#include "domain/session/sync_user_profile.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/tobbin/tobbin_worker_presence.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class AppStorefrontCountry;
class CloudBaseAuthService;
class DevicePreferredLanguages;
class PocketBaseAuthService;
class WeChatSignInService;
class PreferenceStore;
class TobbinWorkerMailboxReader;

// The settings a backup file carries; each is applied only when present.
struct ImportedSettings {
    std::optional<bool> ambientSound;
    std::optional<bool> autoMinimizeOnFocusStart;
    std::optional<QString> colorSchemeId;
    std::optional<QString> customFontFamily;
    std::optional<AppPaletteSeeds> customPalette;
    std::optional<QString> fontFamilyId;
    std::optional<double> fontScale;
    std::optional<QString> language;
    std::optional<bool> notificationsEnabled;
    std::optional<bool> reduceMotion;
    std::optional<bool> showsCompanionOverlay;
    std::optional<std::int64_t> syncIntervalMinutes;
};

// Named arguments of SettingsController::saveCategory.
struct CategorySaveOptions {
    std::optional<QString> previousId;  // none creates a list
    std::optional<QString> backgroundColorId;
    std::optional<QString> passwordHash;
    bool clearPasswordHash = false;
};

// Named arguments of SettingsController::upsertTobbinWorker.
struct TobbinWorkerEdit {
    TobbinAgentProvider agentProvider = TobbinAgentProvider::cursorAgent;
    bool clearWorkspacePath = false;
    bool enabled = true;
    std::optional<QString> id;  // none or blank adds a worker
    QString name;
    QString systemPrompt;
    std::optional<QString> workspacePath;  // none or blank keeps the stored path
};

// The user's settings, lists and their groups, the pinned list, the supervisor's workers with
// their live status, and the sign-in state. One instance for the whole run.
//
// Every stored setting lives under a "settings." key. Loading starts right after construction
// (on the next turn of the event loop) and ends with `ready()`; setters called before that write
// at once, since the store is open from the start. Every change ends with `changed()`.
//
// Validation failures of edits do not throw: the operation answers false (or none), leaves the
// name of an AppErrorCode in lastErrorKey() and notifies.
class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    Q_PROPERTY(bool languageChosen READ languageChosen NOTIFY changed)
    Q_PROPERTY(QString colorSchemeName READ colorSchemeName NOTIFY changed)
    Q_PROPERTY(bool hasCustomPalette READ hasCustomPalette NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(QString fontFamilyName READ fontFamilyName NOTIFY changed)
    Q_PROPERTY(QString customFontFamily READ customFontFamily WRITE setCustomFontFamily NOTIFY changed)
    Q_PROPERTY(double fontScale READ fontScale WRITE setFontScale NOTIFY changed)
    Q_PROPERTY(bool ambientSound READ ambientSound WRITE setAmbientSound NOTIFY changed)
    Q_PROPERTY(bool showsCompanionOverlay READ showsCompanionOverlay WRITE setShowsCompanionOverlay NOTIFY changed)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled WRITE setNotificationsEnabled NOTIFY changed)
    Q_PROPERTY(bool tobbinResultNotifications READ tobbinResultNotifications WRITE setTobbinResultNotifications NOTIFY changed)
    Q_PROPERTY(bool workerSetupPromptAnswered READ workerSetupPromptAnswered NOTIFY changed)
    Q_PROPERTY(bool tobbinDispatchGuideAnswered READ tobbinDispatchGuideAnswered NOTIFY changed)
    Q_PROPERTY(bool hideTobbinIntroTips READ hideTobbinIntroTips NOTIFY changed)
    Q_PROPERTY(bool skipTodoDeleteConfirm READ skipTodoDeleteConfirm NOTIFY changed)
    Q_PROPERTY(bool expandTodoSubtasks READ expandTodoSubtasks WRITE setExpandTodoSubtasks NOTIFY changed)
    Q_PROPERTY(bool hideTobbinWorkerSetupHint READ hideTobbinWorkerSetupHint NOTIFY changed)
    Q_PROPERTY(bool hideLocalOnlySyncHint READ hideLocalOnlySyncHint NOTIFY changed)
    Q_PROPERTY(bool tobbinMutteringsEnabled READ tobbinMutteringsEnabled WRITE setTobbinMutteringsEnabled NOTIFY changed)
    Q_PROPERTY(QString tobbinName READ tobbinName NOTIFY changed)
    Q_PROPERTY(bool autoMinimizeOnFocusStart READ autoMinimizeOnFocusStart WRITE setAutoMinimizeOnFocusStart NOTIFY changed)
    Q_PROPERTY(int syncIntervalMinutes READ syncIntervalMinutes WRITE setSyncIntervalMinutes NOTIFY changed)
    Q_PROPERTY(bool autoColdArchiveEnabled READ autoColdArchiveEnabled WRITE setAutoColdArchiveEnabled NOTIFY changed)
    Q_PROPERTY(int recentlyUpdatedWindowMinutes READ recentlyUpdatedWindowMinutes WRITE setRecentlyUpdatedWindowMinutes NOTIFY changed)
    Q_PROPERTY(bool pinnedListWidgetGuideSeen READ pinnedListWidgetGuideSeen NOTIFY changed)
    Q_PROPERTY(QString profileAvatarId READ profileAvatarId NOTIFY changed)
    Q_PROPERTY(QString lastErrorKey READ lastErrorKeyText NOTIFY changed)
    Q_PROPERTY(bool checkingTobbinStatus READ checkingTobbinStatus NOTIFY changed)
    Q_PROPERTY(bool ready READ isReady NOTIFY changed)
    Q_PROPERTY(QString accountRegion READ accountRegionText NOTIFY changed)
    Q_PROPERTY(QString syncUserId READ syncUserIdText NOTIFY changed)
    Q_PROPERTY(QString syncUserEmail READ syncUserEmailText NOTIFY changed)
    Q_PROPERTY(QString syncUserName READ syncUserNameText NOTIFY changed)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY changed)
    Q_PROPERTY(bool isSyncAuthenticating READ isSyncAuthenticating NOTIFY changed)
    Q_PROPERTY(bool isUpdatingSyncUserName READ isUpdatingSyncUserName NOTIFY changed)
    Q_PROPERTY(bool isDeletingAccount READ isDeletingAccount NOTIFY changed)
    Q_PROPERTY(bool isFullSyncing READ isFullSyncing NOTIFY changed)
    Q_PROPERTY(bool isInitialSyncing READ isInitialSyncing NOTIFY changed)
    Q_PROPERTY(bool authResolved READ authResolved NOTIFY changed)
    Q_PROPERTY(QString lastSyncError READ lastSyncErrorText NOTIFY changed)
    Q_PROPERTY(QString lastRejectedRecordTitle READ lastRejectedRecordTitleText NOTIFY changed)
    Q_PROPERTY(bool syncConfigured READ syncConfigured NOTIFY changed)
    Q_PROPERTY(bool usesPasswordAuth READ usesPasswordAuth NOTIFY changed)
    Q_PROPERTY(bool usesEmailOtpAuth READ usesEmailOtpAuth CONSTANT)
    Q_PROPERTY(bool showsAppleSignIn READ showsAppleSignIn CONSTANT)
    Q_PROPERTY(bool showsGoogleSignIn READ showsGoogleSignIn CONSTANT)
    Q_PROPERTY(bool showsWeChatSignIn READ showsWeChatSignIn NOTIFY changed)

public:
    // ---- settings keys -------------------------------------------------------------------------
    struct Keys {
        static const QString language, colorScheme, customPalette, reduceMotion, fontFamilyId, customFontFamily,
            fontScale, ambientSound, companionOverlay, notifications, tobbinResultNotifications, tobbinUsagePreference,
            workerSetupPromptAnswered, tobbinDispatchGuideAnswered, hideTobbinIntroTips, skipTodoDeleteConfirm,
            expandTodoSubtasks, hideTobbinWorkerSetupHint, hideLocalOnlySyncHint, tobbinMutteringsEnabled, tobbinName,
            autoMinimize, syncIntervalMinutes, autoColdArchiveEnabled, recentlyUpdatedWindowMinutes,
            homeListsLayoutMode, homeListsGridSize, pinnedListId, pinnedListWidgetGuideSeen, splitSelectedListId,
            todoCategories, tobbinWorkers, tobbinWorkspacePath, tobbinAgentProvider, profileAvatarId, accountRegion,
            accountRegionChosen, syncUserId, syncUserEmail, syncUserName;
    };

    // The store may be null: a platform without a preference store keeps every construction value
    // and writes nothing.
    explicit SettingsController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock = Clock::system(),
                                QObject *parent = nullptr);
    ~SettingsController() override;

    // Completes once loading has ended, successfully or not.
    ReadySignal &ready() { return *m_ready; }
    bool isReady() const { return m_ready->isSet(); }

    // ---- services and the root's callbacks -------------------------------------------------------
    // Each callback is called only when set, without waiting, and nothing it throws reaches the
    // controller.
    void setIsSignedInQuery(std::function<bool()> query) { m_isSignedInQuery = std::move(query); }
    void setOnCategoriesChanged(std::function<void()> callback) { m_onCategoriesChanged = std::move(callback); }
    void setOnTobbinWorkersChanged(std::function<void()> callback) { m_onTobbinWorkersChanged = std::move(callback); }
    void setOnAccountRegionChanged(std::function<void()> callback) { m_onAccountRegionChanged = std::move(callback); }
    // What the root removes when it is disposed: every callback but the signed-in query.
    void clearRootCallbacks();
    // Reads the local workers' mailboxes for refreshLocalWorkerStatuses().
    void setMailboxReader(std::shared_ptr<TobbinWorkerMailboxReader> reader) { m_mailboxReader = std::move(reader); }
    // This installation's device id, which a worker saved here without a home device takes.
    void setDeviceIdProvider(std::function<QCoro::Task<QString>()> provider) { m_deviceIdProvider = std::move(provider); }
    // The bound on each worker's mailbox read during a status refresh (2 s).
    void setWorkerStatusProbeTimeout(std::chrono::milliseconds timeout) { m_probeTimeout = timeout; }
    std::chrono::milliseconds workerStatusProbeTimeout() const { return m_probeTimeout; }

    // ---- preferences -----------------------------------------------------------------------------
    AppLanguage language() const { return m_language; }
    QString languageCode() const { return appLanguageStorageCode(m_language); }
    bool languageChosen() const { return m_languageChosen; }
    AppColorSchemeId colorSchemeId() const { return m_colorSchemeId; }
    QString colorSchemeName() const { return appColorSchemeIdName(m_colorSchemeId); }
    const AppPaletteSeeds &customPalette() const { return m_customPalette; }
    bool hasCustomPalette() const { return m_hasCustomPalette; }
    bool reduceMotion() const { return m_reduceMotion; }
    AppFontFamilyId fontFamilyId() const { return m_fontFamilyId; }
    QString fontFamilyName() const { return appFontFamilyIdName(m_fontFamilyId); }
    const QString &customFontFamily() const { return m_customFontFamily; }
    double fontScale() const { return m_fontScale; }
    bool ambientSound() const { return m_ambientSound; }
    bool showsCompanionOverlay() const { return m_showsCompanionOverlay; }
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    bool tobbinResultNotifications() const { return m_tobbinResultNotifications; }
    std::optional<TobbinUsagePreference> tobbinUsagePreference() const { return m_tobbinUsagePreference; }
    bool workerSetupPromptAnswered() const { return m_workerSetupPromptAnswered; }
    bool tobbinDispatchGuideAnswered() const { return m_tobbinDispatchGuideAnswered; }
    bool hideTobbinIntroTips() const { return m_hideTobbinIntroTips; }
    bool skipTodoDeleteConfirm() const { return m_skipTodoDeleteConfirm; }
    bool expandTodoSubtasks() const { return m_expandTodoSubtasks; }
    bool hideTobbinWorkerSetupHint() const { return m_hideTobbinWorkerSetupHint; }
    bool hideLocalOnlySyncHint() const { return m_hideLocalOnlySyncHint; }
    bool tobbinMutteringsEnabled() const { return m_tobbinMutteringsEnabled; }
    // The stored supervisor name; empty means the default name.
    const QString &tobbinName() const { return m_tobbinName; }
    bool autoMinimizeOnFocusStart() const { return m_autoMinimizeOnFocusStart; }
    // 0 means no periodic sync.
    int syncIntervalMinutes() const { return m_syncIntervalMinutes; }
    bool autoColdArchiveEnabled() const { return m_autoColdArchiveEnabled; }
    int recentlyUpdatedWindowMinutes() const { return m_recentlyUpdatedWindowMinutes; }
    HomeListsLayoutMode homeListsLayoutMode() const { return m_homeListsLayoutMode; }
    HomeListsGridSize homeListsGridSize() const { return m_homeListsGridSize; }
    const std::optional<QString> &splitSelectedListId() const { return m_splitSelectedListId; }
    const QString &profileAvatarId() const { return m_profileAvatarId; }

    AppPalette palette() const;
    AppFontSpec appFontSpec() const;
    AppPaletteSeeds initialSeedsForCustomEditor() const;

    void setLanguage(AppLanguage language);
    void setColorSchemeId(AppColorSchemeId id);
    void applyCustomPalette(const AppPaletteSeeds &seeds);
    Q_INVOKABLE void setReduceMotion(bool value);
    void setFontFamilyId(AppFontFamilyId id);
    Q_INVOKABLE void setCustomFontFamily(const QString &family);
    Q_INVOKABLE void setFontScale(double scale);
    Q_INVOKABLE void resetFontScale();
    Q_INVOKABLE void setAmbientSound(bool value);
    Q_INVOKABLE void setShowsCompanionOverlay(bool value);
    Q_INVOKABLE void setNotificationsEnabled(bool value);
    Q_INVOKABLE void setTobbinResultNotifications(bool value);
    Q_INVOKABLE void setExpandTodoSubtasks(bool value);
    Q_INVOKABLE void setTobbinMutteringsEnabled(bool value);
    Q_INVOKABLE void setAutoMinimizeOnFocusStart(bool value);
    // One-way flags: nothing sets them back to false.
    Q_INVOKABLE void setHideTobbinWorkerSetupHint();
    Q_INVOKABLE void setHideLocalOnlySyncHint();
    Q_INVOKABLE void setSkipTodoDeleteConfirm();
    Q_INVOKABLE void setWorkerSetupPromptAnswered();
    Q_INVOKABLE void setHideTobbinIntroTips();
    Q_INVOKABLE void setTobbinDispatchGuideAnswered();
    void setTobbinUsagePreference(std::optional<TobbinUsagePreference> preference);
    // A value below 0 is taken as 0 (no periodic sync).
    Q_INVOKABLE void setSyncIntervalMinutes(int minutes);
    Q_INVOKABLE void setAutoColdArchiveEnabled(bool value);
    Q_INVOKABLE void setRecentlyUpdatedWindowMinutes(int minutes);
    void setHomeListsLayoutMode(HomeListsLayoutMode mode);
    void setHomeListsGridSize(HomeListsGridSize size);
    Q_INVOKABLE void setSplitSelectedListId(const QString &id);
    void setProfileAvatarId(const std::optional<QString> &id);

    // The allowed windows of the "Recently updated" list, in minutes.
    static const QList<int> &recentlyUpdatedWindows();
    // None gives 120; an allowed value is kept; any other the nearest window (the smaller on a tie).
    static int normalizeRecentlyUpdatedWindowMinutes(std::optional<std::int64_t> minutes);

    void applyImportedSettings(const ImportedSettings &settings);

    // The last validation failure (an AppErrorCode name) or a status-check message; none after a
    // successful edit.
    const std::optional<QString> &lastErrorKey() const { return m_lastErrorKey; }
    QString lastErrorKeyText() const { return m_lastErrorKey.value_or(QString()); }

    // ---- lists and the pinned list -----------------------------------------------------------------
    const QList<TodoCategory> &categories() const { return m_categories; }
    const std::optional<QString> &pinnedListId() const { return m_pinnedListId; }
    bool pinnedListWidgetGuideSeen() const { return m_pinnedListWidgetGuideSeen; }

    // Creates or edits a list. False with "categoryNameInvalid" (name blank or over 20, note over
    // 500, name of another list) or "syncQuotaListExceeded" (creating while signed in with 100 lists).
    bool saveCategory(const QString &iconId, const QString &name, const QString &note, const CategorySaveOptions &options = {});
    bool deleteCategory(const QString &id);
    bool setCategoryCollapsed(const QString &id, bool collapsed);
    // A drag among the expanded named lists; `to` counts places before the moved list is taken out.
    bool reorderCategories(int from, int to);
    void ensureCategoryIds();
    void applyImportedCategories(const QList<TodoCategory> &lists, bool queueSync);
    void applySyncedCategories(const QList<TodoCategory> &lists);
    void applySyncedPinnedListId(const std::optional<QString> &id, bool carried);
    void replaceCategoriesForAccountSwitch(const QList<TodoCategory> &lists);
    bool setPinnedListId(const std::optional<QString> &id);
    void ensurePinnedListStillValid(bool queueSync);
    Q_INVOKABLE void markPinnedListWidgetGuideSeen();

    // ---- list groups ------------------------------------------------------------------------------
    std::optional<QString> addTodoGroup(const QString &listId, const QString &name);
    bool renameTodoGroup(const QString &listId, const QString &groupId, const QString &name);
    bool deleteTodoGroup(const QString &listId, const QString &groupId);
    bool moveTodoGroup(const QString &listId, const QString &groupId, bool up);
    bool setTodoGroupCollapsed(const QString &listId, const QString &groupId, bool collapsed);
    bool setTodoGroupSortMode(const QString &listId, const QString &groupId, TodoGroupSortMode mode);

    // ---- supervisor workers -------------------------------------------------------------------------
    const QList<TobbinWorker> &tobbinWorkers() const { return m_workers; }
    const QList<TobbinWorkerPresenceRecord> &tobbinWorkerPresenceRecords() const { return m_presenceRecords; }
    const std::optional<Instant> &tobbinWorkerPresenceFetchedAt() const { return m_presenceFetchedAt; }

    // False with "workerNameEmptyOrTooLong", "workerPromptTooLong" or "workerNameDuplicate".
    bool upsertTobbinWorker(const TobbinWorkerEdit &edit);
    bool deleteTobbinWorker(const QString &id);
    std::optional<TobbinWorker> tobbinWorkerById(const QString &id) const;
    void replaceTobbinWorkers(const QList<TobbinWorker> &workers);
    void replaceTobbinWorkersForAccountSwitch(const QList<TobbinWorker> &workers);
    QList<TobbinWorker> enabledTobbinWorkers() const;
    QList<TobbinWorker> availableTobbinWorkers() const;
    QList<TobbinWorker> localRunnableTobbinWorkers() const;
    QList<TobbinWorker> onlineLocalTobbinWorkers() const;
    bool hasConfiguredTobbinWorker() const { return !m_workers.isEmpty(); }
    // Equal ignoring updatedAt.
    static bool tobbinWorkersEqual(const QList<TobbinWorker> &a, const QList<TobbinWorker> &b);

    TobbinWorkerStatusDescription statusForWorker(const TobbinWorker &worker) const;
    void updateTobbinWorkerSnapshot(const QString &workerId, const TobbinMailboxSnapshot &snapshot);
    void updateTobbinWorkerUnavailable(const QString &workerId);
    void updateTobbinWorkerPresenceRecords(const QList<TobbinWorkerPresenceRecord> &records,
                                           const std::optional<Instant> &fetchedAt);
    // Probes each local runnable worker's mailbox in turn, each bounded by the probe timeout.
    // Never fails.
    QCoro::Task<> refreshLocalWorkerStatuses();
    bool checkingTobbinStatus() const { return m_checkingTobbinStatus; }
    const std::optional<QString> &checkingTobbinWorkerId() const { return m_checkingTobbinWorkerId; }
    void setCheckingTobbinStatus(bool checking, const std::optional<QString> &workerId = std::nullopt);

    // False with "tobbinNameTooLong" for more than 12 characters; "" restores the default.
    Q_INVOKABLE bool setTobbinName(const QString &name);
    QString tobbinDisplayName(const QString &defaultName) const;

    // ---- account, sign-in and region (settings_controller_account.cpp) ------------------------------
    AccountRegion accountRegion() const { return m_accountRegion; }
    QString accountRegionText() const { return accountRegionName(m_accountRegion); }
    // Signed in exactly when set.
    const std::optional<QString> &syncUserId() const { return m_syncUserId; }
    const std::optional<QString> &syncUserEmail() const { return m_syncUserEmail; }
    const std::optional<QString> &syncUserName() const { return m_syncUserName; }
    QString syncUserIdText() const { return m_syncUserId.value_or(QString()); }
    QString syncUserEmailText() const { return m_syncUserEmail.value_or(QString()); }
    QString syncUserNameText() const { return m_syncUserName.value_or(QString()); }
    bool isSignedIn() const { return m_syncUserId.has_value(); }
    const SyncAuthProviders &authProviders() const { return m_authProviders; }
    bool isSyncAuthenticating() const { return m_isSyncAuthenticating; }
    bool isUpdatingSyncUserName() const { return m_isUpdatingSyncUserName; }
    bool isDeletingAccount() const { return m_isDeletingAccount; }
    bool isFullSyncing() const { return m_isFullSyncing; }
    bool isInitialSyncing() const { return m_isInitialSyncing; }
    // Settled once the start-up check of a stored sign-in has finished.
    bool authResolved() const { return m_authResolved; }
    const std::optional<QString> &lastSyncError() const { return m_lastSyncError; }
    const std::optional<QString> &lastRejectedRecordTitle() const { return m_lastRejectedRecordTitle; }
    QString lastSyncErrorText() const { return m_lastSyncError.value_or(QString()); }
    QString lastRejectedRecordTitleText() const { return m_lastRejectedRecordTitle.value_or(QString()); }

    SyncBackendConfig syncBackend() const;
    bool syncConfigured() const;
    bool usesPasswordAuth() const;
    bool usesEmailOtpAuth() const { return false; }
    bool showsAppleSignIn() const { return false; }
    bool showsGoogleSignIn() const { return false; }
    bool showsWeChatSignIn() const;

    // Where each region's backend is (tests point it at a local server).
    void setBackendConfigProvider(std::function<SyncBackendConfig(AccountRegion)> provider);
    // What decides the default region when nobody chose one.
    void setRegionSources(std::shared_ptr<DevicePreferredLanguages> languages,
                          std::shared_ptr<AppStorefrontCountry> storefront);
    // The WeChat sign-in service; the run's shared one unless set.
    void setWeChatSignInService(std::shared_ptr<WeChatSignInService> service);

    // The sign-in status check; never raises, settles authResolved.
    QCoro::Task<> refreshSyncStatus();
    // Changes the region while nobody is signed in.
    void setAccountRegion(AccountRegion region);
    Q_INVOKABLE void setAccountRegionName(const QString &name) { setAccountRegion(accountRegionFromStorage(name)); }

    // Sign-in. Failures are raised: AppError (shown through its localised text) or StateError.
    QCoro::Task<> signInWithPassword(QString email, QString password);
    QCoro::Task<QString> registerWithPassword(QString email, QString name, QString password);  // the code id
    QCoro::Task<QString> requestPocketBaseEmailOtp(QString email);                             // the code id
    QCoro::Task<> confirmPocketBaseEmailOtp(QString code, QString otpId);
    QCoro::Task<> resetPocketBasePassword(QString code, QString email, QString otpId, QString password,
                                          QString passwordConfirm);
    QCoro::Task<> requestEmailOtp(QString email);
    QCoro::Task<> verifyEmailOtp(QString code);
    QCoro::Task<> signInWithWeChat();
    // Completes a WeChat sign-in whose callback arrived while nobody waited; true when it did.
    QCoro::Task<bool> completeWeChatWebRedirectIfPresent();
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signInWithApple();

    // Account.
    QCoro::Task<> requestBindEmail(QString email);
    QCoro::Task<> confirmBindEmail(QString code, QString email, QString password, QString passwordConfirm);
    QCoro::Task<> unlinkWeChat();
    // A second call while one runs returns at once.
    QCoro::Task<> updateSyncUserName(QString name);
    QCoro::Task<> deleteAccount();
    QCoro::Task<> signOutSync();

    // What the root reports of each sync pass; each notifies only on a change.
    void setLastSyncError(const std::optional<QString> &error);
    void setLastRejectedRecordTitle(const std::optional<QString> &title);
    void setFullSyncing(bool value);
    void setInitialSyncing(bool value);
    void setSyncAuthenticating(bool value);

signals:
    void changed();
    // The language notifier: fires when `language()` takes another value.
    void languageChanged();

private:
    // Loading.
    QCoro::Task<> load();
    void loadPreferences(PreferenceStore &store);
    QList<TobbinWorker> loadTobbinWorkers(PreferenceStore &store);
    void applyLoadedLanguage(const std::optional<QString> &stored);
    QList<TodoCategory> loadStoredCategories(PreferenceStore &store);
    // The account members' part of loading.
    QCoro::Task<AccountRegion> resolveAccountRegion(PreferenceStore &store);
    void refreshWeChatAvailability();
    void finishAuthResolution();
    // Account.
    PocketBaseAuthService &pocketAuth();
    QCoro::Task<> refreshSyncUserProfile();
    void rememberAccountRegion();
    void clearSyncSessionLocally();
    void clearProfileFields();
    void removeProfileKeys();
    void requireSyncConfigured(const char *refusal) const;
    WeChatSignInService &weChatAuth();
    QCoro::Task<> completeWeChatCredential(QString code);
    QCoro::Task<> runAuthenticating(std::function<QCoro::Task<>()> operation);

    void notify() { emit changed(); }
    void save(const std::function<void(PreferenceStore &)> &action);
    void setBool(bool value, const QString &key, bool &field);
    void assignLanguage(AppLanguage language);
    void setLastErrorKey(std::optional<QString> key) { m_lastErrorKey = std::move(key); }
    void callRoot(const std::function<void()> &callback);

    // Lists.
    void persistCategories(bool queueSync);
    void persistPinnedListId(bool queueSync);
    static bool categoriesEqual(const QList<TodoCategory> &a, const QList<TodoCategory> &b);
    QList<TodoCategory> normalizeIncomingCategories(const QList<TodoCategory> &lists) const;
    bool isPinnableId(const QString &id) const;
    int indexOfCategory(const QString &id) const;
    void storeGroups(int listIndex, const QList<TodoListGroup> &groups);

    // Workers.
    void persistTobbinWorkers(bool queueSync);
    QCoro::Task<> fillHomeDevice(QString workerId);
    static QCoro::Task<> probeWorker(QPointer<SettingsController> self, std::shared_ptr<TobbinWorkerMailboxReader> reader,
                                     TobbinWorker worker, std::shared_ptr<ReadySignal> done,
                                     std::shared_ptr<bool> timedOut);

    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<Clock> m_clock;
    ReadySignal *m_ready;
    std::shared_ptr<TobbinWorkerMailboxReader> m_mailboxReader;
    std::function<QCoro::Task<QString>()> m_deviceIdProvider;
    std::chrono::milliseconds m_probeTimeout{2000};

    std::function<bool()> m_isSignedInQuery;
    std::function<void()> m_onCategoriesChanged;
    std::function<void()> m_onTobbinWorkersChanged;
    std::function<void()> m_onAccountRegionChanged;

    AppLanguage m_language = AppLanguage::simplifiedChinese;
    bool m_languageChosen = false;
    AppColorSchemeId m_colorSchemeId = AppColorSchemeId::douban;
    AppPaletteSeeds m_customPalette = AppPaletteSeeds::defaults();
    bool m_hasCustomPalette = false;
    bool m_reduceMotion = false;
    AppFontFamilyId m_fontFamilyId = AppFontFamilyId::system;
    QString m_customFontFamily;
    double m_fontScale = 1.0;
    bool m_ambientSound = false;
    bool m_showsCompanionOverlay = true;
    bool m_notificationsEnabled = false;
    bool m_tobbinResultNotifications = true;
    std::optional<TobbinUsagePreference> m_tobbinUsagePreference;
    bool m_workerSetupPromptAnswered = false;
    bool m_tobbinDispatchGuideAnswered = false;
    bool m_hideTobbinIntroTips = false;
    bool m_skipTodoDeleteConfirm = false;
    bool m_expandTodoSubtasks = false;
    bool m_hideTobbinWorkerSetupHint = false;
    bool m_hideLocalOnlySyncHint = false;
    bool m_tobbinMutteringsEnabled = true;
    QString m_tobbinName;
    bool m_autoMinimizeOnFocusStart = false;
    int m_syncIntervalMinutes = 5;
    bool m_autoColdArchiveEnabled = true;
    int m_recentlyUpdatedWindowMinutes = 120;
    HomeListsLayoutMode m_homeListsLayoutMode = HomeListsLayoutMode::list;
    HomeListsGridSize m_homeListsGridSize = HomeListsGridSize::medium;
    std::optional<QString> m_pinnedListId;
    bool m_pinnedListWidgetGuideSeen = false;
    std::optional<QString> m_splitSelectedListId;
    QList<TodoCategory> m_categories;
    QString m_profileAvatarId = QStringLiteral("brand");
    std::optional<QString> m_lastErrorKey;

    QList<TobbinWorker> m_workers;
    QList<TobbinWorkerPresenceRecord> m_presenceRecords;
    std::optional<Instant> m_presenceFetchedAt;
    QHash<QString, TobbinWorkerStatusDescription> m_workerStatus;
    bool m_checkingTobbinStatus = false;
    std::optional<QString> m_checkingTobbinWorkerId;

    AccountRegion m_accountRegion = AccountRegion::international;
    std::optional<QString> m_syncUserId;
    std::optional<QString> m_syncUserEmail;
    std::optional<QString> m_syncUserName;
    SyncAuthProviders m_authProviders;
    bool m_isSyncAuthenticating = false;
    bool m_isUpdatingSyncUserName = false;
    bool m_isDeletingAccount = false;
    bool m_isFullSyncing = false;
    bool m_isInitialSyncing = false;
    bool m_authResolved = false;
    std::optional<QString> m_lastSyncError;
    std::optional<QString> m_lastRejectedRecordTitle;
    std::function<SyncBackendConfig(AccountRegion)> m_backendConfigProvider;
    std::shared_ptr<DevicePreferredLanguages> m_deviceLanguages;
    std::shared_ptr<AppStorefrontCountry> m_storefront;
    std::shared_ptr<PocketBaseAuthService> m_pocketAuth;
    std::shared_ptr<CloudBaseAuthService> m_cloudAuth;
    std::shared_ptr<WeChatSignInService> m_weChatAuth;
};

// Look-ups on a list of lists.
namespace TodoCategoryListX {
// The first list whose id equals `id` exactly.
std::optional<TodoCategory> categoryById(const QList<TodoCategory> &lists, const QString &id);
// That list's name, else the id itself.
QString displayNameForId(const QList<TodoCategory> &lists, const QString &id);
// The lists' ids in list order, each once.
QStringList ids(const QList<TodoCategory> &lists);
}  // namespace TodoCategoryListX

// SHA-256 of the passcode's UTF-8 bytes as 64 lowercase hexadecimal digits.
QString hashCategoryPassword(const QString &passcode);

struct ProposedTodoCategories {
    QList<TodoCategory> categories;  // the lists with a placeholder for each new name
    QStringList ids;                 // one per kept (non-blank) name
};
// For each non-blank trimmed name, the id of the first list named exactly so, else a placeholder
// list "pending_todo_cat:" + name with the icon, appended to a copy of the lists.
ProposedTodoCategories mergeProposedTodoCategories(const QList<TodoCategory> &lists, const QString &iconId,
                                                   const QStringList &names);

// The supervisor's display name with the default of the given texts' language.
QString tobbinNameOf(const AppLocalizations &localizations, const SettingsController &settings);
