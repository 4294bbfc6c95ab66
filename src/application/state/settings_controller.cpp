/*
 * Keeps the app's settings in memory, saves changes to a key-value store and tells listeners what
 * moved. Most settings are rows of one table indexed by Pref: hold() normalises a value and marks
 * it in m_moved, write() converts it to its stored form, and notify() sends the marked signals,
 * then changed(). The language and the custom palette stand outside the table, with their own
 * fields and saving code. load(), queued by the constructor, fills in stored values that no early
 * setter replaced, waits for the account's region and then reports ready.
 */
#include "application/state/settings_controller.h"

#include "application/state/account_controller.h"
#include "core/json/json_reader.h"
#include "core/profile_avatar.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "core/app_error.h"
#include "l10n/app_localizations.h"

#include <QtCore/QPointer>
#include <climits>

// This macro and QUILLMERE_PREFERENCE_ENTRY expand the same list, so both must take the same
// columns in the same order.
#define QUILLMERE_PREFERENCE_KEY_TEXT(kind, Type, name, Name, key, fallback, storedAs, read, stored) \
    const QString SettingsController::Keys::name = QStringLiteral(key);
QUILLMERE_PREFERENCES(QUILLMERE_PREFERENCE_KEY_TEXT)
#undef QUILLMERE_PREFERENCE_KEY_TEXT
const QString SettingsController::Keys::language = QStringLiteral("settings.language");
const QString SettingsController::Keys::customPalette = QStringLiteral("settings.customPalette");

namespace {

// Clamps before narrowing: 3000000000 becomes 2147483647, where a plain cast would wrap to a
// negative number.
int clampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

// A negative interval would make a periodic timer fire continuously: it means "no periodic sync".
int normalizeSyncInterval(std::int64_t minutes) { return minutes <= 0 ? 0 : clampToInt(minutes); }

// An invalid QVariant stands for an absent value, which has to stay distinct from stored empty
// text.
std::optional<QString> textOf(const QVariant &raw) {
    return raw.isValid() ? std::optional<QString>(raw.toString()) : std::nullopt;
}

}  // namespace

// ---- the preference table ----------------------------------------------------------------------------

enum class StoredAs { boolean, integer, real, text };

// One row of the table: where a preference is stored and how it passes between its stored and held
// forms. The type of the fallback is also the held type, which hold() and loadPreferences() test
// against.
struct SettingsController::Preference {
    const QString &key;
    StoredAs storedAs;
    QVariant fallback;  // held when the key is absent
    // A stored or given value to the held one; none: held as it comes.
    QVariant (*normalize)(const QVariant &raw) = nullptr;
    // The held value to the stored one; none: stored as held.
    QVariant (*stored)(const QVariant &held) = nullptr;
    // Sent by notify() when the preference's bit in m_moved is set.
    void (SettingsController::*signal)() = nullptr;
};

