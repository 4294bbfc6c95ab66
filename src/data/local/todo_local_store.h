#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>

class PreferenceStore;
class SerialBackgroundQueue;

// The current owner's whole todo list, tombstones included, as one compact JSON array under
// "todos.v1".
class TodoLocalStore {
public:
    static const QString kPreferenceKey;     // "todos.v1"
    static const QString kUnreadablePrefix;  // "todos.v1.unreadable.": texts kept aside

    explicit TodoLocalStore(std::shared_ptr<PreferenceStore> preferences);

    // An absent key is an empty list. A text that is not a JSON array of readable todos makes the
    // load fail with that error; before failing, the text is copied to "todos.v1.unreadable.<UTC
    // milliseconds>" so the next save cannot destroy it.
    QCoro::Task<QList<Todo>> load();
    // Completes once the text is on disk.
    QCoro::Task<> save(const QList<Todo> &todos);

private:
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<SerialBackgroundQueue> m_decoder;  // decodes large lists off the UI thread
};
