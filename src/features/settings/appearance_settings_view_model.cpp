/*
 * Feeds the appearance page from the settings controller and sends the user's choices back to it.
 * The view model and its two list models each hold a guarded pointer to the controller and read
 * settings from it on demand instead of copying them. A choice is written to the controller only;
 * its change signal returns through m_changedFollower to refresh(), which marks the rows of both
 * models as changed and emits appearanceChanged. Without a controller the getters give defaults.
 */
#include "features/settings/appearance_settings_view_model.h"

#include "application/state/settings_controller.h"
#include "core/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <algorithm>
#include <cmath>

namespace {

using l10n::texts;

// "xilan" -> "Xilan": the text keys name each scheme and family with its id.
QString capitalized(const QString &id) { return id.left(1).toUpper() + id.mid(1); }

// The order here is the row order of the font model, and both fontFamilyIndex() and
// chooseFontFamily() count by it. When a family is added, raise the array size together with its
// entry: a missing entry would be filled with the enum's zero value.
const std::array<AppFontFamilyId, 6> &allFontFamilyIds() {
    static const std::array<AppFontFamilyId, 6> ids = {AppFontFamilyId::system, AppFontFamilyId::sans,
                                                       AppFontFamilyId::serif,  AppFontFamilyId::handwriting,
                                                       AppFontFamilyId::mono,   AppFontFamilyId::custom};
    return ids;
}

}  // namespace

// ---- ColorSchemeOptionModel ---------------------------------------------------------------------

int ColorSchemeOptionModel::rowCount(const QModelIndex &parent) const {
    // In a flat list only the invalid root has children, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(allAppColorSchemeIds().size());
}

QVariant ColorSchemeOptionModel::data(const QModelIndex &index, int role) const {
    // A valid index never has a negative row, so the upper bound is the only one to test before
    // the cast to size_t.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const AppColorSchemeId id = allAppColorSchemeIds()[static_cast<size_t>(index.row())];
    const QString name = appColorSchemeIdName(id);
    const bool current = m_settings && m_settings->colorSchemeId() == id;
    // The stored custom seeds are the defaults until a custom palette is applied. Drawn as the app
    // will draw it once chosen: each foreground made to read on its surfaces.
    const auto colours = [&] {
        // In a lambda, so that only the colour roles derive a palette; the text and flag roles
        // return without doing so.
        return AppShownPalette::of(
                   AppPalette::forId(id, m_settings ? m_settings->customPalette() : AppPaletteSeeds::defaults()))
            .palette;
    };
    switch (role) {
    case SchemeIdRole: return name;
    case NameRole: return AppearanceSettingsViewModel::schemeName(id);
    case SubtitleRole:
        // For the id "xilan" the key is "appearanceSchemeXilanSubtitle"; schemeName() builds the
        // same key without the ending.
        return texts().text(QStringLiteral("appearanceScheme") + capitalized(name) + QStringLiteral("Subtitle"));
    case IsCurrentRole: return current;
    case IsCustomRole: return id == AppColorSchemeId::custom;
    case PageBackgroundRole: return colours().pageBackground.toQColor();
    case InkRole: return colours().ink.toQColor();
    case MutedInkRole: return colours().mutedInk.toQColor();
    case AccentRole: return colours().accent.toQColor();
    case HighlightRole: return colours().highlight.toQColor();
    case OutlineRole: return colours().outline.toQColor();
    default: return {};
    }
}

// QML delegates bind to these names as strings, so a renamed one breaks them without a C++ compile
// error.
QHash<int, QByteArray> ColorSchemeOptionModel::roleNames() const {
    return {{SchemeIdRole, "schemeId"}, {NameRole, "name"},
            {SubtitleRole, "subtitle"}, {IsCurrentRole, "isCurrent"},
            {IsCustomRole, "isCustom"}, {PageBackgroundRole, "pageBackground"},
            {InkRole, "ink"},           {MutedInkRole, "mutedInk"},
            {AccentRole, "accent"},     {HighlightRole, "highlight"},
            {OutlineRole, "outline"}};
}

void ColorSchemeOptionModel::setSettings(SettingsController *settings) {
    m_settings = settings;
    refresh();
}

