/*
 * Supplies the settings hub with its values, option lists and page entries, computed on each read
 * from the two controllers and a static table of page URLs. Signals of both controllers and locale
 * changes are funnelled into `changed`, which makes bindings read again. User choices arrive as
 * list indexes, are range-checked, and are turned into one controller call.
 */
#include "features/settings/settings_page_view_model.h"

#include "application/state/account_controller.h"
#include "application/state/settings_controller.h"
#include "core/account_region.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QVariantMap>

namespace {

using l10n::texts;

// The position in this array is the index exchanged with the page: languageLabels() and
// chooseLanguage() follow it, while languageIndex() has 0 and 1 written out. Reordering or
// extending it means changing languageIndex() too.
constexpr AppLanguage kLanguages[] = {AppLanguage::simplifiedChinese, AppLanguage::english};

}  // namespace

const QList<SettingsEntryTarget> &settingsEntryTargets() {
    static const QList<SettingsEntryTarget> targets = {
        // The account entry runs the root's account flow; any non-empty value switches it on.
        {"account", "qrc:/Quillmere/Settings/AccountPage.qml"},
        {"notifications", "qrc:/Quillmere/Settings/NotificationSettingsPage.qml"},
        {"appearance", "qrc:/Quillmere/Settings/AppearanceSettingsPage.qml"},
        // The worker settings open through the window, which gives the page the root's worker actions.
        {"workers", "qrc:/Quillmere/Todos/Workers/TobbinSettingsPage.qml"},
        {"about", "qrc:/Quillmere/Settings/AboutPage.qml"},
    };
    return targets;
}

// An unknown key and an entry with an empty URL give the same empty result, so callers need a
// single test for both.
QString settingsEntryUrl(const QString &key) {
    for (const SettingsEntryTarget &t : settingsEntryTargets())
        if (key == QLatin1String(t.key)) return QString::fromLatin1(t.url);
    return {};
}

const QList<int> &SettingsPageViewModel::syncIntervalChoices() {
    static const QList<int> choices = {0, 5, 15, 30, 60};
    return choices;
}

SettingsPageViewModel::SettingsPageViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &SettingsPageViewModel::changed);
}

void SettingsPageViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    // The supervisor's name is followed because it is the title of the workers row, and the
    // language because of the language index and the labels.
    m_settingsFollower.follow(
        settings,
        {&SettingsController::autoColdArchiveEnabledChanged, &SettingsController::syncIntervalMinutesChanged,
         &SettingsController::tobbinNameChanged, &SettingsController::languageChanged},
        this, &SettingsPageViewModel::changed);
    emit settingsChanged();
    emit changed();
}

void SettingsPageViewModel::setAccount(AccountController *account) {
    if (account == m_account) return;
    m_accountFollower.stop();
    m_account = account;
    m_accountFollower.follow(account,
                             {&AccountController::accountRegionChanged, &AccountController::syncConfiguredChanged},
                             this, &SettingsPageViewModel::changed);
    emit accountChanged();
    emit changed();
}

bool SettingsPageViewModel::showsAccountEntry() const {
    // An address made of blanks counts as none, and without an account controller the entry stays
    // hidden.
    return m_account && !m_account->syncBackend().serverAddress.trimmed().isEmpty();
}

QStringList SettingsPageViewModel::languageLabels() const {
    QStringList out;
    for (AppLanguage l : kLanguages) out.append(appLanguageLabel(l));
    return out;
}

int SettingsPageViewModel::languageIndex() const {
    if (!m_settings) return 0;
    // Any language other than English maps to index 0, which is also the answer while no
    // controller is set.
    return m_settings->language() == AppLanguage::english ? 1 : 0;
}

bool SettingsPageViewModel::autoColdArchive() const { return m_settings && m_settings->autoColdArchiveEnabled(); }

