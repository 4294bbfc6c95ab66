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

int clampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

// A negative interval would make a periodic timer fire continuously: it means "no periodic sync".
int normalizeSyncInterval(std::int64_t minutes) { return minutes <= 0 ? 0 : clampToInt(minutes); }

std::optional<QString> textOf(const QVariant &raw) {
    return raw.isValid() ? std::optional<QString>(raw.toString()) : std::nullopt;
}

}  // namespace

// ---- the preference table ----------------------------------------------------------------------------

enum class StoredAs { boolean, integer, real, text };

struct SettingsController::Preference {
    const QString &key;
    StoredAs storedAs;
    QVariant fallback;  // held when the key is absent
    // A stored or given value to the held one; none: held as it comes.
    QVariant (*normalize)(const QVariant &raw) = nullptr;
    // The held value to the stored one; none: stored as held.
    QVariant (*stored)(const QVariant &held) = nullptr;
};

namespace {

template <typename Enum, QString (*name)(Enum)>
QVariant enumName(const QVariant &held) {
    return name(held.value<Enum>());
}

QVariant syncInterval(const QVariant &raw) { return normalizeSyncInterval(raw.toLongLong()); }
QVariant trimmedText(const QVariant &raw) { return raw.toString().trimmed(); }

}  // namespace

const SettingsController::Preference &SettingsController::preference(Pref p) {
    using K = Keys;
    static const Preference table[kPreferenceCount] = {
        {K::colorScheme, StoredAs::text, QVariant::fromValue(appColorSchemeIdFromStorage(std::nullopt)),
         [](const QVariant &raw) { return QVariant::fromValue(appColorSchemeIdFromStorage(textOf(raw))); },
         enumName<AppColorSchemeId, appColorSchemeIdName>},
        {K::reduceMotion, StoredAs::boolean, false},
        {K::fontFamilyId, StoredAs::text, QVariant::fromValue(appFontFamilyIdFromStorage(std::nullopt)),
         [](const QVariant &raw) { return QVariant::fromValue(appFontFamilyIdFromStorage(textOf(raw))); },
         enumName<AppFontFamilyId, appFontFamilyIdName>},
        {K::customFontFamily, StoredAs::text, QString(), trimmedText},
        {K::fontScale, StoredAs::real, AppTypography::normalizeFontScale(std::nullopt),
         [](const QVariant &raw) { return QVariant(AppTypography::normalizeFontScale(raw.toDouble())); }},
        {K::ambientSound, StoredAs::boolean, false},
        {K::companionOverlay, StoredAs::boolean, true},
        {K::notifications, StoredAs::boolean, false},
        {K::tobbinResultNotifications, StoredAs::boolean, true},
        {K::tobbinUsagePreference, StoredAs::text, QVariant::fromValue(std::optional<TobbinUsagePreference>()),
         [](const QVariant &raw) {
             const bool text = raw.metaType() == QMetaType::fromType<QString>();
             return QVariant::fromValue(text ? tobbinUsagePreferenceFromRaw(raw.toString())
                                             : raw.value<std::optional<TobbinUsagePreference>>());
         },
         [](const QVariant &held) {
             const auto preference = held.value<std::optional<TobbinUsagePreference>>();
             return QVariant(preference ? tobbinUsagePreferenceName(*preference) : QString());
         }},
        {K::workerSetupPromptAnswered, StoredAs::boolean, false},
        {K::tobbinDispatchGuideAnswered, StoredAs::boolean, false},
        {K::hideTobbinIntroTips, StoredAs::boolean, false},
        {K::skipTodoDeleteConfirm, StoredAs::boolean, false},
        {K::expandTodoSubtasks, StoredAs::boolean, false},
        {K::hideTobbinWorkerSetupHint, StoredAs::boolean, false},
        {K::hideLocalOnlySyncHint, StoredAs::boolean, false},
        {K::tobbinMutteringsEnabled, StoredAs::boolean, true},
        {K::tobbinName, StoredAs::text, QString(),
         [](const QVariant &raw) { return QVariant(TobbinName::sanitize(raw.toString())); }},
        {K::autoMinimize, StoredAs::boolean, false},
        {K::syncIntervalMinutes, StoredAs::integer, 5, syncInterval},
        {K::autoColdArchiveEnabled, StoredAs::boolean, true},
        {K::recentlyUpdatedWindowMinutes, StoredAs::integer, normalizeRecentlyUpdatedWindowMinutes(std::nullopt),
         [](const QVariant &raw) { return QVariant(normalizeRecentlyUpdatedWindowMinutes(raw.toLongLong())); }},
        {K::homeListsLayoutMode, StoredAs::text, QVariant::fromValue(homeListsLayoutModeFromStorage(QString())),
         [](const QVariant &raw) { return QVariant::fromValue(homeListsLayoutModeFromStorage(raw.toString())); },
         enumName<HomeListsLayoutMode, homeListsLayoutModeName>},
        {K::homeListsGridSize, StoredAs::text, QVariant::fromValue(homeListsGridSizeFromStorage(QString())),
         [](const QVariant &raw) { return QVariant::fromValue(homeListsGridSizeFromStorage(raw.toString())); },
         enumName<HomeListsGridSize, homeListsGridSizeName>},
        {K::pinnedListWidgetGuideSeen, StoredAs::boolean, false},
        {K::splitSelectedListId, StoredAs::text, QVariant::fromValue(std::optional<QString>()),
         [](const QVariant &raw) { return QVariant::fromValue(std::optional<QString>(raw.toString())); },
         [](const QVariant &held) { return QVariant(held.value<std::optional<QString>>().value_or(QString())); }},
        {K::profileAvatarId, StoredAs::text, ProfileAvatarId::normalize(std::nullopt),
         [](const QVariant &raw) { return QVariant(ProfileAvatarId::normalize(textOf(raw))); }},
    };
    return table[static_cast<std::size_t>(p)];
}

