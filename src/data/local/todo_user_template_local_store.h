#pragma once

#include "domain/todo/todo_user_template.h"

#include <QtCore/QList>
#include <QCoro/QCoroTask>
#include <memory>

class Clock;
class PreferenceStore;

// The user's templates in the preference store, newest first, as one JSON array.
class TodoUserTemplateLocalStore {
public:
    static inline const QString kKey = QStringLiteral("todo_user_templates.v1");

    explicit TodoUserTemplateLocalStore(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock = nullptr);

    // Never fails. A missing, empty or "null" value gives no templates; so does a value that cannot
    // be read as a whole (not JSON, not an array, an element that is not a template), which is
    // first kept aside so the next save cannot destroy it. Templates without a title are dropped.
    QCoro::Task<QList<TodoUserTemplate>> load();
    // Replaces the stored list; completes once written. Failures are swallowed.
    QCoro::Task<> save(QList<TodoUserTemplate> templates);

    // The same, synchronously, for callers that do not run a coroutine.
    QList<TodoUserTemplate> loadNow();

private:
    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<Clock> m_clock;
};
