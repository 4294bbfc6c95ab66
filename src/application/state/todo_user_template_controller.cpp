#include "application/state/todo_user_template_controller.h"

#include "application/state/moved_signal.h"

#include "core/clock.h"
#include "core/log_categories.h"
#include "data/local/todo_user_template_local_store.h"

#include <QtCore/QSet>

// The store is built from m_clock, not from the parameter, which has been moved from by then;
// m_clock is declared first and is never null here.
TodoUserTemplateController::TodoUserTemplateController(std::shared_ptr<PreferenceStore> preferences,
                                                       std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_store(std::make_unique<TodoUserTemplateLocalStore>(std::move(preferences), m_clock)) {
    m_told = {isLoaded(), count()};
    connect(this, &TodoUserTemplateController::changed, this, &TodoUserTemplateController::signalMovedProperties);
}

TodoUserTemplateController::~TodoUserTemplateController() = default;

void TodoUserTemplateController::signalMovedProperties() {
    signalIfMoved(this, m_told.isLoaded, isLoaded(), &TodoUserTemplateController::isLoadedChanged);
    signalIfMoved(this, m_told.count, count(), &TodoUserTemplateController::countChanged);
}

QCoro::Task<> TodoUserTemplateController::load() {
    auto load = m_store->load();
    QList<TodoUserTemplate> loaded = co_await load;
    m_templates = std::move(loaded);
    m_loaded = true;
    emit changed();
}

QCoro::Task<int> TodoUserTemplateController::addFromTodos(QList<Todo> todos) {
    const Instant at = m_clock->now();
    QSet<QString> noted;
    for (const TodoUserTemplate &t : std::as_const(m_templates)) noted.insert(t.id);

    QList<TodoUserTemplate> made;
    QSet<QString> taken = noted;
    for (const Todo &todo : std::as_const(todos)) {
        if (todo.title.trimmed().isEmpty()) continue;
        TodoUserTemplate t = TodoUserTemplate::fromTodo(todo, at, *m_clock);
        // Templates made in one call (or within one microsecond) must not share an id.
        std::int64_t micros = at.microsSinceEpoch();
        while (taken.contains(t.id)) t.id = QStringLiteral("tpl_") + QString::number(++micros);
        taken.insert(t.id);
        made.append(std::move(t));
    }
    if (made.isEmpty()) co_return 0;

    QList<TodoUserTemplate> next = made + m_templates;
    // New templates stand in front, so the cut takes the end: 3 made and 98 present give 101, and
    // the last one goes.
    if (next.size() > kMaxTemplates) next.resize(kMaxTemplates);
    m_templates = next;
    auto save = m_store->save(next);
    co_await save;
    emit changed();
    emit templatesEdited();
    int added = 0;
    for (const TodoUserTemplate &t : std::as_const(next))
        if (!noted.contains(t.id)) ++added;
    co_return added;
}

QCoro::Task<> TodoUserTemplateController::remove(QString id) {
    QList<TodoUserTemplate> next = m_templates;
    const qsizetype removed = next.removeIf([&](const TodoUserTemplate &t) { return t.id == id; });
    if (removed == 0) co_return;
    m_templates = next;
    auto save = m_store->save(next);
    co_await save;
    emit changed();
    emit templatesEdited();
}

QCoro::Task<> TodoUserTemplateController::replaceTemplates(QList<TodoUserTemplate> templates) {
    if (templates.size() > kMaxTemplates) templates.resize(kMaxTemplates);
    if (sameTemplates(templates, m_templates)) co_return;
    m_templates = templates;
    // A replaced list counts as loaded even if load() has not run.
    m_loaded = true;
    auto save = m_store->save(templates);
    co_await save;
    emit changed();
}

bool TodoUserTemplateController::sameTemplates(const QList<TodoUserTemplate> &a, const QList<TodoUserTemplate> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const TodoUserTemplate &x = a.at(i), &y = b.at(i);
        if (x.id != y.id || x.title != y.title || x.createdAt != y.createdAt || x.subtaskTitles != y.subtaskTitles)
            return false;
    }
    return true;
}
