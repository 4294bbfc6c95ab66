#include "application/state/settings_controller.h"

#include "core/json/json_reader.h"
#include "core/profile_avatar.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "core/app_error.h"

#include <QtCore/QPointer>
#include <climits>

#define QUILLMERE_SETTINGS_KEY(member, text) const QString SettingsController::Keys::member = QStringLiteral(text);
QUILLMERE_SETTINGS_KEY(language, "settings.language")
QUILLMERE_SETTINGS_KEY(colorScheme, "settings.colorScheme")
QUILLMERE_SETTINGS_KEY(customPalette, "settings.customPalette")
QUILLMERE_SETTINGS_KEY(reduceMotion, "settings.reduceMotion")
QUILLMERE_SETTINGS_KEY(fontFamilyId, "settings.fontFamilyId")
QUILLMERE_SETTINGS_KEY(customFontFamily, "settings.customFontFamily")
QUILLMERE_SETTINGS_KEY(fontScale, "settings.fontScale")
QUILLMERE_SETTINGS_KEY(ambientSound, "settings.ambientSound")
QUILLMERE_SETTINGS_KEY(companionOverlay, "settings.companionOverlay")
QUILLMERE_SETTINGS_KEY(notifications, "settings.notifications")
QUILLMERE_SETTINGS_KEY(tobbinResultNotifications, "settings.tobbinResultNotifications")
QUILLMERE_SETTINGS_KEY(tobbinUsagePreference, "settings.tobbinUsagePreference")
QUILLMERE_SETTINGS_KEY(workerSetupPromptAnswered, "settings.workerSetupPromptAnswered")
QUILLMERE_SETTINGS_KEY(tobbinDispatchGuideAnswered, "settings.tobbinDispatchGuideAnswered")
QUILLMERE_SETTINGS_KEY(hideTobbinIntroTips, "settings.hideTobbinIntroTips")
QUILLMERE_SETTINGS_KEY(skipTodoDeleteConfirm, "settings.skipTodoDeleteConfirm")
QUILLMERE_SETTINGS_KEY(expandTodoSubtasks, "settings.expandTodoSubtasks")
QUILLMERE_SETTINGS_KEY(hideTobbinWorkerSetupHint, "settings.hideTobbinWorkerSetupHint")
QUILLMERE_SETTINGS_KEY(hideLocalOnlySyncHint, "settings.hideLocalOnlySyncHint")
QUILLMERE_SETTINGS_KEY(tobbinMutteringsEnabled, "settings.tobbinMutteringsEnabled")
QUILLMERE_SETTINGS_KEY(tobbinName, "settings.tobbinName")
QUILLMERE_SETTINGS_KEY(autoMinimize, "settings.autoMinimize")
QUILLMERE_SETTINGS_KEY(syncIntervalMinutes, "settings.syncIntervalMinutes")
QUILLMERE_SETTINGS_KEY(autoColdArchiveEnabled, "settings.autoColdArchiveEnabled")
QUILLMERE_SETTINGS_KEY(recentlyUpdatedWindowMinutes, "settings.recentlyUpdatedWindowMinutes")
QUILLMERE_SETTINGS_KEY(homeListsLayoutMode, "settings.homeListsLayoutMode")
QUILLMERE_SETTINGS_KEY(homeListsGridSize, "settings.homeListsGridSize")
QUILLMERE_SETTINGS_KEY(pinnedListId, "settings.pinnedListId")
QUILLMERE_SETTINGS_KEY(pinnedListWidgetGuideSeen, "settings.pinnedListWidgetGuideSeen")
QUILLMERE_SETTINGS_KEY(splitSelectedListId, "settings.splitSelectedListId")
QUILLMERE_SETTINGS_KEY(todoCategories, "settings.todoCategories")
QUILLMERE_SETTINGS_KEY(tobbinWorkers, "settings.tobbinWorkers")
QUILLMERE_SETTINGS_KEY(tobbinWorkspacePath, "settings.tobbinWorkspacePath")
QUILLMERE_SETTINGS_KEY(tobbinAgentProvider, "settings.tobbinAgentProvider")
QUILLMERE_SETTINGS_KEY(profileAvatarId, "settings.profileAvatarId")
QUILLMERE_SETTINGS_KEY(accountRegion, "settings.accountRegion")
QUILLMERE_SETTINGS_KEY(accountRegionChosen, "settings.accountRegionChosen")
#undef QUILLMERE_SETTINGS_KEY