// No role list means that all roles may have changed. The number of rows is fixed, so a data
// change is enough and views keep their delegates, with no model reset.
void ColorSchemeOptionModel::refresh() { emit dataChanged(index(0), index(rowCount() - 1)); }

// ---- FontFamilyOptionModel ----------------------------------------------------------------------

int FontFamilyOptionModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(allFontFamilyIds().size());
}

// Also used by fontFamilyLabel(), so the label of the family in force matches its row.
QString FontFamilyOptionModel::labelOf(AppFontFamilyId id) const {
    return AppearanceSettingsViewModel::fontLabel(id, m_settings ? m_settings->customFontFamily() : QString());
}

QVariant FontFamilyOptionModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const AppFontFamilyId id = allFontFamilyIds()[static_cast<size_t>(index.row())];
    switch (role) {
    case FamilyIdRole: return appFontFamilyIdName(id);
    case LabelRole: return labelOf(id);
    case LabelFontRole: {
        // Size, weight and style come from the theme's body font; only the family list is replaced
        // below, and an empty list leaves the theme's families in place.
        QFont font = AppTheme::instance()->bodyLarge();
        // "System default" is drawn in the theme's own font.
        if (id == AppFontFamilyId::system) return font;
        const AppFontSpec spec =
            AppTypography::resolveFontSpec(id, m_settings ? m_settings->customFontFamily() : QString());
        const QStringList families = AppTypography::fontFamilies(spec);
        if (!families.isEmpty()) font.setFamilies(families);
        return font;
    }
    default: return {};
    }
}

QHash<int, QByteArray> FontFamilyOptionModel::roleNames() const {
    return {{FamilyIdRole, "familyId"}, {LabelRole, "label"}, {LabelFontRole, "labelFont"}};
}

void FontFamilyOptionModel::setSettings(SettingsController *settings) {
    m_settings = settings;
    refresh();
}

void FontFamilyOptionModel::refresh() { emit dataChanged(index(0), index(rowCount() - 1)); }

// ---- AppearanceSettingsViewModel ----------------------------------------------------------------

AppearanceSettingsViewModel::AppearanceSettingsViewModel(QObject *parent) : QObject(parent) {
    // Names and labels are looked up in the current language at each read, so bound texts need a
    // signal to be read again. This connection works without a controller too.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &AppearanceSettingsViewModel::refresh);
    // The label fonts start from the theme's body font, so the font rows go stale when it changes;
    // the scheme rows do not use it.
    connect(AppTheme::instance(), &AppTheme::fontChanged, &m_fonts, &FontFamilyOptionModel::refresh);
}

void AppearanceSettingsViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    // Nothing else here ends the following of the old controller when the new one is null, since
    // follow() is then not called.
    m_changedFollower.stop();
    m_settings = settings;
    if (settings) {
        // Each setting read by a getter or a row needs its signal in this list, or the page keeps
        // showing the old value until some other refresh. tobbinNameChanged, for instance, is
        // there for fontScalePreviewText().
        m_changedFollower.follow(
            settings,
            {&SettingsController::colorSchemeIdChanged, &SettingsController::customPaletteChanged,
             &SettingsController::hasCustomPaletteChanged, &SettingsController::customFontFamilyChanged,
             &SettingsController::fontFamilyIdChanged, &SettingsController::fontScaleChanged,
             &SettingsController::reduceMotionChanged, &SettingsController::tobbinNameChanged,
             &SettingsController::languageChanged},
            this, &AppearanceSettingsViewModel::refresh);
    }
    // Both models get the new controller before the signals go out, so a handler that reads rows
    // or labels finds the same controller everywhere.
    m_schemes.setSettings(settings);
    m_fonts.setSettings(settings);
    emit settingsChanged();
    emit appearanceChanged();
}

void AppearanceSettingsViewModel::refresh() {
    m_schemes.refresh();
    m_fonts.refresh();
    emit appearanceChanged();
}

int AppearanceSettingsViewModel::fontFamilyIndex() const {
    if (!m_settings) return 0;
    const auto &ids = allFontFamilyIds();
    // The distance from the start is the row: serif gives 2, custom gives 5. A family missing from
    // the array would give 6, which is no row.
    return static_cast<int>(std::find(ids.begin(), ids.end(), m_settings->fontFamilyId()) - ids.begin());
}

