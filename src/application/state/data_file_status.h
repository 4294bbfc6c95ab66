#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class PreferenceStore;
enum class PreferenceSaveFailure;
struct PreferenceRecovery;

// What the window tells the user about the preference file: that it was found damaged (what could
// be read from it and where the damaged file is kept), shown as a notice until dismissed; and that
// the disk refuses saves (why), in the message bar until they land, which it says too.
class DataFileStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root's data file status is reached through QuillmereAppState.dataFileStatus.")
    // A damaged file's notice waits to be shown (and the counts it gives are in).
    Q_PROPERTY(bool recoveryNoticeDue READ recoveryNoticeDue NOTIFY recoveryNoticeChanged)
    // Its texts, in the language in force.
    Q_PROPERTY(QString recoveryTitle READ recoveryTitle NOTIFY recoveryNoticeChanged)
    Q_PROPERTY(QString recoveryText READ recoveryText NOTIFY recoveryNoticeChanged)
    Q_PROPERTY(QString damagedCopyLabel READ damagedCopyLabel NOTIFY recoveryNoticeChanged)
    Q_PROPERTY(QString damagedCopyPath READ damagedCopyPath NOTIFY recoveryNoticeChanged)
    // Saves are refused, and why ("" while they land).
    Q_PROPERTY(QString saveFailureText READ saveFailureText NOTIFY savingChanged)

public:
    struct Counts {
        int todos = 0;
        int lists = 0;
    };
    // `counts` gives what the user has now; it is asked once countsReady() has been called.
    DataFileStatus(std::shared_ptr<PreferenceStore> store, std::function<Counts()> counts, QObject *parent = nullptr);
    ~DataFileStatus() override;

    // The stored todos are in: a notice can count them.
    void countsReady();

    bool recoveryNoticeDue() const { return m_noticeDue; }
    QString recoveryTitle() const;
    QString recoveryText() const;
    QString damagedCopyLabel() const;
    QString damagedCopyPath() const;
    QString saveFailureText() const;

    // The notice's texts for a recovery with these counts.
    static QString recoveryTextFor(const AppLocalizations &texts, const PreferenceRecovery &recovery, Counts counts);
    static QString saveFailureTextFor(const AppLocalizations &texts, PreferenceSaveFailure failure);

    Q_INVOKABLE void dismissRecoveryNotice();
    // The user's Retry: the refused values are written again now.
    Q_INVOKABLE void retrySaving();

signals:
    void recoveryNoticeChanged();
    void savingChanged();
    // For the message bar: saves began to fail (or fail for another reason), and all landed again.
    void saveFailed(const QString &text);
    void saved(const QString &text);

private:
    void onRecovered();
    void onSavingChanged();

    std::shared_ptr<PreferenceStore> m_store;
    std::function<Counts()> m_counts;
    std::optional<Counts> m_noticeCounts;  // taken as the notice comes due
    bool m_countsReady = false;
    bool m_noticeDue = false;
    bool m_failing = false;
};
