#pragma once

#include "domain/todo/todo_category.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

// The private lists the user unlocked for the rest of this run (the passcode dialog's "no passcode
// needed" box). Never stored and never cleared: a list unlocked once stays unlocked until exit,
// also after its passcode changed.
//
// Todos of a private list that is still locked stay out of every view that gathers todos across
// lists (the smart lists, Other, search and their counts).
class PrivateListUnlocks : public QObject {
    Q_OBJECT

public:
    static PrivateListUnlocks *instance();

    bool contains(const QString &listId) const { return m_ids.contains(listId); }
    void unlock(const QString &listId);
    // The ids of the private lists among `lists` that are not unlocked.
    QSet<QString> lockedListIds(const QList<TodoCategory> &lists) const;
    // Forgets every unlock (tests only: a run never forgets).
    void resetForTesting();

signals:
    void changed();

private:
    using QObject::QObject;
    QSet<QString> m_ids;
};
