#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class Clock;

// The state of one subtask row while the todo editor or the execution report edits it: its id,
// the title field's text (kept untrimmed), a way to move the keyboard focus to the row, and the
// check state. The screen that removes the row disposes it; afterwards it takes no more edits.
class EditableSubtask : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the editor's view model")
    Q_PROPERTY(QString subtaskId READ id CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool completed READ completed WRITE setCompleted NOTIFY completedChanged)
    Q_PROPERTY(bool disposed READ isDisposed NOTIFY disposedChanged)

public:
    EditableSubtask(QString id, QString title, bool completed = false, QObject *parent = nullptr);
    // A row for an existing subtask: its id, title and check state.
    static EditableSubtask *fromSubtask(const TodoSubtask &subtask, QObject *parent = nullptr);
    // A row added in the editor: the current time in microseconds as its id.
    static EditableSubtask *createNew(const Clock &clock, const QString &title = {}, QObject *parent = nullptr);

    const QString &id() const { return m_id; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    bool completed() const { return m_completed; }
    void setCompleted(bool completed);
    bool isDisposed() const { return m_disposed; }

    // Asks the row's text field to take the keyboard focus (the view listens to focusRequested).
    Q_INVOKABLE void requestFocus();
    // Releases the row; edits and focus requests after this are ignored.
    Q_INVOKABLE void dispose();

    // The subtask the row saves as: its id, the untrimmed title and the check state.
    TodoSubtask toSubtask() const { return TodoSubtask{m_id, m_title, m_completed}; }

signals:
    void titleChanged();
    void completedChanged();
    void focusRequested();
    void disposedChanged();

private:
    QString m_id;
    QString m_title;
    bool m_completed;
    bool m_disposed = false;
};
