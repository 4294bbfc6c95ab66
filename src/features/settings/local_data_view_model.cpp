#include "features/settings/local_data_view_model.h"

#include "application/state/cold_archive_controller.h"
#include "application/state/settings_controller.h"
#include "core/account_region.h"
#include "data/sync/sync_error_mapper.h"
#include "features/settings/appearance_settings_view_model.h"
#include "features/settings/settings_page_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QCoro/QCoroSignal>

namespace {
using l10n::texts;
}  // namespace

LocalDataViewModel::LocalDataViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &LocalDataViewModel::textsChanged);
}

// The import hint contains the tobbin name, so a new name or language must refresh the texts. The
// signals go out last, when a listener that reads back already gets the new controller.
void LocalDataViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    m_settingsFollower.follow(settings, {&SettingsController::tobbinNameChanged, &SettingsController::languageChanged},
                              this, &LocalDataViewModel::textsChanged);
    emit inputsChanged();
    emit textsChanged();
}

void LocalDataViewModel::setColdArchive(ColdArchiveController *archive) {
    if (archive == m_archive) return;
    // Without this the previous controller would go on refreshing the texts. On the first call the
    // handle is empty and disconnecting it does nothing.
    disconnect(m_archiveConnection);
    m_archive = archive;
    if (archive)
        m_archiveConnection =
            connect(archive, &ColdArchiveController::changed, this, &LocalDataViewModel::textsChanged);
    emit inputsChanged();
    emit textsChanged();
}

// Neither text reads m_actions, so textsChanged is not needed here.
void LocalDataViewModel::setActions(ScreenServices *actions) {
    if (actions == m_actions) return;
    m_actions = actions;
    emit inputsChanged();
}

QString LocalDataViewModel::importHint() const {
    const QString name = m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
    return texts().text(QStringLiteral("localDataImportHint"), {{QStringLiteral("name"), name}});
}

// The full text starts at the capacity itself: a count of kCapacity - 1 still shows the number,
// kCapacity and above do not.
QString LocalDataViewModel::archiveSubtitleFor(int count) {
    if (count >= ColdArchiveController::kCapacity) return texts().text(QStringLiteral("localDataArchiveFull"));
    return texts().text(QStringLiteral("localDataArchiveCount"), {{QStringLiteral("count"), QString::number(count)}});
}

QString LocalDataViewModel::archiveSubtitle() const {
    return archiveSubtitleFor(m_archive ? m_archive->archivedCount() : 0);
}

void LocalDataViewModel::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    emit busyChanged();
}

namespace {

QCoro::Task<QString> exportMessage(QPointer<ScreenServices> actions) {
    // The pointer is used without a check because runExport has just tested it, and a QCoro task
    // starts running at once, up to its first suspension.
    auto work = actions->exportData();
    const std::optional<QString> path = co_await work;
    co_return path ? texts().text(QStringLiteral("localDataExported"), {{QStringLiteral("path"), *path}})
                   : texts().text(QStringLiteral("localDataExportCanceled"));
}

QCoro::Task<QString> importMessage(QPointer<ScreenServices> actions, ScreenServices::ImportCheck check) {
    auto work = actions->importData(std::move(check));
    const std::optional<int> count = co_await work;
    co_return count
        ? texts().text(QStringLiteral("localDataImported"), {{QStringLiteral("count"), QString::number(*count)}})
        : texts().text(QStringLiteral("localDataImportCanceled"));
}

}  // namespace

QCoro::Task<> LocalDataViewModel::runExport() {
    if (!m_actions || m_busy) co_return;
    QPointer self(this);
    // Set before the step starts, since the step runs at once and a second call made from within
    // it must find the flag up. From here on reportOutcome is what lowers it again.
    setBusy(true);
    auto step = exportMessage(m_actions);
    if (!self) co_return;  // the step may have run to its end already
    auto report = reportOutcome(std::move(step), QStringLiteral("localDataExportFailed"));
    co_await report;
}

QCoro::Task<> LocalDataViewModel::runImport() {
    if (!m_actions || m_busy) co_return;
    QPointer self(this);
    setBusy(true);
    // The captured pointer lives in the lambda object, not in the coroutine's frame, so it is read
    // only before the first suspension. A section that is already gone answers false, which is a
    // refusal.
    auto step = importMessage(m_actions, [self](ImportedSettings settings) -> QCoro::Task<bool> {
        if (!self) co_return false;
        auto ask = self->confirmImport(std::move(settings));
        co_return co_await ask;
    });
    if (!self) co_return;  // the step may have run to its end already
    auto report = reportOutcome(std::move(step), QStringLiteral("localDataImportFailed"));
    co_await report;
}