namespace {

// Wraps an enum's name function as the `stored` function of a row; since the function is a
// template argument, the result is a plain function pointer without state.
template <typename Enum, QString (*name)(Enum)>
QVariant enumName(const QVariant &held) {
    return name(held.value<Enum>());
}

QVariant readColorScheme(const QVariant &raw) { return QVariant::fromValue(appColorSchemeIdFromStorage(textOf(raw))); }
QVariant readFontFamily(const QVariant &raw) { return QVariant::fromValue(appFontFamilyIdFromStorage(textOf(raw))); }
QVariant readTrimmed(const QVariant &raw) { return raw.toString().trimmed(); }
QVariant readFontScale(const QVariant &raw) { return AppTypography::normalizeFontScale(raw.toDouble()); }
QVariant readUsagePreference(const QVariant &raw) {
    // Text is parsed as a stored name. Any other type is converted to the optional, which comes
    // out empty when no conversion exists.
    const bool text = raw.metaType() == QMetaType::fromType<QString>();
    return QVariant::fromValue(text ? tobbinUsagePreferenceFromRaw(raw.toString())
                                    : raw.value<std::optional<TobbinUsagePreference>>());
}
QVariant storedUsagePreference(const QVariant &held) {
    const auto preference = held.value<std::optional<TobbinUsagePreference>>();
    return preference ? tobbinUsagePreferenceName(*preference) : QString();
}
QVariant readTobbinName(const QVariant &raw) { return TobbinName::sanitize(raw.toString()); }
QVariant readSyncInterval(const QVariant &raw) { return normalizeSyncInterval(raw.toLongLong()); }
QVariant readRecentlyUpdatedWindow(const QVariant &raw) {
    return SettingsController::normalizeRecentlyUpdatedWindowMinutes(raw.toLongLong());
}
QVariant readLayoutMode(const QVariant &raw) {
    return QVariant::fromValue(homeListsLayoutModeFromStorage(raw.toString()));
}
QVariant readGridSize(const QVariant &raw) { return QVariant::fromValue(homeListsGridSizeFromStorage(raw.toString())); }
// Stored empty text becomes a present, empty string; only a missing key leaves the row's fallback
// in place.
QVariant readOptionalText(const QVariant &raw) { return QVariant::fromValue(std::optional<QString>(raw.toString())); }
QVariant storedOptionalText(const QVariant &held) { return held.value<std::optional<QString>>().value_or(QString()); }
QVariant readProfileAvatar(const QVariant &raw) { return ProfileAvatarId::normalize(textOf(raw)); }
constexpr auto storedColorScheme = enumName<AppColorSchemeId, appColorSchemeIdName>;
constexpr auto storedFontFamily = enumName<AppFontFamilyId, appFontFamilyIdName>;
constexpr auto storedLayoutMode = enumName<HomeListsLayoutMode, homeListsLayoutModeName>;
constexpr auto storedGridSize = enumName<HomeListsGridSize, homeListsGridSizeName>;

}  // namespace

