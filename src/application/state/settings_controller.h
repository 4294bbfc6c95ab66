#pragma once

#include "application/state/ready_signal.h"
#include "core/account_region.h"
#include "core/app_constants.h"
#include "core/app_palette.h"
#include "core/app_typography.h"
#include "core/clock.h"
#include "domain/tobbin/tobbin_worker.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <array>
#include <bitset>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccountController;
class AppLocalizations;
class PreferenceStore;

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

// What applying an import would change among the settings the user has a screen for, each with the
// value it would take (none: left as it is). The companion overlay and auto-minimise switches are
// carried too, but nothing here shows or uses them.
struct ImportedSettingsChanges {
    std::optional<AppLanguage> language;
    std::optional<AppColorSchemeId> colorScheme;
    bool customPalette = false;  // the stored custom colours
    std::optional<AppFontFamilyId> fontFamily;
    QString customFontFamily;  // the family's name when fontFamily is custom
    std::optional<double> fontScale;
    std::optional<bool> reduceMotion;
    std::optional<bool> notificationsEnabled;
    std::optional<bool> ambientSound;
    std::optional<int> syncIntervalMinutes;

    bool isEmpty() const {
        return !language && !colorScheme && !customPalette && !fontFamily && !fontScale && !reduceMotion &&
               !notificationsEnabled && !ambientSound && !syncIntervalMinutes;
    }
};