QVariantList SettingsPageViewModel::syncIntervalOptions() const {
    // This is a copy, so adding the stored value below leaves the shared choices untouched.
    QList<int> minutes = syncIntervalChoices();
    // A stored value from elsewhere (a backup, an older build) stays choosable.
    if (m_settings && !minutes.contains(m_settings->syncIntervalMinutes())) {
        minutes.append(m_settings->syncIntervalMinutes());
        // Sorting puts the extra value in its place: a stored 20 gives 0, 5, 15, 20, 30, 60.
        std::sort(minutes.begin(), minutes.end());
    }
    QVariantList out;
    for (int m : minutes)
        out.append(QVariantMap{{QStringLiteral("minutes"), m}, {QStringLiteral("label"), syncIntervalLabel(m)}});
    return out;
}

QString SettingsPageViewModel::syncIntervalLabel(int minutes) {
    return minutes == 0 ? texts().text(QStringLiteral("settingsSyncIntervalOff"))
                        : texts().text(QStringLiteral("settingsSyncIntervalEvery"),
                                       {{QStringLiteral("minutes"), QString::number(minutes)}});
}

int SettingsPageViewModel::syncIntervalIndex() const {
    if (!m_settings) return 0;
    // The index is searched in the same list the page shows, extra value included. A stored 15 is
    // found at index 2; a stored 20 is inserted and found at index 3.
    const QVariantList options = syncIntervalOptions();
    for (qsizetype i = 0; i < options.size(); ++i)
        if (options.at(i).toMap().value(QStringLiteral("minutes")).toInt() == m_settings->syncIntervalMinutes())
            return static_cast<int>(i);
    return 0;
}

QVariantList SettingsPageViewModel::pageEntries() const {
    const AppLocalizations &t = texts();
    const QString supervisor = m_settings ? tobbinNameOf(t, *m_settings) : t.tobbinDefaultName();
    struct Row {
        const char *key, *icon;
        QString title, subtitle;
    };
    const Row rows[] = {
        {"appearance", "palette", t.text(QStringLiteral("appearanceTitle")),
         t.text(QStringLiteral("settingsAppearanceSubtitle"))},
        {"workers", "smart_toy", supervisor, t.text(QStringLiteral("settingsWorkersSubtitle"))},
        {"about", "info", t.text(QStringLiteral("settingsAboutTitle")),
         t.text(QStringLiteral("settingsAboutSubtitle"))},
    };
    QVariantList out;
    // The row's key joins it to the URL table. A row whose URL is empty stays in the list, but its
    // subtitle is replaced by the unavailable text and `available` is false.
    for (const Row &r : rows) {
        const QString key = QString::fromLatin1(r.key);
        const QString url = settingsEntryUrl(key);
        out.append(QVariantMap{{QStringLiteral("key"), key},
                               {QStringLiteral("title"), r.title},
                               {QStringLiteral("subtitle"),
                                url.isEmpty() ? t.text(QStringLiteral("settingsEntryUnavailable")) : r.subtitle},
                               {QStringLiteral("iconName"), QString::fromLatin1(r.icon)},
                               {QStringLiteral("url"), url},
                               {QStringLiteral("available"), !url.isEmpty()}});
    }
    return out;
}

void SettingsPageViewModel::chooseLanguage(int index) {
    // The bound comes from the array's size, so -1 or 2 is ignored instead of reading outside it.
    if (!m_settings || index < 0 || index >= static_cast<int>(std::size(kLanguages))) return;
    m_settings->setLanguage(kLanguages[index]);
}

void SettingsPageViewModel::setAutoColdArchive(bool value) {
    if (m_settings) m_settings->setAutoColdArchiveEnabled(value);
}

void SettingsPageViewModel::chooseSyncInterval(int index) {
    // The list is rebuilt from the value stored now, so the index must refer to the options
    // currently shown. With 20 stored, index 4 means 30; once 30 is stored, the 20 entry is gone
    // and 30 sits at index 3.
    const QVariantList options = syncIntervalOptions();
    if (!m_settings || index < 0 || index >= options.size()) return;
    m_settings->setSyncIntervalMinutes(options.at(index).toMap().value(QStringLiteral("minutes")).toInt());
}