// The row is found by the numeric value of p, so the rows must stand in the order of the Pref
// values. The table is built on the first call, and its rows refer to the static key constants
// without copying them.
const SettingsController::Preference &SettingsController::preference(Pref p) {
#define QUILLMERE_PREFERENCE_ENTRY(kind, Type, name, Name, key, fallback, storedAs, read, stored) \
    {Keys::name,                                                                                  \
     StoredAs::storedAs,                                                                          \
     QVariant::fromValue(static_cast<Type>(fallback)),                                            \
     read,                                                                                        \
     stored,                                                                                      \
     &SettingsController::name##Changed},
    static const Preference table[kPreferenceCount] = {QUILLMERE_PREFERENCES(QUILLMERE_PREFERENCE_ENTRY)};
#undef QUILLMERE_PREFERENCE_ENTRY
    return table[static_cast<std::size_t>(p)];
}

// Indexed like the table, so a value and its row share one position.
std::array<QVariant, SettingsController::kPreferenceCount> SettingsController::preferenceDefaults() {
    std::array<QVariant, kPreferenceCount> values;
    for (std::size_t i = 0; i < kPreferenceCount; ++i) values[i] = preference(static_cast<Pref>(i)).fallback;
    return values;
}

// Changes memory only: normalises, converts and compares the value, then marks it for the next
// notify(). The result says whether the held value moved. Saving and signalling are left to the
// caller, which can thus group several preferences under one notification, as
// setCustomFontFamily() does.
bool SettingsController::hold(Pref p, const QVariant &value) {
    const Preference &entry = preference(p);
    const auto i = static_cast<std::size_t>(p);
    // The normalisers read stored forms (text, numbers); an enum or optional given as itself is
    // already what is held.
    const QMetaType type = entry.fallback.metaType();
    // For these four types a matching type does not show that a value was normalised, so the
    // normaliser has to run: a font scale given as a double still goes through
    // normalizeFontScale().
    const bool storedForm = type == QMetaType::fromType<QString>() || type == QMetaType::fromType<bool>() ||
                            type == QMetaType::fromType<int>() || type == QMetaType::fromType<double>();
    const bool asHeld = !storedForm && value.metaType() == type;
    QVariant next = entry.normalize && !asHeld ? entry.normalize(value) : value;
    // A value given in another type (an int for a bool) is held in the preference's own.
    if (next.metaType() != m_preferences[i].metaType()) next.convert(m_preferences[i].metaType());
    // Marked even when the value turns out equal: setting a preference to what it already holds is
    // still a choice, and loadPreferences() must not replace it with the stored value.
    if (!isReady()) m_setBeforeLoaded.set(i);
    if (next == m_preferences[i]) return false;
    m_preferences[i] = std::move(next);
    m_moved.set(i);
    return true;
}

// Saves what is held and not what a caller was given, so the store receives the normalised value.
// Call it after hold().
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

// The usual path of a setter. With evenIfUnchanged an equal value is still written and changed()
// is still sent, but the result stays false because the preference did not move.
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
    // The custom palette is stored whole under one key, so an edit made before loading would save
    // the edited construction value over everything stored. Reading it here (the store is in memory
    // already) makes early edits start from what is stored, and loading leaves it alone.
    if (m_store) {
        // Only text that parses sets m_hasCustomPalette. No signal is needed, as nobody can be
        // connected during construction.
        try {
            if (const auto text = m_store->getString(Keys::customPalette); text && !text->trimmed().isEmpty()) {
                if (const auto seeds = AppPaletteSeeds::fromJsonText(text->toUtf8())) {
                    m_customPalette = *seeds;
                    m_hasCustomPalette = true;
                }
            }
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

void SettingsController::notify() {
    // The marks are taken and cleared before any signal goes out, so a handler that calls a setter
    // starts a new set and its nested notify() does not send these signals again.
    const auto moved = std::exchange(m_moved, {});
    for (std::size_t i = 0; i < kPreferenceCount; ++i) {
        if (moved.test(i)) emit(this->*preference(static_cast<Pref>(i)).signal)();
    }
    // Sent last, and also when no bit was set: the language and the custom palette emit their own
    // signals and rely on notify() only for this one.
    emit changed();
}

// Runs the action before returning, so the callers' lambdas may capture locals by reference.
// Without a store nothing is saved and the settings last only as long as this object.
void SettingsController::save(const std::function<void(PreferenceStore &)> &action) {
    if (m_store) action(*m_store);
}

// Updates and signals but does not save, so a language that merely follows the region is not
// written as if it had been chosen.
void SettingsController::assignLanguage(AppLanguage language) {
    const bool differs = language != m_language;
    m_language = language;
    if (!differs) return;
    emit languageCodeChanged();
    emit languageChanged();
}

// ---- loading -----------------------------------------------------------------------------------------

QCoro::Task<> SettingsController::load() {
    // The controller may be destroyed while the wait below is suspended, so members are touched
    // after it only once self has been checked.
    QPointer<SettingsController> self(this);
    // The local shared pointer keeps the store alive across that suspension.
    if (const auto store = m_store) {
        try {
            const std::optional<QString> languageText = store->getString(Keys::language);
            // The values are held from here on, but their signals wait for a notify(): the one at
            // the end, or an earlier one from a setter called during the wait.
            loadPreferences(*store);
            // The language nobody chose is the region's, so loading ends once the region is known.
            if (const QPointer<AccountController> account = m_account) co_await account->ready().wait();
            if (!self) co_return;
            // m_account is read again because followAccountRegion() may have changed it during the
            // wait. Without an account the international region applies.
            const AccountRegion region = m_account ? m_account->accountRegion() : AccountRegion::international;
            // A language chosen while the region was being resolved stands.
            if (!m_languageSetBeforeLoaded) applyLoadedLanguage(languageText, region);
        } catch (...) {
            // Whatever could not be read keeps its construction value; loading still ends.
        }
        // Repeated for the path through the catch, which may have skipped the check above.
        if (!self) co_return;
    }
    // Reached also when reading failed, since whoever awaits readiness would otherwise stay
    // suspended.
    m_ready->set();
    emit readyChanged();
    notify();
}

// Reads each row by its stored type and normalises as hold() does, but saves nothing: a value
// corrected here stays as it was in the store until the preference is next written.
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
            // Kept at 64 bits so that a normaliser sees the whole number and can clamp it.
            if (const auto v = store.getInt(entry.key)) raw = QVariant::fromValue<qint64>(*v);
            break;
        case StoredAs::real:
            if (const auto v = store.getDouble(entry.key)) raw = *v;
            break;
        case StoredAs::text:
            if (const auto v = store.getString(entry.key)) raw = *v;
            break;
        }
        // An absent key leaves raw invalid and takes the fallback as it is, without normalising.
        QVariant value = !raw.isValid() ? entry.fallback : entry.normalize ? entry.normalize(raw) : raw;
        if (value.metaType() != entry.fallback.metaType()) value.convert(entry.fallback.metaType());
        if (value == m_preferences[i]) continue;
        m_preferences[i] = std::move(value);
        m_moved.set(i);
    }
}