namespace {

int clampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// A negative interval would make a periodic timer fire continuously: it means "no periodic sync".
int normalizeSyncInterval(std::int64_t minutes) { return minutes <= 0 ? 0 : clampToInt(minutes); }

}  // namespace

// ---- construction ----------------------------------------------------------------------------------

SettingsController::SettingsController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock,
                                       QObject *parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_ready(new ReadySignal(this)) {
    // Loading starts on the next turn of the event loop, so whoever constructs the controller can
    // listen before the first notification.
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
}

SettingsController::~SettingsController() = default;

void SettingsController::clearRootCallbacks() {
    m_onCategoriesChanged = nullptr;
    m_onTobbinWorkersChanged = nullptr;
    m_onAccountRegionChanged = nullptr;
}

void SettingsController::callRoot(const std::function<void()> &callback) {
    if (!callback) return;
    try {
        callback();
    } catch (...) {
        // The root's reactions never reach the controller.
    }
}

void SettingsController::save(const std::function<void(PreferenceStore &)> &action) {
    if (m_store) action(*m_store);
}

void SettingsController::setBool(bool value, const QString &key, bool &field) {
    field = value;
    save([&](PreferenceStore &s) { s.setBool(key, value); });
    notify();
}

void SettingsController::assignLanguage(AppLanguage language) {
    const bool differs = language != m_language;
    m_language = language;
    if (differs) emit languageChanged();
}

// ---- loading -----------------------------------------------------------------------------------------

QCoro::Task<> SettingsController::load() {
    QPointer<SettingsController> self(this);
    if (const auto store = m_store) {
        try {
            const std::optional<QString> languageText = store->getString(Keys::language);
            loadPreferences(*store);
            m_workers = loadTobbinWorkers(*store);
            m_profileAvatarId = ProfileAvatarId::normalize(store->getString(Keys::profileAvatarId));
            const AccountRegion region = co_await resolveAccountRegion(*store);
            if (!self) co_return;
            m_accountRegion = region;
            applyLoadedLanguage(languageText);
        } catch (...) {
            // Whatever could not be read keeps its construction value; loading still ends.
        }
        if (!self) co_return;
    }
    m_ready->set();
    notify();
    refreshWeChatAvailability();
    finishAuthResolution();
}

void SettingsController::loadPreferences(PreferenceStore &store) {
    m_colorSchemeId = appColorSchemeIdFromStorage(store.getString(Keys::colorScheme));
    if (const auto text = store.getString(Keys::customPalette); text && !text->trimmed().isEmpty()) {
        if (const auto seeds = AppPaletteSeeds::fromJsonText(text->toUtf8())) {
            m_customPalette = *seeds;
            m_hasCustomPalette = true;
        }
    }
    m_reduceMotion = store.getBool(Keys::reduceMotion).value_or(false);
    m_fontFamilyId = appFontFamilyIdFromStorage(store.getString(Keys::fontFamilyId));
    m_customFontFamily = store.getString(Keys::customFontFamily).value_or(QString()).trimmed();
    m_fontScale = AppTypography::normalizeFontScale(store.getDouble(Keys::fontScale));
    m_ambientSound = store.getBool(Keys::ambientSound).value_or(false);
    m_showsCompanionOverlay = store.getBool(Keys::companionOverlay).value_or(true);
    m_notificationsEnabled = store.getBool(Keys::notifications).value_or(false);
    m_tobbinResultNotifications = store.getBool(Keys::tobbinResultNotifications).value_or(true);
    m_tobbinUsagePreference = tobbinUsagePreferenceFromRaw(store.getString(Keys::tobbinUsagePreference));
    m_workerSetupPromptAnswered = store.getBool(Keys::workerSetupPromptAnswered).value_or(false);
    m_tobbinDispatchGuideAnswered = store.getBool(Keys::tobbinDispatchGuideAnswered).value_or(false);
    m_hideTobbinIntroTips = store.getBool(Keys::hideTobbinIntroTips).value_or(false);
    m_skipTodoDeleteConfirm = store.getBool(Keys::skipTodoDeleteConfirm).value_or(false);
    m_expandTodoSubtasks = store.getBool(Keys::expandTodoSubtasks).value_or(false);
    m_hideTobbinWorkerSetupHint = store.getBool(Keys::hideTobbinWorkerSetupHint).value_or(false);
    m_hideLocalOnlySyncHint = store.getBool(Keys::hideLocalOnlySyncHint).value_or(false);
    m_tobbinMutteringsEnabled = store.getBool(Keys::tobbinMutteringsEnabled).value_or(true);
    m_tobbinName = TobbinName::sanitize(store.getString(Keys::tobbinName).value_or(QString()));
    m_autoMinimizeOnFocusStart = store.getBool(Keys::autoMinimize).value_or(false);
    m_syncIntervalMinutes = normalizeSyncInterval(store.getInt(Keys::syncIntervalMinutes).value_or(5));
    m_autoColdArchiveEnabled = store.getBool(Keys::autoColdArchiveEnabled).value_or(true);
    m_recentlyUpdatedWindowMinutes =
        normalizeRecentlyUpdatedWindowMinutes(store.getInt(Keys::recentlyUpdatedWindowMinutes));
    m_homeListsLayoutMode = homeListsLayoutModeFromStorage(store.getString(Keys::homeListsLayoutMode).value_or(QString()));
    m_homeListsGridSize = homeListsGridSizeFromStorage(store.getString(Keys::homeListsGridSize).value_or(QString()));
    if (const auto pinned = store.getString(Keys::pinnedListId); pinned && !pinned->trimmed().isEmpty()) {
        m_pinnedListId = pinned->trimmed();
    }
    m_pinnedListWidgetGuideSeen = store.getBool(Keys::pinnedListWidgetGuideSeen).value_or(false);
    m_splitSelectedListId = store.getString(Keys::splitSelectedListId);
    m_categories = loadStoredCategories(store);
}