std::array<QVariant, SettingsController::kPreferenceCount> SettingsController::preferenceDefaults() {
    std::array<QVariant, kPreferenceCount> values;
    for (std::size_t i = 0; i < kPreferenceCount; ++i) values[i] = preference(static_cast<Pref>(i)).fallback;
    return values;
}

bool SettingsController::hold(Pref p, const QVariant &value) {
    const Preference &entry = preference(p);
    const auto i = static_cast<std::size_t>(p);
    // The normalisers read stored forms (text, numbers); an enum or optional given as itself is
    // already what is held.
    const QMetaType type = entry.fallback.metaType();
    const bool storedForm = type == QMetaType::fromType<QString>() || type == QMetaType::fromType<bool>() ||
                            type == QMetaType::fromType<int>() || type == QMetaType::fromType<double>();
    const bool asHeld = !storedForm && value.metaType() == type;
    QVariant next = entry.normalize && !asHeld ? entry.normalize(value) : value;
    // A value given in another type (an int for a bool) is held in the preference's own.
    if (next.metaType() != m_preferences[i].metaType()) next.convert(m_preferences[i].metaType());
    if (!isReady()) m_setBeforeLoaded.set(i);
    if (next == m_preferences[i]) return false;
    m_preferences[i] = std::move(next);
    return true;
}

void SettingsController::write(Pref p) {
    const Preference &entry = preference(p);
    const QVariant &value = m_preferences[static_cast<std::size_t>(p)];
    const QVariant stored = entry.stored ? entry.stored(value) : value;
    save([&](PreferenceStore &s) {
        switch (entry.storedAs) {
        case StoredAs::boolean: s.setBool(entry.key, stored.toBool()); break;
        case StoredAs::integer: s.setInt(entry.key, stored.toLongLong()); break;
        case StoredAs::real: s.setDouble(entry.key, stored.toDouble()); break;
        case StoredAs::text: s.setString(entry.key, stored.toString()); break;
        }
    });
}

bool SettingsController::assign(Pref p, const QVariant &value, bool evenIfUnchanged) {
    const bool changed = hold(p, value);
    if (!changed && !evenIfUnchanged) return false;
    write(p);
    notify();
    return changed;
}

// ---- construction ----------------------------------------------------------------------------------