// Applies the stored choice, or else the region's language. A stored code that is not recognised
// still counts as chosen: the language then comes from the region now, but later region switches
// leave it alone.
void SettingsController::applyLoadedLanguage(const std::optional<QString> &stored, AccountRegion region) {
    if (stored && !stored->isEmpty()) {
        change(m_languageChosen, true, &SettingsController::languageChosenChanged);
        assignLanguage(appLanguageFromStorageCode(*stored).value_or(appLanguageFromAccountRegion(region)));
    } else {
        change(m_languageChosen, false, &SettingsController::languageChosenChanged);
        assignLanguage(appLanguageFromAccountRegion(region));
    }
}

// ---- the account's region ----------------------------------------------------------------------------

void SettingsController::followAccountRegion(AccountController *account) {
    // The old account's connection has to go first, or its region switches would still reach this
    // controller. Passing null just stops the following.
    if (m_account) disconnect(m_account, nullptr, this, nullptr);
    m_account = account;
    if (account) {
        connect(account, &AccountController::accountRegionSwitched, this,
                &SettingsController::followSwitchedAccountRegion);
    }
}

void SettingsController::followSwitchedAccountRegion() {
    // The region decides only as long as nobody has chosen a language.
    if (m_languageChosen || !m_account) return;
    assignLanguage(appLanguageFromAccountRegion(m_account->accountRegion()));
    notify();
}

// ---- getters -------------------------------------------------------------------------------------------

AppPalette SettingsController::palette() const { return AppPalette::forId(colorSchemeId(), m_customPalette); }

AppFontSpec SettingsController::appFontSpec() const {
    return AppTypography::resolveFontSpec(fontFamilyId(), customFontFamily());
}

AppPaletteSeeds SettingsController::initialSeedsForCustomEditor() const {
    // An existing custom palette is the starting point. Otherwise the seeds come from the scheme
    // in use, so editing begins with the colours now on screen.
    if (m_hasCustomPalette || colorSchemeId() == AppColorSchemeId::custom) return m_customPalette;
    return AppPaletteSeeds::fromPalette(AppPalette::forId(colorSchemeId()));
}

// ---- setters -------------------------------------------------------------------------------------------

void SettingsController::setLanguage(AppLanguage language) {
    // Tells load(), which may still be waiting for the region, to leave this choice alone.
    if (!isReady()) m_languageSetBeforeLoaded = true;
    change(m_languageChosen, true, &SettingsController::languageChosenChanged);
    assignLanguage(language);
    // Saved even when the language stays the same, which turns a language taken from the region
    // into a lasting choice.
    save([&](PreferenceStore &s) { s.setString(Keys::language, appLanguageStorageCode(language)); });
    notify();
}

void SettingsController::setColorSchemeId(AppColorSchemeId id) {
    // Choosing custom also records and saves the palette, even one that was never edited, so it
    // takes the path that stores both.
    if (id == AppColorSchemeId::custom) {
        applyCustomPalette(m_customPalette);
        return;
    }
    assign(Pref::colorSchemeId, QVariant::fromValue(id));
}

void SettingsController::applyCustomPalette(const AppPaletteSeeds &seeds) {
    // Skipped only when all three hold. The same seeds while another scheme is active still have
    // to switch the scheme.
    if (colorSchemeId() == AppColorSchemeId::custom && m_hasCustomPalette && seeds == m_customPalette) return;
    // From setColorSchemeId(), seeds is m_customPalette itself, so it must not be moved from or
    // cleared here.
    m_customPalette = seeds;
    emit customPaletteChanged();
    change(m_hasCustomPalette, true, &SettingsController::hasCustomPaletteChanged);
    // hold() and write() stand in for assign(), so that scheme and palette are both stored before
    // the single notify() below.
    hold(Pref::colorSchemeId, QVariant::fromValue(AppColorSchemeId::custom));
    write(Pref::colorSchemeId);
    save([&](PreferenceStore &s) { s.setString(Keys::customPalette, QString::fromUtf8(seeds.toJsonText())); });
    notify();
}

void SettingsController::setFontFamilyId(AppFontFamilyId id) {
    // The custom id needs a family name to resolve to; without one the current font stays.
    if (id == AppFontFamilyId::custom && customFontFamily().isEmpty()) return;
    assign(Pref::fontFamilyId, QVariant::fromValue(id));
}

