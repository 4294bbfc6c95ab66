/*
 * Holds one subtask row's editable state and signals only real changes. After dispose() the
 * setters and requestFocus() do nothing, while the getters and toSubtask() still give the last
 * values.
 */
#include "features/todos/editor/editable_subtask.h"

#include "core/clock.h"

EditableSubtask::EditableSubtask(QString id, QString title, bool completed, QObject *parent)
    : QObject(parent), m_id(std::move(id)), m_title(std::move(title)), m_completed(completed) {}

EditableSubtask *EditableSubtask::fromSubtask(const TodoSubtask &subtask, QObject *parent) {
    return new EditableSubtask(subtask.id, subtask.title, subtask.completed, parent);
}

EditableSubtask *EditableSubtask::createNew(const Clock &clock, const QString &title, QObject *parent) {
    // A new row starts unchecked.
    return new EditableSubtask(QString::number(clock.now().microsSinceEpoch()), title, false, parent);
}

void EditableSubtask::setTitle(const QString &title) {
    if (m_disposed || title == m_title) return;
    m_title = title;
    emit titleChanged();
}

void EditableSubtask::setCompleted(bool completed) {
    if (m_disposed || completed == m_completed) return;
    m_completed = completed;
    emit completedChanged();
}

void EditableSubtask::requestFocus() {
    if (!m_disposed) emit focusRequested();
}

void EditableSubtask::dispose() {
    // A repeated call stops here, so disposedChanged is emitted at most once.
    if (m_disposed) return;
    m_disposed = true;
    emit disposedChanged();
}
