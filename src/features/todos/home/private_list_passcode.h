#pragma once

#include "application/state/lists_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The passcode dialog of a private list. Verify mode (a list id given) checks an entry against the
// list's stored hash (any length is compared) and, with the remember box ticked, unlocks the list
// for the rest of the run; set mode (no list id) takes a new passcode of at least 4 digits. The
// field takes digits only, at most 10. The stored form stays the hash other devices read.
class PrivateListPasscode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(QString listId READ listId WRITE setListId NOTIFY listIdChanged)
    Q_PROPERTY(bool verifyMode READ verifyMode NOTIFY listIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString message READ message NOTIFY textsChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY textsChanged)
    Q_PROPERTY(bool showRememberOption READ verifyMode NOTIFY listIdChanged)
    Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY rememberChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // Set mode: the accepted passcode, trimmed.
    Q_PROPERTY(QString acceptedPasscode READ acceptedPasscode NOTIFY errorTextChanged)

public:
    static constexpr int kMinLength = 4;
    static constexpr int kMaxLength = 10;

    explicit PrivateListPasscode(QObject *parent = nullptr);

    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);
    const QString &listId() const { return m_listId; }
    void setListId(const QString &id);
    bool verifyMode() const { return !m_listId.isEmpty(); }
    QString title() const;
    QString message() const;
    QString confirmLabel() const;
    bool remember() const { return m_remember; }
    void setRemember(bool remember);
    const QString &errorText() const { return m_errorText; }
    const QString &acceptedPasscode() const { return m_accepted; }

    // Verify mode: whether the list needs the dialog at all (private and not unlocked in this run).
    Q_INVOKABLE bool needsDialog() const;
    // A fresh dialog: no error, the remember box clear.
    Q_INVOKABLE void reset();
    // True when the dialog closes: the right passcode (verify) or one of at least 4 digits (set).
    Q_INVOKABLE bool submit(const QString &input);
    // What the field lets through: digits only, at most 10.
    Q_INVOKABLE static bool isAcceptableInput(const QString &text);
    // Whether the list needs the dialog before it opens: private and not unlocked in this run.
    static bool isLocked(const TodoCategory &list);
    static bool matches(const TodoCategory &list, const QString &input);
    // A new passcode as it is kept: the trimmed entry, or none unless it is 4 to 10 digits.
    static std::optional<QString> acceptNew(const QString &entry);

signals:
    void listsChanged();
    void listIdChanged();
    void textsChanged();
    void rememberChanged();
    void errorTextChanged();

private:
    void setError(const QString &key);

    QPointer<ListsController> m_listStore;
    QString m_listId;
    bool m_remember = false;
    QString m_errorText;
    QString m_accepted;
};