void SettingsController::setCustomFontFamily(const QString &family) {
    const QString name = family.trimmed();
    if (name.isEmpty()) return;
    // Both results are kept in variables because both calls must run: joined with ||, the second
    // would be skipped whenever the first returned true.
    const bool fontChanged = hold(Pref::customFontFamily, name);
    const bool idChanged = hold(Pref::fontFamilyId, QVariant::fromValue(AppFontFamilyId::custom));
    if (!fontChanged && !idChanged) return;
    write(Pref::customFontFamily);
    write(Pref::fontFamilyId);
    notify();
}

void SettingsController::resetFontScale() { setFontScale(1.0); }

void SettingsController::setTobbinUsagePreference(std::optional<TobbinUsagePreference> preference) {
    // The result is ignored, so choosing the same preference again repeats the worker check, the
    // write and the notification. Without an m_availableWorkerQuery no worker counts as available.
    hold(Pref::tobbinUsagePreference, QVariant::fromValue(preference));
    // Choosing to delegate without a usable worker asks the set-up question again, this run only.
    if (preference == TobbinUsagePreference::delegate && !(m_availableWorkerQuery && m_availableWorkerQuery())) {
        // Held without write(), so the stored answer stays untouched and the next start reads it
        // again.
        hold(Pref::workerSetupPromptAnswered, false);
    }
    write(Pref::tobbinUsagePreference);
    notify();
}

void SettingsController::markPinnedListWidgetGuideSeen() { assign(Pref::pinnedListWidgetGuideSeen, true); }

void SettingsController::setSplitSelectedListId(const QString &id) { assign(Pref::splitSelectedListId, id); }

void SettingsController::setProfileAvatarId(const std::optional<QString> &id) {
    // A missing id goes in as an invalid QVariant, which textOf() tells apart from an empty
    // string.
    assign(Pref::profileAvatarId, id ? QVariant(*id) : QVariant());
}

// Minutes, from half an hour to a week (7 * 24 * 60 = 10080). The list must stay ascending for the
// tie rule below, and must keep 120, which stands in for an absent value.
const QList<int> &SettingsController::recentlyUpdatedWindows() {
    static const QList<int> windows = {30, 60, 120, 360, 720, 1440, 4320, 10080};
    return windows;
}

// Maps any number to an offered window. 100 is 40 away from 60 and 20 from 120, so it becomes 120;
// 90 is 30 away from both and becomes 60; zero and negative numbers become 30.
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
    // A field missing from the backup leaves its setting alone, and a language code that is not
    // recognised is passed over. Most fields go through the ordinary setters, so they are
    // normalised and saved like a change made by the user.
    if (in.language) {
        if (const auto language = appLanguageFromStorageCode(*in.language)) setLanguage(*language);
    }
    if (in.customPalette) {
        // Stored here directly, because applyCustomPalette() would also switch to the custom
        // scheme, while a backup can carry a palette beside another scheme.
        m_customPalette = *in.customPalette;
        emit customPaletteChanged();
        change(m_hasCustomPalette, true, &SettingsController::hasCustomPaletteChanged);
        save([&](PreferenceStore &s) {
            s.setString(Keys::customPalette, QString::fromUtf8(in.customPalette->toJsonText()));
        });
        if (!in.colorSchemeId) notify();
    }
    // Has to follow the palette: for the custom id, setColorSchemeId() applies the m_customPalette
    // held at that moment.
    if (in.colorSchemeId) setColorSchemeId(appColorSchemeIdFromStorage(*in.colorSchemeId));
    if (in.reduceMotion) setReduceMotion(*in.reduceMotion);
    // Comes before the family id for two reasons: it makes custom the family in use, which the id
    // may then override, and an id of custom is refused while no name is held.
    if (in.customFontFamily && !in.customFontFamily->trimmed().isEmpty()) setCustomFontFamily(*in.customFontFamily);
    if (in.fontFamilyId) setFontFamilyId(appFontFamilyIdFromStorage(*in.fontFamilyId));
    if (in.fontScale) setFontScale(*in.fontScale);
    if (in.ambientSound) setAmbientSound(*in.ambientSound);
    if (in.showsCompanionOverlay) setShowsCompanionOverlay(*in.showsCompanionOverlay);
    if (in.notificationsEnabled) setNotificationsEnabled(*in.notificationsEnabled);
    if (in.autoMinimizeOnFocusStart) setAutoMinimizeOnFocusStart(*in.autoMinimizeOnFocusStart);
    // Zero or less is passed over, so an import cannot turn periodic sync off.
    if (in.syncIntervalMinutes && *in.syncIntervalMinutes > 0)
        setSyncIntervalMinutes(clampToInt(*in.syncIntervalMinutes));
}

