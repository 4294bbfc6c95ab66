#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <optional>

class AppLocalizations;
class QQmlEngine;
class QJSEngine;

// The question a sign-in from the guest workspace asks: merge what the guest made on this device
// into the account, or discard it. The window's dialog presents it: it sets `presenterReady` once
// it exists, shows itself while `open` is set, and reports the user's choice. Without a presenter
// nobody can be asked, and ask() answers none at once.
//
// Discarding loses the guest's data for good, so it takes a second press: the first turns the
// question into a confirmation. Closing the dialog any other way (Esc, the window going) decides
// nothing: the question is asked again later.
class GuestMergePrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // A dialog in a window is there to show the question.
    Q_PROPERTY(bool presenterReady READ presenterReady WRITE setPresenterReady NOTIFY presenterReadyChanged)
    // A question waits for its answer.
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // Discard was pressed once: the dialog asks whether to discard for good.
    Q_PROPERTY(bool confirmingDiscard READ confirmingDiscard NOTIFY questionChanged)
    // The texts of the question waiting, in the language it was asked in; they follow the step.
    Q_PROPERTY(QString title READ title NOTIFY questionChanged)
    Q_PROPERTY(QString text READ text NOTIFY questionChanged)
    // The plain button: Discard, or Cancel while confirming.
    Q_PROPERTY(QString plainText READ plainText NOTIFY questionChanged)
    // The filled button: Merge, or Discard while confirming.
    Q_PROPERTY(QString filledText READ filledText NOTIFY questionChanged)

public:
    // No default constructor: with one, QML would make a second prompt of its own instead of
    // taking the one create() hands it, and the dialog would never see the question.
    explicit GuestMergePrompt(QObject *parent);
    ~GuestMergePrompt() override;

    // The instance QML reaches (the last one made that is still alive).
    static GuestMergePrompt *instance();
    static GuestMergePrompt *create(QQmlEngine *, QJSEngine *);

    bool presenterReady() const { return m_presenterReady; }
    // A presenter that goes while a question is open leaves it undecided.
    void setPresenterReady(bool ready);
    bool isOpen() const { return m_open; }
    bool confirmingDiscard() const { return m_confirmingDiscard; }
    QString title() const;
    QString text() const;
    QString plainText() const;
    QString filledText() const;

    // The question's text: with n > 0 the guest's todos, else the guest's other changes.
    static QString textFor(const AppLocalizations &texts, int liveTodoCount);

    // True for merge, false for a confirmed discard, none when the question was closed undecided
    // or nobody could be asked. One question at a time: a second ask while one is open answers none.
    QCoro::Task<std::optional<bool>> ask(int liveTodoCount, const AppLocalizations &texts);

    Q_INVOKABLE void chooseMerge();
    // First press: asks for confirmation; second press: discards.
    Q_INVOKABLE void chooseDiscard();
    Q_INVOKABLE void cancelDiscard();
    // Esc, or the dialog closed without a choice.
    Q_INVOKABLE void decideLater();

signals:
    void presenterReadyChanged();
    void openChanged();
    void questionChanged();
    void answered(std::optional<bool> merge);

private:
    void finish(std::optional<bool> merge);

    bool m_presenterReady = false;
    bool m_open = false;
    bool m_confirmingDiscard = false;
    QString m_title, m_text, m_discard, m_merge;
    QString m_confirmTitle, m_confirmText, m_confirmDiscard, m_cancel;
};
