#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <optional>

class AppLocalizations;
class QQmlEngine;
class QJSEngine;

// The question a sign-in from the guest workspace asks: merge the guest's own todos and pending
// changes into the account, or discard them. The window's dialog presents it: it sets
// `presenterReady` once it exists, shows itself while `open` is set, and calls answer(). Without a
// presenter nobody can be asked, and ask() answers none at once.
class GuestMergePrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // A dialog in a window is there to show the question.
    Q_PROPERTY(bool presenterReady READ presenterReady WRITE setPresenterReady NOTIFY presenterReadyChanged)
    // A question waits for its answer.
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // The texts of the question waiting, in the language it was asked in.
    Q_PROPERTY(QString title READ title NOTIFY questionChanged)
    Q_PROPERTY(QString text READ text NOTIFY questionChanged)
    Q_PROPERTY(QString discardText READ discardText NOTIFY questionChanged)
    Q_PROPERTY(QString mergeText READ mergeText NOTIFY questionChanged)

public:
    explicit GuestMergePrompt(QObject *parent = nullptr);
    ~GuestMergePrompt() override;

    // The instance QML reaches (the last one made that is still alive).
    static GuestMergePrompt *instance();
    static GuestMergePrompt *create(QQmlEngine *, QJSEngine *);

    bool presenterReady() const { return m_presenterReady; }
    void setPresenterReady(bool ready);
    bool isOpen() const { return m_open; }
    const QString &title() const { return m_title; }
    const QString &text() const { return m_text; }
    const QString &discardText() const { return m_discard; }
    const QString &mergeText() const { return m_merge; }

    // The question's text: with n > 0 the guest's todos, else the pending changes alone.
    static QString textFor(const AppLocalizations &texts, int liveTodoCount);

    // True for merge, false for discard (also for a dialog closed without an answer), none when
    // no presenter is there. One question at a time: a second ask while one is open answers none.
    QCoro::Task<std::optional<bool>> ask(int liveTodoCount, const AppLocalizations &texts);
    Q_INVOKABLE void answer(bool merge);

signals:
    void presenterReadyChanged();
    void openChanged();
    void questionChanged();
    void answered(bool merge);

private:
    bool m_presenterReady = false;
    bool m_open = false;
    QString m_title, m_text, m_discard, m_merge;
};