// Works out what applyImportedSettings() would do to the settings compared here, without touching
// them. The setters' rules are repeated by hand, so a change to a rule there has to be made here
// too.
ImportedSettingsChanges SettingsController::changesFromImport(const ImportedSettings &in) const {
    ImportedSettingsChanges out;
    // Writes the slot only when the values differ, so an untouched slot means no change.
    const auto moved = [](auto &slot, const auto &now, const auto &next) {
        if (next != now) slot = next;
    };
    if (in.language)
        if (const auto imported = appLanguageFromStorageCode(*in.language)) moved(out.language, language(), *imported);
    if (in.colorSchemeId) moved(out.colorScheme, colorSchemeId(), appColorSchemeIdFromStorage(*in.colorSchemeId));
    // Also true when the seeds are equal but no custom palette exists yet, since the import would
    // then record one.
    out.customPalette = in.customPalette && (!hasCustomPalette() || *in.customPalette != customPalette());
    // As applied: a custom family makes it the one in use, then a family id is taken unless it names
    // a custom family that is still blank.
    AppFontFamilyId family = fontFamilyId();
    // Works on copies, so the test of the family id sees the name as it would stand after the
    // import.
    QString customFamily = customFontFamily();
    if (in.customFontFamily && !in.customFontFamily->trimmed().isEmpty()) {
        customFamily = in.customFontFamily->trimmed();
        family = AppFontFamilyId::custom;
    }
    if (in.fontFamilyId) {
        const AppFontFamilyId id = appFontFamilyIdFromStorage(*in.fontFamilyId);
        // The same refusal as in setFontFamilyId(): a backup with only the id custom, while no
        // name is held, changes nothing.
        if (id != AppFontFamilyId::custom || !customFamily.isEmpty()) family = id;
    }
    // A new custom name counts only if custom ends up in use. Both fields are filled together, so
    // a name can stand beside a family other than custom.
    if (family != fontFamilyId() || (family == AppFontFamilyId::custom && customFamily != customFontFamily())) {
        out.fontFamily = family;
        out.customFontFamily = customFamily;
    }
    // Compared after normalising, so a scale that comes out as the current one is not reported.
    if (in.fontScale) moved(out.fontScale, fontScale(), AppTypography::normalizeFontScale(*in.fontScale));
    if (in.reduceMotion) moved(out.reduceMotion, reduceMotion(), *in.reduceMotion);
    if (in.notificationsEnabled) moved(out.notificationsEnabled, notificationsEnabled(), *in.notificationsEnabled);
    if (in.ambientSound) moved(out.ambientSound, ambientSound(), *in.ambientSound);
    if (in.syncIntervalMinutes && *in.syncIntervalMinutes > 0)
        moved(out.syncIntervalMinutes, syncIntervalMinutes(), normalizeSyncInterval(*in.syncIntervalMinutes));
    return out;
}

// ---- supervisor name -----------------------------------------------------------------------------------------

bool SettingsController::setTobbinName(const QString &name) {
    const QString trimmed = name.trimmed();
    // Refused before anything is held or saved. notify() still runs, so listeners can pick up the
    // error key.
    if (!TobbinName::fits(trimmed)) {
        setLastErrorKey(appErrorCodeName(AppErrorCode::tobbinNameTooLong));
        notify();
        return false;
    }
    setLastErrorKey(std::nullopt);
    assign(Pref::tobbinName, trimmed);
    // Reports acceptance and not change: giving the current name again also returns true.
    return true;
}

QString SettingsController::tobbinDisplayName(const QString &defaultName) const {
    return TobbinName::resolve(tobbinName(), defaultName);
}

// The default follows the localisations passed in and not the language held in settings.
QString tobbinNameOf(const AppLocalizations &localizations, const SettingsController &settings) {
    return settings.tobbinDisplayName(localizations.isChinese() ? TobbinName::kDefaultChinese
                                                                : TobbinName::kDefaultEnglish);
}