SettingsController::SettingsController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock,
                                       QObject *parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_ready(new ReadySignal(this)) {
    // Lists, workers and the custom palette are each stored whole under one key, so an edit made
    // before loading would save the edited construction value over everything stored. Reading them
    // here (the store is in memory already) makes early edits start from what is stored, and
    // loading leaves them alone.
    if (m_store) {
        try {
            if (const auto text = m_store->getString(Keys::customPalette); text && !text->trimmed().isEmpty()) {
                if (const auto seeds = AppPaletteSeeds::fromJsonText(text->toUtf8())) {
                    m_customPalette = *seeds;
                    m_hasCustomPalette = true;
                }
            }
            const auto pinned = m_store->getString(Keys::pinnedListId);
            if (pinned && !pinned->trimmed().isEmpty()) m_pinnedListId = pinned->trimmed();
            m_categories = loadStoredCategories(*m_store);
            m_workers = loadTobbinWorkers(*m_store);
        } catch (...) {
            // What could not be read keeps its construction value, as in loading.
        }
    }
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
            const AccountRegion region = co_await resolveAccountRegion(*store);
            if (!self) co_return;
            // A region or language chosen while the region was being resolved stands.
            if (!m_regionSetBeforeLoaded) m_accountRegion = region;
            if (!m_languageSetBeforeLoaded) applyLoadedLanguage(languageText);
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
    for (std::size_t i = 0; i < kPreferenceCount; ++i) {
        // A value set while loading ran is newer than the stored one.
        if (m_setBeforeLoaded.test(i)) continue;
        const Preference &entry = preference(static_cast<Pref>(i));
        QVariant raw;
        switch (entry.storedAs) {
        case StoredAs::boolean:
            if (const auto v = store.getBool(entry.key)) raw = *v;
            break;
        case StoredAs::integer:
            if (const auto v = store.getInt(entry.key)) raw = QVariant::fromValue<qint64>(*v);
            break;
        case StoredAs::real:
            if (const auto v = store.getDouble(entry.key)) raw = *v;
            break;
        case StoredAs::text:
            if (const auto v = store.getString(entry.key)) raw = *v;
            break;
        }
        QVariant value = !raw.isValid() ? entry.fallback : entry.normalize ? entry.normalize(raw) : raw;
        if (value.metaType() != entry.fallback.metaType()) value.convert(entry.fallback.metaType());
        m_preferences[i] = std::move(value);
    }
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

AppPalette SettingsController::palette() const { return AppPalette::forId(colorSchemeId(), m_customPalette); }

AppFontSpec SettingsController::appFontSpec() const {
    return AppTypography::resolveFontSpec(fontFamilyId(), customFontFamily());
}

AppPaletteSeeds SettingsController::initialSeedsForCustomEditor() const {
    if (m_hasCustomPalette || colorSchemeId() == AppColorSchemeId::custom) return m_customPalette;
    return AppPaletteSeeds::fromPalette(AppPalette::forId(colorSchemeId()));
}

// ---- setters -------------------------------------------------------------------------------------------

void SettingsController::setLanguage(AppLanguage language) {
    if (!isReady()) m_languageSetBeforeLoaded = true;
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
    assign(Pref::colorScheme, QVariant::fromValue(id));
}

void SettingsController::applyCustomPalette(const AppPaletteSeeds &seeds) {
    if (colorSchemeId() == AppColorSchemeId::custom && m_hasCustomPalette && seeds == m_customPalette) return;
    m_customPalette = seeds;
    m_hasCustomPalette = true;
    hold(Pref::colorScheme, QVariant::fromValue(AppColorSchemeId::custom));
    write(Pref::colorScheme);
    save([&](PreferenceStore &s) { s.setString(Keys::customPalette, QString::fromUtf8(seeds.toJsonText())); });
    notify();
}

void SettingsController::setReduceMotion(bool value) { assign(Pref::reduceMotion, value, true); }

void SettingsController::setFontFamilyId(AppFontFamilyId id) {
    if (id == AppFontFamilyId::custom && customFontFamily().isEmpty()) return;
    assign(Pref::fontFamilyId, QVariant::fromValue(id));
}

void SettingsController::setCustomFontFamily(const QString &family) {
    const QString name = family.trimmed();
    if (name.isEmpty()) return;
    const bool fontChanged = hold(Pref::customFontFamily, name);
    const bool idChanged = hold(Pref::fontFamilyId, QVariant::fromValue(AppFontFamilyId::custom));
    if (!fontChanged && !idChanged) return;
    write(Pref::customFontFamily);
    write(Pref::fontFamilyId);
    notify();
}

void SettingsController::setFontScale(double scale) { assign(Pref::fontScale, scale); }

void SettingsController::resetFontScale() { setFontScale(1.0); }

void SettingsController::setAmbientSound(bool value) { assign(Pref::ambientSound, value, true); }
void SettingsController::setShowsCompanionOverlay(bool value) { assign(Pref::companionOverlay, value, true); }
void SettingsController::setNotificationsEnabled(bool value) { assign(Pref::notifications, value, true); }
void SettingsController::setTobbinResultNotifications(bool value) {
    assign(Pref::tobbinResultNotifications, value, true);
}
void SettingsController::setExpandTodoSubtasks(bool value) { assign(Pref::expandTodoSubtasks, value, true); }
void SettingsController::setTobbinMutteringsEnabled(bool value) { assign(Pref::tobbinMutteringsEnabled, value, true); }
void SettingsController::setAutoMinimizeOnFocusStart(bool value) { assign(Pref::autoMinimize, value, true); }
void SettingsController::setHideTobbinWorkerSetupHint() { assign(Pref::hideTobbinWorkerSetupHint, true, true); }
void SettingsController::setHideLocalOnlySyncHint() { assign(Pref::hideLocalOnlySyncHint, true, true); }
void SettingsController::setSkipTodoDeleteConfirm() { assign(Pref::skipTodoDeleteConfirm, true, true); }
void SettingsController::setWorkerSetupPromptAnswered() { assign(Pref::workerSetupPromptAnswered, true, true); }
void SettingsController::setHideTobbinIntroTips() { assign(Pref::hideTobbinIntroTips, true, true); }
void SettingsController::setTobbinDispatchGuideAnswered() { assign(Pref::tobbinDispatchGuideAnswered, true, true); }

void SettingsController::setTobbinUsagePreference(std::optional<TobbinUsagePreference> preference) {
    hold(Pref::tobbinUsagePreference, QVariant::fromValue(preference));
    // Choosing to delegate without a usable worker asks the set-up question again, this run only.
    if (preference == TobbinUsagePreference::delegate && availableTobbinWorkers().isEmpty()) {
        hold(Pref::workerSetupPromptAnswered, false);
    }
    write(Pref::tobbinUsagePreference);
    notify();
}

void SettingsController::setSyncIntervalMinutes(int minutes) { assign(Pref::syncIntervalMinutes, minutes, true); }

void SettingsController::setAutoColdArchiveEnabled(bool value) { assign(Pref::autoColdArchiveEnabled, value, true); }

void SettingsController::setRecentlyUpdatedWindowMinutes(int minutes) {
    assign(Pref::recentlyUpdatedWindowMinutes, minutes);
}

void SettingsController::setHomeListsLayoutMode(HomeListsLayoutMode mode) {
    assign(Pref::homeListsLayoutMode, QVariant::fromValue(mode));
}

void SettingsController::setHomeListsGridSize(HomeListsGridSize size) {
    assign(Pref::homeListsGridSize, QVariant::fromValue(size));
}

void SettingsController::setSplitSelectedListId(const QString &id) { assign(Pref::splitSelectedListId, id); }

void SettingsController::setProfileAvatarId(const std::optional<QString> &id) {
    assign(Pref::profileAvatarId, id ? QVariant(*id) : QVariant());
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
        save([&](PreferenceStore &s) {
            s.setString(Keys::customPalette, QString::fromUtf8(in.customPalette->toJsonText()));
        });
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
    if (in.syncIntervalMinutes && *in.syncIntervalMinutes > 0)
        setSyncIntervalMinutes(clampToInt(*in.syncIntervalMinutes));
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
    assign(Pref::tobbinName, trimmed);
    return true;
}

QString SettingsController::tobbinDisplayName(const QString &defaultName) const {
    return TobbinName::resolve(tobbinName(), defaultName);
}