QString AppearanceSettingsViewModel::fontFamilyLabel() const {
    return m_fonts.labelOf(m_settings ? m_settings->fontFamilyId() : AppFontFamilyId::system);
}

QString AppearanceSettingsViewModel::customFontFamily() const {
    return m_settings ? m_settings->customFontFamily() : QString();
}

// The fallback of 1.0 also makes canResetFontScale() false while there is no controller.
double AppearanceSettingsViewModel::fontScale() const { return m_settings ? m_settings->fontScale() : 1.0; }

QString AppearanceSettingsViewModel::fontScalePreviewText() const {
    if (!m_settings) return {};
    return texts().text(QStringLiteral("appearanceScalePreview"),
                        {{QStringLiteral("name"), tobbinNameOf(texts(), *m_settings)}});
}

bool AppearanceSettingsViewModel::reduceMotion() const { return m_settings && m_settings->reduceMotion(); }

void AppearanceSettingsViewModel::chooseScheme(const QString &schemeId) {
    if (!m_settings) return;
    const AppColorSchemeId id = appColorSchemeIdFromStorage(schemeId);
    // The scheme in force stays as it is here; it is up to the editor to apply a palette.
    if (id == AppColorSchemeId::custom) {
        emit customPaletteEditorRequested();
        return;
    }
    m_settings->setColorSchemeId(id);
}

void AppearanceSettingsViewModel::chooseFontFamily(int index) {
    const auto &ids = allFontFamilyIds();
    // Checked before the cast to size_t, which would turn an index of -1, no selection, into a
    // huge one.
    if (!m_settings || index < 0 || index >= static_cast<int>(ids.size())) return;
    const AppFontFamilyId id = ids[static_cast<size_t>(index)];
    if (id == AppFontFamilyId::custom) {
        // An error left from an earlier attempt must not greet the user when the dialog opens
        // again.
        clearCustomFontError();
        emit customFontDialogRequested();
        return;
    }
    m_settings->setFontFamilyId(id);
}

// True means that the name was acceptable, not that a setting changed: it is also returned without
// a controller. Text of spaces only counts as blank, and the name is stored trimmed.
bool AppearanceSettingsViewModel::applyCustomFontFamily(const QString &text) {
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        m_customFontError = texts().text(QStringLiteral("appearanceFontDialogError"));
        emit customFontErrorChanged();
        return false;
    }
    clearCustomFontError();
    if (m_settings) m_settings->setCustomFontFamily(name);
    return true;
}

void AppearanceSettingsViewModel::clearCustomFontError() {
    // Signals only when there was an error to remove, so it can be called freely, for example at
    // each edit.
    if (m_customFontError.isEmpty()) return;
    m_customFontError.clear();
    emit customFontErrorChanged();
}

// No signal is emitted here or in the two setters below; the page updates when the controller
// reports the change.
void AppearanceSettingsViewModel::setFontScale(double scale) {
    if (m_settings) m_settings->setFontScale(scale);
}

void AppearanceSettingsViewModel::resetFontScale() {
    if (m_settings) m_settings->resetFontScale();
}

void AppearanceSettingsViewModel::setReduceMotion(bool value) {
    if (m_settings) m_settings->setReduceMotion(value);
}

QString AppearanceSettingsViewModel::percentText(double scale) {
    // Rounded because the product can fall just short: 1.15 * 100 is slightly under 115 in binary,
    // and truncation would show "114%".
    return QString::number(std::lround(scale * 100)) + QLatin1Char('%');
}

QString AppearanceSettingsViewModel::schemeName(AppColorSchemeId id) {
    return texts().text(QStringLiteral("appearanceScheme") + capitalized(appColorSchemeIdName(id)));
}

QString AppearanceSettingsViewModel::fontLabel(AppFontFamilyId id, const QString &customFamily) {
    // A custom family without a stored name falls through to the translated label, like the
    // built-in families.
    if (id == AppFontFamilyId::custom && !customFamily.isEmpty()) return customFamily;
    return texts().text(QStringLiteral("appearanceFont") + capitalized(appFontFamilyIdName(id)));
}