void SettingsController::applyLoadedLanguage(const std::optional<QString> &stored) {
    if (stored && !stored->isEmpty()) {
        m_languageChosen = true;
        assignLanguage(appLanguageFromStorageCode(*stored).value_or(appLanguageFromAccountRegion(m_accountRegion)));
    } else {
        m_languageChosen = false;
        assignLanguage(appLanguageFromAccountRegion(m_accountRegion));
    }
}

// ---- getters -------------------------------------------------------------------------------------------

AppPalette SettingsController::palette() const { return AppPalette::forId(m_colorSchemeId, m_customPalette); }

AppFontSpec SettingsController::appFontSpec() const {
    return AppTypography::resolveFontSpec(m_fontFamilyId, m_customFontFamily);
}

AppPaletteSeeds SettingsController::initialSeedsForCustomEditor() const {
    if (m_hasCustomPalette || m_colorSchemeId == AppColorSchemeId::custom) return m_customPalette;
    return AppPaletteSeeds::fromPalette(AppPalette::forId(m_colorSchemeId));
}

// ---- setters -------------------------------------------------------------------------------------------

void SettingsController::setLanguage(AppLanguage language) {
    m_languageChosen = true;
    assignLanguage(language);
    save([&](PreferenceStore &s) { s.setString(Keys::language, appLanguageStorageCode(language)); });
    notify();
}

void SettingsController::setColorSchemeId(AppColorSchemeId id) {
    if (id == AppColorSchemeId::custom) {
        applyCustomPalette(m_customPalette);
        return;
    }
    if (id == m_colorSchemeId) return;
    m_colorSchemeId = id;
    save([&](PreferenceStore &s) { s.setString(Keys::colorScheme, appColorSchemeIdName(id)); });
    notify();
}

void SettingsController::applyCustomPalette(const AppPaletteSeeds &seeds) {
    if (m_colorSchemeId == AppColorSchemeId::custom && m_hasCustomPalette && seeds == m_customPalette) return;
    m_customPalette = seeds;
    m_hasCustomPalette = true;
    m_colorSchemeId = AppColorSchemeId::custom;
    save([&](PreferenceStore &s) {
        s.setString(Keys::colorScheme, appColorSchemeIdName(AppColorSchemeId::custom));
        s.setString(Keys::customPalette, QString::fromUtf8(seeds.toJsonText()));
    });
    notify();
}

void SettingsController::setReduceMotion(bool value) { setBool(value, Keys::reduceMotion, m_reduceMotion); }

void SettingsController::setFontFamilyId(AppFontFamilyId id) {
    if (id == AppFontFamilyId::custom && m_customFontFamily.isEmpty()) return;
    if (id == m_fontFamilyId) return;
    m_fontFamilyId = id;
    save([&](PreferenceStore &s) { s.setString(Keys::fontFamilyId, appFontFamilyIdName(id)); });
    notify();
}