// The stored preferences, one row each: the kind, the held type, the name (and its capitalised
// form for the setter), the store key, the default, how the store keeps it, the normaliser from a
// stored or given value to the held one, and the stored form of a held value (none: as held).
// Each row makes the getter, the change signal, the key and the table entry; the kind decides
// the rest:
//   Set     a QML property with a setter that writes every call (a switch: the user's answer is
//           stored even when it equals what is held) and signals only a move;
//   Change  a QML property with a setter that writes only a move;
//   Flag    a read-only QML property raised for good by its argumentless setter;
//   Plain   a setter (writes only a move), no QML property;
//   Own     the property, if any, and the setter are written by hand.
// Adding a switch takes one Set row.
#define QUILLMERE_PREFERENCES(X)                                                                                       \
    X(Own, AppColorSchemeId, colorSchemeId, ColorSchemeId, "settings.colorScheme",                                     \
      appColorSchemeIdFromStorage(std::nullopt), text, readColorScheme, storedColorScheme)                             \
    X(Set, bool, reduceMotion, ReduceMotion, "settings.reduceMotion", false, boolean, nullptr, nullptr)                \
    X(Own, AppFontFamilyId, fontFamilyId, FontFamilyId, "settings.fontFamilyId",                                       \
      appFontFamilyIdFromStorage(std::nullopt), text, readFontFamily, storedFontFamily)                                \
    X(Own, QString, customFontFamily, CustomFontFamily, "settings.customFontFamily", QString(), text, readTrimmed,     \
      nullptr)                                                                                                         \
    X(Change, double, fontScale, FontScale, "settings.fontScale", AppTypography::normalizeFontScale(std::nullopt),     \
      real, readFontScale, nullptr)                                                                                    \
    X(Set, bool, ambientSound, AmbientSound, "settings.ambientSound", false, boolean, nullptr, nullptr)                \
    X(Set, bool, showsCompanionOverlay, ShowsCompanionOverlay, "settings.companionOverlay", true, boolean, nullptr,    \
      nullptr)                                                                                                         \
    X(Set, bool, notificationsEnabled, NotificationsEnabled, "settings.notifications", false, boolean, nullptr,        \
      nullptr)                                                                                                         \
    X(Set, bool, tobbinResultNotifications, TobbinResultNotifications, "settings.tobbinResultNotifications", true,     \
      boolean, nullptr, nullptr)                                                                                       \
    X(Own, std::optional<TobbinUsagePreference>, tobbinUsagePreference, TobbinUsagePreference,                         \
      "settings.tobbinUsagePreference", std::nullopt, text, readUsagePreference, storedUsagePreference)                \
    X(Flag, bool, workerSetupPromptAnswered, WorkerSetupPromptAnswered, "settings.workerSetupPromptAnswered", false,   \
      boolean, nullptr, nullptr)                                                                                       \
    X(Flag, bool, tobbinDispatchGuideAnswered, TobbinDispatchGuideAnswered, "settings.tobbinDispatchGuideAnswered",    \
      false, boolean, nullptr, nullptr)                                                                                \
    X(Flag, bool, hideTobbinIntroTips, HideTobbinIntroTips, "settings.hideTobbinIntroTips", false, boolean, nullptr,   \
      nullptr)                                                                                                         \
    X(Flag, bool, skipTodoDeleteConfirm, SkipTodoDeleteConfirm, "settings.skipTodoDeleteConfirm", false, boolean,      \
      nullptr, nullptr)                                                                                                \
    X(Set, bool, expandTodoSubtasks, ExpandTodoSubtasks, "settings.expandTodoSubtasks", false, boolean, nullptr,       \
      nullptr)                                                                                                         \
    X(Flag, bool, hideTobbinWorkerSetupHint, HideTobbinWorkerSetupHint, "settings.hideTobbinWorkerSetupHint", false,   \
      boolean, nullptr, nullptr)                                                                                       \
    X(Flag, bool, hideLocalOnlySyncHint, HideLocalOnlySyncHint, "settings.hideLocalOnlySyncHint", false, boolean,      \
      nullptr, nullptr)                                                                                                \
    X(Set, bool, tobbinMutteringsEnabled, TobbinMutteringsEnabled, "settings.tobbinMutteringsEnabled", true, boolean,  \
      nullptr, nullptr)                                                                                                \
    X(Own, QString, tobbinName, TobbinName, "settings.tobbinName", QString(), text, readTobbinName, nullptr)           \
    X(Set, bool, autoMinimizeOnFocusStart, AutoMinimizeOnFocusStart, "settings.autoMinimize", false, boolean, nullptr, \
      nullptr)                                                                                                         \
    X(Set, int, syncIntervalMinutes, SyncIntervalMinutes, "settings.syncIntervalMinutes", 5, integer,                  \
      readSyncInterval, nullptr)                                                                                       \
    X(Set, bool, autoColdArchiveEnabled, AutoColdArchiveEnabled, "settings.autoColdArchiveEnabled", true, boolean,     \
      nullptr, nullptr)                                                                                                \
    X(Change, int, recentlyUpdatedWindowMinutes, RecentlyUpdatedWindowMinutes,                                         \
      "settings.recentlyUpdatedWindowMinutes", normalizeRecentlyUpdatedWindowMinutes(std::nullopt), integer,           \
      readRecentlyUpdatedWindow, nullptr)                                                                              \
    X(Plain, HomeListsLayoutMode, homeListsLayoutMode, HomeListsLayoutMode, "settings.homeListsLayoutMode",            \
      homeListsLayoutModeFromStorage(QString()), text, readLayoutMode, storedLayoutMode)                               \
    X(Plain, HomeListsGridSize, homeListsGridSize, HomeListsGridSize, "settings.homeListsGridSize",                    \
      homeListsGridSizeFromStorage(QString()), text, readGridSize, storedGridSize)                                     \
    X(Own, bool, pinnedListWidgetGuideSeen, PinnedListWidgetGuideSeen, "settings.pinnedListWidgetGuideSeen", false,    \
      boolean, nullptr, nullptr)                                                                                       \
    X(Own, std::optional<QString>, splitSelectedListId, SplitSelectedListId, "settings.splitSelectedListId",           \
      std::nullopt, text, readOptionalText, storedOptionalText)                                                        \
    X(Own, QString, profileAvatarId, ProfileAvatarId, "settings.profileAvatarId",                                      \
      ProfileAvatarId::normalize(std::nullopt), text, readProfileAvatar, nullptr)

