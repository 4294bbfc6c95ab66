#pragma once

#include "domain/todo/todo.h"
#include "domain/todo/todo_user_template.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

class Clock;
class PreferenceStore;
class TodoUserTemplateLocalStore;

// The user's todo templates, newest first, at most 100, saved on every change.
//
// Each operation sets the new list before it waits for its save and emits `changed` once the save
// has completed; saves are issued in call order.
class TodoUserTemplateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app root")
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int kMaxTemplates = 100;

    explicit TodoUserTemplateController(std::shared_ptr<PreferenceStore> preferences,
                                        std::shared_ptr<Clock> clock = nullptr, QObject *parent = nullptr);
    ~TodoUserTemplateController() override;

    QList<TodoUserTemplate> templates() const { return m_templates; }
    bool isLoaded() const { return m_loaded; }
    int count() const { return static_cast<int>(m_templates.size()); }

    QCoro::Task<> load();
    // One template per todo with a non-blank title, put before the existing ones; the oldest fall
    // off beyond 100. Answers how many kept templates are new (0, with no other effect, when no
    // todo had a title).
    QCoro::Task<int> addFromTodos(QList<Todo> todos);
    QCoro::Task<> remove(QString id);
    // A pulled document's templates (the first 100); nothing when equal to the current list.
    QCoro::Task<> replaceTemplates(QList<TodoUserTemplate> templates);

    // Same length and, position by position, the same id, title, creation time (instant and kind)
    // and subtask titles.
    static bool sameTemplates(const QList<TodoUserTemplate> &a, const QList<TodoUserTemplate> &b);

signals:
    void changed();
    // After a local change (add, remove), so the root queues the templates for sync; not after
    // load or replaceTemplates.
    void templatesEdited();
    // The change signal of each QML property above, emitted only when its value moved, so a
    // binding re-evaluates only for what it reads. `changed()` stays the one signal for the root.
    void isLoadedChanged();
    void countChanged();

private:
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<TodoUserTemplateLocalStore> m_store;
    QList<TodoUserTemplate> m_templates;
    bool m_loaded = false;
    // What each property signal last told; checked after every `changed()`.
    struct Told {
        bool isLoaded;
        int count;
    } m_told;
    void signalMovedProperties();
};
