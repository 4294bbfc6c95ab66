/*
 * Turns two kinds of news from the preference store, a recovered file and a change in saving, into
 * user texts and signals. A recovery becomes a notice only once countsReady() has been called,
 * since its text quotes counts. The texts are built when read, so they follow the current
 * language, and the getters give an empty string while there is nothing to tell.
 */
#include "application/state/data_file_status.h"

#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QDir>

DataFileStatus::DataFileStatus(std::shared_ptr<PreferenceStore> store, std::function<Counts()> counts,
                               QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_counts(std::move(counts)) {
    connect(m_store->events(), &PreferenceFileEvents::recovered, this, &DataFileStatus::onRecovered);
    connect(m_store->events(), &PreferenceFileEvents::savingChanged, this, &DataFileStatus::onSavingChanged);
    // No text is cached, so telling that the properties changed is enough to have bindings fetch
    // them in the new language.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        emit recoveryNoticeChanged();
        emit savingChanged();
    });
}

DataFileStatus::~DataFileStatus() = default;

void DataFileStatus::countsReady() {
    if (m_countsReady) return;
    m_countsReady = true;
    // Catches up with a recovery that was found before the counts were in; without one,
    // onRecovered() returns at once.
    onRecovered();
}

void DataFileStatus::onRecovered() {
    // A recovery found at opening waits for the todos; one later in the run counts what is there.
    if (!m_store->recovery() || !m_countsReady) return;
    m_noticeCounts = m_counts ? m_counts() : Counts{};
    m_noticeDue = true;
    emit recoveryNoticeChanged();
}

void DataFileStatus::dismissRecoveryNotice() {
    if (!m_noticeDue) return;
    m_noticeDue = false;
    emit recoveryNoticeChanged();
}

QString DataFileStatus::recoveryTitle() const {
    return m_noticeDue ? l10n::texts().text(QStringLiteral("dataFileDamagedTitle")) : QString();
}

QString DataFileStatus::recoveryText() const {
    if (!m_noticeDue) return {};
    return recoveryTextFor(l10n::texts(), *m_store->recovery(), m_noticeCounts.value_or(Counts{}));
}

QString DataFileStatus::damagedCopyLabel() const {
    return m_noticeDue ? l10n::texts().text(QStringLiteral("dataFileDamagedCopy")) : QString();
}

QString DataFileStatus::damagedCopyPath() const {
    return m_noticeDue ? QDir::toNativeSeparators(m_store->recovery()->damagedCopy) : QString();
}

QString DataFileStatus::recoveryTextFor(const AppLocalizations &texts, const PreferenceRecovery &recovery,
                                        Counts counts) {
    // With nothing kept there is nothing to count, so that text takes no numbers.
    QString text = recovery.valuesKept == 0
                       ? texts.text(QStringLiteral("dataFileDamagedNothingRead"))
                       : texts.text(QStringLiteral("dataFileDamagedText"),
                                    {{QStringLiteral("todos"), QString::number(counts.todos)},
                                     {QStringLiteral("lists"), QString::number(counts.lists)}});
    if (recovery.inMemoryOnly) text += u'\n' + texts.text(QStringLiteral("dataFileDamagedInMemory"));
    return text;
}

QString DataFileStatus::saveFailureTextFor(const AppLocalizations &texts, PreferenceSaveFailure failure) {
    // Holds a text key, not a text: it is looked up first, then placed into the sentence as its
    // reason. diskError keeps this starting value.
    const char *reason = "dataFileSaveDiskError";
    switch (failure) {
    case PreferenceSaveFailure::noSpace: reason = "dataFileSaveNoSpace"; break;
    case PreferenceSaveFailure::notWritable: reason = "dataFileSaveNotWritable"; break;
    case PreferenceSaveFailure::inUse: reason = "dataFileSaveInUse"; break;
    case PreferenceSaveFailure::diskError: break;
    }
    return texts.text(QStringLiteral("dataFileSaveFailed"),
                      {{QStringLiteral("reason"), texts.text(QString::fromLatin1(reason))}});
}

QString DataFileStatus::saveFailureText() const {
    const std::optional<PreferenceSaveFailure> failure = m_store->saveFailure();
    return failure ? saveFailureTextFor(l10n::texts(), *failure) : QString();
}

void DataFileStatus::onSavingChanged() {
    const bool failing = m_store->saveFailure().has_value();
    // The earlier state tells a recovery from a change that was never a failure: failing to fine
    // emits saved(), fine to fine neither message, and failing to failing saveFailed() again with
    // the present reason.
    const bool wasFailing = std::exchange(m_failing, failing);
    emit savingChanged();
    if (failing)
        emit saveFailed(saveFailureText());
    else if (wasFailing)
        emit saved(l10n::texts().text(QStringLiteral("dataFileSaved")));
}

void DataFileStatus::retrySaving() { m_store->retryFailedWritesNow(); }