// What each kind of row adds to the class (see above).
#define QUILLMERE_PREFERENCE_PROPERTY(kind, Type, name, Name, key, fallback, storedAs, read, stored) \
    QUILLMERE_PREFERENCE_PROPERTY_##kind(Type, name, Name)
#define QUILLMERE_PREFERENCE_PROPERTY_Set(Type, name, Name) \
    Q_PROPERTY(Type name READ name WRITE set##Name NOTIFY name##Changed)
#define QUILLMERE_PREFERENCE_PROPERTY_Change(Type, name, Name) \
    Q_PROPERTY(Type name READ name WRITE set##Name NOTIFY name##Changed)
#define QUILLMERE_PREFERENCE_PROPERTY_Flag(Type, name, Name) Q_PROPERTY(Type name READ name NOTIFY name##Changed)
#define QUILLMERE_PREFERENCE_PROPERTY_Plain(Type, name, Name)
#define QUILLMERE_PREFERENCE_PROPERTY_Own(Type, name, Name)

#define QUILLMERE_PREFERENCE_ACCESSORS(kind, Type, name, Name, key, fallback, storedAs, read, stored) \
    const Type &name() const { return held<Type>(Pref::name); }                                       \
    QUILLMERE_PREFERENCE_SETTER_##kind(Type, name, Name)
#define QUILLMERE_PREFERENCE_SETTER_Set(Type, name, Name) \
    Q_INVOKABLE void set##Name(Type value) { assign(Pref::name, QVariant::fromValue(value), true); }
#define QUILLMERE_PREFERENCE_SETTER_Change(Type, name, Name) \
    Q_INVOKABLE void set##Name(Type value) { assign(Pref::name, QVariant::fromValue(value)); }
#define QUILLMERE_PREFERENCE_SETTER_Flag(Type, name, Name) \
    Q_INVOKABLE void set##Name() { assign(Pref::name, true, true); }
#define QUILLMERE_PREFERENCE_SETTER_Plain(Type, name, Name) \
    void set##Name(Type value) { assign(Pref::name, QVariant::fromValue(value)); }
#define QUILLMERE_PREFERENCE_SETTER_Own(Type, name, Name)

#define QUILLMERE_PREFERENCE_SIGNAL(kind, Type, name, Name, key, fallback, storedAs, read, stored) void name##Changed();
#define QUILLMERE_PREFERENCE_KEY(kind, Type, name, Name, key, fallback, storedAs, read, stored) \
    static const QString name;
#define QUILLMERE_PREFERENCE_ENUM(kind, Type, name, Name, key, fallback, storedAs, read, stored) name,

// The user's preferences (the account is AccountController's, the lists ListsController's, the
// supervisor's workers TobbinWorkersController's). One instance for the whole run.
//
// Every stored setting lives under a "settings." key. Loading starts right after construction
// (on the next turn of the event loop) and ends with `ready()`; setters called before that write
// at once, since the store is open from the start, and loading keeps what they set. Every change
// ends with `changed()`; each property also has its own signal, emitted only when its value
// moved, which is what the root and the screens follow.
//
// Validation failures of edits do not throw: the operation answers false (or none), leaves the
// name of an AppErrorCode in lastErrorKey() and notifies.
class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(bool languageChosen READ languageChosen NOTIFY languageChosenChanged)
    QUILLMERE_PREFERENCES(QUILLMERE_PREFERENCE_PROPERTY)
    Q_PROPERTY(QString colorSchemeName READ colorSchemeName NOTIFY colorSchemeIdChanged)
    Q_PROPERTY(bool hasCustomPalette READ hasCustomPalette NOTIFY hasCustomPaletteChanged)
    Q_PROPERTY(QString fontFamilyName READ fontFamilyName NOTIFY fontFamilyIdChanged)
    Q_PROPERTY(QString customFontFamily READ customFontFamily WRITE setCustomFontFamily NOTIFY customFontFamilyChanged)
    Q_PROPERTY(QString tobbinName READ tobbinName NOTIFY tobbinNameChanged)
    Q_PROPERTY(bool pinnedListWidgetGuideSeen READ pinnedListWidgetGuideSeen NOTIFY pinnedListWidgetGuideSeenChanged)
    Q_PROPERTY(QString profileAvatarId READ profileAvatarId NOTIFY profileAvatarIdChanged)
    Q_PROPERTY(QString lastErrorKey READ lastErrorKeyText NOTIFY lastErrorKeyChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    // ---- settings keys -------------------------------------------------------------------------
    struct Keys {
        QUILLMERE_PREFERENCES(QUILLMERE_PREFERENCE_KEY)
        static const QString language, customPalette;
    };

    // The store may be null: a platform without a preference store keeps every construction value
    // and writes nothing.
    explicit SettingsController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock = Clock::system(),
                                QObject *parent = nullptr);
    ~SettingsController() override;

    // Completes once loading has ended, successfully or not.
    ReadySignal &ready() { return *m_ready; }
    bool isReady() const { return m_ready->isSet(); }

    // ---- services ----------------------------------------------------------------------------------
    // Whether any worker can take a task now; none: no worker can.
    void setAvailableWorkerQuery(std::function<bool()> query) { m_availableWorkerQuery = std::move(query); }

    // ---- preferences -----------------------------------------------------------------------------
    QUILLMERE_PREFERENCES(QUILLMERE_PREFERENCE_ACCESSORS)
    AppLanguage language() const { return m_language; }
    QString languageCode() const { return appLanguageStorageCode(m_language); }
    bool languageChosen() const { return m_languageChosen; }
    QString colorSchemeName() const { return appColorSchemeIdName(colorSchemeId()); }
    const AppPaletteSeeds &customPalette() const { return m_customPalette; }
    bool hasCustomPalette() const { return m_hasCustomPalette; }
    QString fontFamilyName() const { return appFontFamilyIdName(fontFamilyId()); }

    AppPalette palette() const;
    AppFontSpec appFontSpec() const;
    AppPaletteSeeds initialSeedsForCustomEditor() const;

    void setLanguage(AppLanguage language);
    void setColorSchemeId(AppColorSchemeId id);
    void applyCustomPalette(const AppPaletteSeeds &seeds);
    void setFontFamilyId(AppFontFamilyId id);
    // Also makes the custom family the one in use; a blank family is ignored.
    Q_INVOKABLE void setCustomFontFamily(const QString &family);
    Q_INVOKABLE void resetFontScale();
    void setTobbinUsagePreference(std::optional<TobbinUsagePreference> preference);
    Q_INVOKABLE void setSplitSelectedListId(const QString &id);
    void setProfileAvatarId(const std::optional<QString> &id);

    // The allowed windows of the "Recently updated" list, in minutes.
    static const QList<int> &recentlyUpdatedWindows();
    // None gives 120; an allowed value is kept; any other the nearest window (the smaller on a tie).
    static int normalizeRecentlyUpdatedWindowMinutes(std::optional<std::int64_t> minutes);

    void applyImportedSettings(const ImportedSettings &settings);
    // What applyImportedSettings would change now, under the same rules.
    ImportedSettingsChanges changesFromImport(const ImportedSettings &settings) const;

    // The last validation failure (an AppErrorCode name); none after a successful edit.
    const std::optional<QString> &lastErrorKey() const { return m_lastErrorKey; }
    QString lastErrorKeyText() const { return m_lastErrorKey.value_or(QString()); }

    // ---- the pinned list's guide ---------------------------------------------------------------------
    Q_INVOKABLE void markPinnedListWidgetGuideSeen();

    // ---- the supervisor's name --------------------------------------------------------------------
    // False with "tobbinNameTooLong" for more than 12 characters; "" restores the default.
    Q_INVOKABLE bool setTobbinName(const QString &name);
    QString tobbinDisplayName(const QString &defaultName) const;

    // ---- the account's region -------------------------------------------------------------------------
    // The account whose region decides the language until the user picks one: loading waits for
    // the region, and a region the user switches to moves a language nobody chose. Set before
    // loading starts; without one the region is the international one.
    void followAccountRegion(AccountController *account);

signals:
    // Any change at all, after the signals of what moved; the root and the screens follow those.
    void changed();
    QUILLMERE_PREFERENCES(QUILLMERE_PREFERENCE_SIGNAL)
    void languageCodeChanged();
    void languageChosenChanged();
    void hasCustomPaletteChanged();
    void customPaletteChanged();
    void lastErrorKeyChanged();
    void readyChanged();
    // The language notifier: fires when `language()` takes another value.
    void languageChanged();

private:
    // Loading.
    QCoro::Task<> load();
    void loadPreferences(PreferenceStore &store);
    void applyLoadedLanguage(const std::optional<QString> &stored, AccountRegion region);
    void followSwitchedAccountRegion();

    // Sends the signals of the preferences that moved since the last call, then `changed()`.
    void notify();
    // Sets a member behind a QML property, signalling only a move.
    template <typename T>
    void change(T &member, T value, void (SettingsController::*signal)()) {
        if (member == value) return;
        member = std::move(value);
        emit(this->*signal)();
    }
    void save(const std::function<void(PreferenceStore &)> &action);

    // The preferences of the rows above: each has a key, the type it is stored as, a default and a
    // normaliser, from which loading, holding and writing are made.
    enum class Pref : std::size_t { QUILLMERE_PREFERENCES(QUILLMERE_PREFERENCE_ENUM) count };
    static constexpr std::size_t kPreferenceCount = static_cast<std::size_t>(Pref::count);
    struct Preference;
    static const Preference &preference(Pref p);
    static std::array<QVariant, kPreferenceCount> preferenceDefaults();
    template <typename T>
    const T &held(Pref p) const {
        const QVariant &value = m_preferences[static_cast<std::size_t>(p)];
        Q_ASSERT(value.metaType() == QMetaType::fromType<T>());
        return *static_cast<const T *>(value.constData());
    }
    // Takes the value through the preference's normaliser; true when that changed what is held.
    bool hold(Pref p, const QVariant &value);
    void write(Pref p);
    // hold, then write and notify: on a change, or always with `evenIfUnchanged` (the switches).
    bool assign(Pref p, const QVariant &value, bool evenIfUnchanged = false);
    void assignLanguage(AppLanguage language);
    void setLastErrorKey(std::optional<QString> key) {
        change(m_lastErrorKey, std::move(key), &SettingsController::lastErrorKeyChanged);
    }

    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<Clock> m_clock;
    ReadySignal *m_ready;
    std::function<bool()> m_availableWorkerQuery;

    // The preferences of the table, by Pref; every one holds its type from construction on.
    std::array<QVariant, kPreferenceCount> m_preferences = preferenceDefaults();
    std::bitset<kPreferenceCount> m_setBeforeLoaded;  // loading keeps these
    std::bitset<kPreferenceCount> m_moved;            // signalled by the next notify()
    bool m_languageSetBeforeLoaded = false;
    AppLanguage m_language = AppLanguage::simplifiedChinese;
    bool m_languageChosen = false;
    AppPaletteSeeds m_customPalette = AppPaletteSeeds::defaults();
    bool m_hasCustomPalette = false;
    std::optional<QString> m_lastErrorKey;

    QPointer<AccountController> m_account;
};

// The supervisor's display name with the default of the given texts' language.
QString tobbinNameOf(const AppLocalizations &localizations, const SettingsController &settings);