namespace {

// Builds one line for each setting that the import would change. The tests ask whether a new value
// is present, not whether it is true: reduceMotion present with false still gives a line, ending
// in the off text.
QStringList changedSettingLines(const ImportedSettingsChanges &changes) {
    const AppLocalizations &t = texts();
    QStringList lines;
    const auto line = [&](const char *nameKey, const QString &value) {
        lines << t.text(QStringLiteral("localDataImportSettingLine"),
                        {{QStringLiteral("name"), t.text(QString::fromLatin1(nameKey))}, {QStringLiteral("value"), value}});
    };
    const auto onOff = [&](bool on) { return t.text(on ? QStringLiteral("localDataImportOn") : QStringLiteral("localDataImportOff")); };
    if (changes.language) line("settingsLanguageTitle", appLanguageLabel(*changes.language));
    if (changes.colorScheme) line("localDataImportColorScheme", AppearanceSettingsViewModel::schemeName(*changes.colorScheme));
    // A palette has no short value to print, so a fixed phrase stands in its place.
    if (changes.customPalette) line("customPaletteTitle", t.text(QStringLiteral("localDataImportBackupColors")));
    if (changes.fontFamily)
        line("appearanceFontTitle", AppearanceSettingsViewModel::fontLabel(*changes.fontFamily, changes.customFontFamily));
    if (changes.fontScale) line("appearanceTextSizeTitle", AppearanceSettingsViewModel::percentText(*changes.fontScale));
    if (changes.reduceMotion) line("appearanceReduceMotion", onOff(*changes.reduceMotion));
    if (changes.notificationsEnabled) line("notificationsTodoTitle", onOff(*changes.notificationsEnabled));
    if (changes.ambientSound) line("notificationsAmbientTitle", onOff(*changes.ambientSound));
    if (changes.syncIntervalMinutes)
        line("settingsSyncIntervalTitle", SettingsPageViewModel::syncIntervalLabel(*changes.syncIntervalMinutes));
    return lines;
}

}  // namespace

// Without a settings controller there is nothing to compare with, so the plain question is
// returned, as it is when no setting changes. Otherwise a blank line, a heading and one line per
// change follow it.
QString LocalDataViewModel::importConfirmText(const ImportedSettings &settings) const {
    QString text = texts().text(QStringLiteral("localDataImportConfirmText"));
    if (!m_settings) return text;
    const QStringList lines = changedSettingLines(m_settings->changesFromImport(settings));
    if (lines.isEmpty()) return text;
    return text + QStringLiteral("\n\n") + texts().text(QStringLiteral("localDataImportChangesSettings")) +
           QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

// Asks the page; a page that goes meanwhile never answers, and the import never goes on.
QCoro::Task<bool> LocalDataViewModel::confirmImport(ImportedSettings settings) {
    // Cleared before the request, so that an earlier import's answer is not taken for this one;
    // clearing it afterwards would lose an answer given during the signal.
    m_importAnswer.reset();
    emit importConfirmRequested(importConfirmText(settings));
    // An answer given at once, within the request, is there already.
    if (!m_importAnswer) co_await qCoro(this, &LocalDataViewModel::importAnswered);
    co_return m_importAnswer.value_or(false);
}

void LocalDataViewModel::answerImport(bool confirmed) {
    // Stored before the signal because confirmImport reads this member, not the signal's argument,
    // and would take an empty one as a refusal.
    m_importAnswer = confirmed;
    emit importAnswered(confirmed);
}

// The step's message, or its failure's text after `failureKey`'s words; nothing once the section is gone.
QCoro::Task<> LocalDataViewModel::reportOutcome(QCoro::Task<QString> step, QString failureKey) {
    QPointer self(this);
    QString message;
    try {
        message = co_await std::move(step);
    } catch (...) {
        message = texts().text(failureKey,
                               {{QStringLiteral("message"), sync_error_mapper::errorText(std::current_exception())}});
    }
    if (!self) co_return;
    // The flag drops before the message goes out, so a listener of the message can already start
    // the next run.
    setBusy(false);
    emit snackBarRequested(message);
}

// The sheet shows rows only: the todo itself comes from the archive.
QCoro::Task<std::optional<Todo>> LocalDataViewModel::archivedTodo(QString id) const {
    const QPointer archive = m_archive;
    if (!archive) co_return std::nullopt;
    auto find = archive->findTodo(std::move(id));
    co_return co_await find;
}

QCoro::Task<> LocalDataViewModel::runRestore(QString todoId) {
    // Copied into the coroutine's frame because this object may be gone when the lookup ends;
    // after the await only locals are used. The id is taken by value for the same reason.
    const QPointer actions = m_actions;
    auto find = archivedTodo(todoId);
    const auto todo = co_await find;
    if (!actions || !todo) co_return;
    auto work = actions->restoreArchived(*todo);
    co_await work;
}

QCoro::Task<> LocalDataViewModel::runDelete(QString todoId) {
    const QPointer actions = m_actions;
    auto find = archivedTodo(todoId);
    const auto todo = co_await find;
    if (!actions || !todo) co_return;
    auto work = actions->deleteArchived(*todo);
    co_await work;
}

namespace {
// Fire-and-forget from QML: a failure of the archive file is logged by the controller already.
QCoro::Task<> swallow(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}
}  // namespace

// A failed export or import step is turned into a message by reportOutcome, whereas restore and
// delete let theirs through, so only those two are wrapped in swallow.
void LocalDataViewModel::exportData() { runExport(); }
void LocalDataViewModel::importData() { runImport(); }
void LocalDataViewModel::restoreArchived(const QString &todoId) { swallow(runRestore(todoId)); }
void LocalDataViewModel::deleteArchived(const QString &todoId) { swallow(runDelete(todoId)); }