void SettingsController::setCustomFontFamily(const QString &family) {
    const QString name = family.trimmed();
    if (name.isEmpty()) return;
    if (m_fontFamilyId == AppFontFamilyId::custom && m_customFontFamily == name) return;
    m_customFontFamily = name;
    m_fontFamilyId = AppFontFamilyId::custom;
    save([&](PreferenceStore &s) {
        s.setString(Keys::customFontFamily, name);
        s.setString(Keys::fontFamilyId, appFontFamilyIdName(AppFontFamilyId::custom));
    });
    notify();
}

void SettingsController::setFontScale(double scale) {
    const double normalized = AppTypography::normalizeFontScale(scale);
    if (normalized == m_fontScale) return;
    m_fontScale = normalized;
    save([&](PreferenceStore &s) { s.setDouble(Keys::fontScale, normalized); });
    notify();
}

void SettingsController::resetFontScale() { setFontScale(1.0); }

void SettingsController::setAmbientSound(bool value) { setBool(value, Keys::ambientSound, m_ambientSound); }
void SettingsController::setShowsCompanionOverlay(bool value) {
    setBool(value, Keys::companionOverlay, m_showsCompanionOverlay);
}
void SettingsController::setNotificationsEnabled(bool value) {
    setBool(value, Keys::notifications, m_notificationsEnabled);
}
void SettingsController::setTobbinResultNotifications(bool value) {
    setBool(value, Keys::tobbinResultNotifications, m_tobbinResultNotifications);
}
void SettingsController::setExpandTodoSubtasks(bool value) {
    setBool(value, Keys::expandTodoSubtasks, m_expandTodoSubtasks);
}
void SettingsController::setTobbinMutteringsEnabled(bool value) {
    setBool(value, Keys::tobbinMutteringsEnabled, m_tobbinMutteringsEnabled);
}
void SettingsController::setAutoMinimizeOnFocusStart(bool value) {
    setBool(value, Keys::autoMinimize, m_autoMinimizeOnFocusStart);
}
void SettingsController::setHideTobbinWorkerSetupHint() {
    setBool(true, Keys::hideTobbinWorkerSetupHint, m_hideTobbinWorkerSetupHint);
}
void SettingsController::setHideLocalOnlySyncHint() { setBool(true, Keys::hideLocalOnlySyncHint, m_hideLocalOnlySyncHint); }
void SettingsController::setSkipTodoDeleteConfirm() { setBool(true, Keys::skipTodoDeleteConfirm, m_skipTodoDeleteConfirm); }
void SettingsController::setWorkerSetupPromptAnswered() {
    setBool(true, Keys::workerSetupPromptAnswered, m_workerSetupPromptAnswered);
}
void SettingsController::setHideTobbinIntroTips() { setBool(true, Keys::hideTobbinIntroTips, m_hideTobbinIntroTips); }
void SettingsController::setTobbinDispatchGuideAnswered() {
    setBool(true, Keys::tobbinDispatchGuideAnswered, m_tobbinDispatchGuideAnswered);
}

void SettingsController::setTobbinUsagePreference(std::optional<TobbinUsagePreference> preference) {
    m_tobbinUsagePreference = preference;
    // Choosing to delegate without a usable worker asks the set-up question again, this run only.
    if (preference == TobbinUsagePreference::delegate && availableTobbinWorkers().isEmpty()) {
        m_workerSetupPromptAnswered = false;
    }
    save([&](PreferenceStore &s) {
        s.setString(Keys::tobbinUsagePreference, preference ? tobbinUsagePreferenceName(*preference) : QString());
    });
    notify();
}

void SettingsController::setSyncIntervalMinutes(int minutes) {
    m_syncIntervalMinutes = normalizeSyncInterval(minutes);
    save([&](PreferenceStore &s) { s.setInt(Keys::syncIntervalMinutes, m_syncIntervalMinutes); });
    notify();
}

void SettingsController::setAutoColdArchiveEnabled(bool value) {
    setBool(value, Keys::autoColdArchiveEnabled, m_autoColdArchiveEnabled);
}

void SettingsController::setRecentlyUpdatedWindowMinutes(int minutes) {
    const int normalized = normalizeRecentlyUpdatedWindowMinutes(minutes);
    if (normalized == m_recentlyUpdatedWindowMinutes) return;
    m_recentlyUpdatedWindowMinutes = normalized;
    save([&](PreferenceStore &s) { s.setInt(Keys::recentlyUpdatedWindowMinutes, normalized); });
    notify();
}

void SettingsController::setHomeListsLayoutMode(HomeListsLayoutMode mode) {
    if (mode == m_homeListsLayoutMode) return;
    m_homeListsLayoutMode = mode;
    save([&](PreferenceStore &s) { s.setString(Keys::homeListsLayoutMode, homeListsLayoutModeName(mode)); });
    notify();
}

void SettingsController::setHomeListsGridSize(HomeListsGridSize size) {
    if (size == m_homeListsGridSize) return;
    m_homeListsGridSize = size;
    save([&](PreferenceStore &s) { s.setString(Keys::homeListsGridSize, homeListsGridSizeName(size)); });
    notify();
}

void SettingsController::setSplitSelectedListId(const QString &id) {
    if (m_splitSelectedListId == id) return;
    m_splitSelectedListId = id;
    save([&](PreferenceStore &s) { s.setString(Keys::splitSelectedListId, id); });
    notify();
}

void SettingsController::setProfileAvatarId(const std::optional<QString> &id) {
    const QString normalized = ProfileAvatarId::normalize(id);
    if (normalized == m_profileAvatarId) return;
    m_profileAvatarId = normalized;
    save([&](PreferenceStore &s) { s.setString(Keys::profileAvatarId, normalized); });
    notify();
}

const QList<int> &SettingsController::recentlyUpdatedWindows() {
    static const QList<int> windows = {30, 60, 120, 360, 720, 1440, 4320, 10080};
    return windows;
}

int SettingsController::normalizeRecentlyUpdatedWindowMinutes(std::optional<std::int64_t> minutes) {
    if (!minutes) return 120;
    const auto &windows = recentlyUpdatedWindows();
    if (windows.contains(*minutes)) return static_cast<int>(*minutes);
    // Walk from the smallest window and switch only on a strictly smaller distance, so a tie keeps
    // the smaller window. long double keeps a huge stored value from overflowing.
    auto distance = [&](int window) {
        const long double d = static_cast<long double>(*minutes) - window;
        return d < 0 ? -d : d;
    };
    int best = windows.first();
    long double bestDistance = distance(best);
    for (int window : windows) {
        const long double d = distance(window);
        if (d < bestDistance) {
            best = window;
            bestDistance = d;
        }
    }
    return best;
}

// ---- backup ----------------------------------------------------------------------------------------------

void SettingsController::applyImportedSettings(const ImportedSettings &in) {
    if (in.language) {
        if (const auto language = appLanguageFromStorageCode(*in.language)) setLanguage(*language);
    }
    if (in.customPalette) {
        m_customPalette = *in.customPalette;
        m_hasCustomPalette = true;
        save([&](PreferenceStore &s) { s.setString(Keys::customPalette, QString::fromUtf8(in.customPalette->toJsonText())); });
        if (!in.colorSchemeId) notify();
    }
    if (in.colorSchemeId) setColorSchemeId(appColorSchemeIdFromStorage(*in.colorSchemeId));
    if (in.reduceMotion) setReduceMotion(*in.reduceMotion);
    if (in.customFontFamily && !in.customFontFamily->trimmed().isEmpty()) setCustomFontFamily(*in.customFontFamily);
    if (in.fontFamilyId) setFontFamilyId(appFontFamilyIdFromStorage(*in.fontFamilyId));
    if (in.fontScale) setFontScale(*in.fontScale);
    if (in.ambientSound) setAmbientSound(*in.ambientSound);
    if (in.showsCompanionOverlay) setShowsCompanionOverlay(*in.showsCompanionOverlay);
    if (in.notificationsEnabled) setNotificationsEnabled(*in.notificationsEnabled);
    if (in.autoMinimizeOnFocusStart) setAutoMinimizeOnFocusStart(*in.autoMinimizeOnFocusStart);
    if (in.syncIntervalMinutes && *in.syncIntervalMinutes > 0) setSyncIntervalMinutes(clampToInt(*in.syncIntervalMinutes));
}

// ---- supervisor name -----------------------------------------------------------------------------------------

bool SettingsController::setTobbinName(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.size() > TobbinName::kMaxLength) {
        setLastErrorKey(appErrorCodeName(AppErrorCode::tobbinNameTooLong));
        notify();
        return false;
    }
    setLastErrorKey(std::nullopt);
    if (trimmed == m_tobbinName) return true;
    m_tobbinName = trimmed;
    save([&](PreferenceStore &s) { s.setString(Keys::tobbinName, trimmed); });
    notify();
    return true;
}

QString SettingsController::tobbinDisplayName(const QString &defaultName) const {
    return TobbinName::resolve(m_tobbinName, defaultName);
}
