#include "features/todos/supervisor/tobbin_queue_view_model.h"

#include "application/state/tobbin_workers_controller.h"
#include "domain/tobbin/tobbin_execution.h"
#include "l10n/app_localizations.h"
#include "l10n/stored_texts.h"

#include <array>

namespace {

// Display order, which need not match the enum's numeric order. Its size also sizes the buckets in
// groups(), which are indexed by enum value, so a new stage must be added here too.
constexpr std::array kGroupOrder{TobbinQueueGroup::pending, TobbinQueueGroup::queued,
                                 TobbinQueueGroup::running, TobbinQueueGroup::needsAttention,
                                 TobbinQueueGroup::review,  TobbinQueueGroup::completed};

// The roles a queue row adds, in role order from ExtraRoles.
constexpr std::array<const char *, 9> kExtraRoles{"running",   "canStopQueue", "canResume",      "tagAssigned",
                                                  "tagText",   "tagOnline",    "tagUnavailable", "tagInterruptPending",
                                                  "tagToolTip"};

// A missing value and a blank one both come out empty, so callers need a single check.
QString trimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

}  // namespace

namespace TobbinQueueRules {

QList<std::pair<TobbinQueueGroup, QList<Todo>>> groups(const QList<Todo> &active, const QList<Todo> &completed) {
    std::array<QList<Todo>, kGroupOrder.size()> byGroup;
    for (const QList<Todo> *part : {&active, &completed})
        for (const Todo &todo : *part) {
            const TobbinQueueGroup group = tobbinQueueGroupFor(
                tobbinExecutionStatusFromRaw(todo.tobbinExecutionStatus()), todo.status == TodoStatus::completed);
            byGroup[static_cast<std::size_t>(group)].append(todo);
        }
    QList<std::pair<TobbinQueueGroup, QList<Todo>>> out;
    for (const TobbinQueueGroup group : kGroupOrder)
        if (!byGroup[static_cast<std::size_t>(group)].isEmpty())
            out.append({group, byGroup[static_cast<std::size_t>(group)]});
    return out;
}

// These strings are lookup keys, not display text: renaming one also requires renaming its
// "queueGroup_" translation.
QString groupName(TobbinQueueGroup group) {
    switch (group) {
    case TobbinQueueGroup::pending: return QStringLiteral("pending");
    case TobbinQueueGroup::queued: return QStringLiteral("queued");
    case TobbinQueueGroup::running: return QStringLiteral("running");
    case TobbinQueueGroup::needsAttention: return QStringLiteral("needsAttention");
    case TobbinQueueGroup::review: return QStringLiteral("review");
    case TobbinQueueGroup::completed: return QStringLiteral("completed");
    }
    return {};
}

QString groupTitle(const AppLocalizations &texts, TobbinQueueGroup group) {
    return texts.text(QStringLiteral("queueGroup_") + groupName(group));
}

TobbinWorkerTag workerTag(const AppLocalizations &texts, const Todo &todo, const TobbinWorkersController &workers) {
    TobbinWorkerTag tag;
    const QString id = trimmed(todo.tobbinTargetWorkerId());
    tag.assigned = !id.isEmpty();
    tag.interruptPending = isRunning(todo) && todo.tobbinInterruptRequestedAt().has_value();
    if (!tag.assigned) {
        tag.text = texts.text(QStringLiteral("queueUnassigned"));
        tag.toolTip = texts.text(QStringLiteral("queueTargetWorker"));
        return tag;
    }
    const QString name = trimmed(todo.tobbinTargetWorkerName());
    tag.text = name.isEmpty() ? id : name;
    const auto worker = workers.tobbinWorkerById(id);
    // An unknown id yields no worker: online stays false and unavailable becomes true. A disabled
    // worker can be online and unavailable at once.
    tag.online = worker && workers.isTobbinWorkerOnline(*worker);
    tag.unavailable = !worker || !worker->enabled;
    tag.toolTip =
        texts.text(tag.unavailable ? QStringLiteral("queueWorkerUnavailableTip") : QStringLiteral("queueTargetWorker"));
    return tag;
}

QString queueResultText(const AppLocalizations &texts, const QString &result, const QString &supervisorName) {
    if (result == QLatin1String("__TOBBIN_NO_AVAILABLE_WORKER__"))
        return texts.text(QStringLiteral("queueNoWorker"), {{QStringLiteral("name"), supervisorName}});
    if (result == kTobbinTaskAlreadyRunning) return texts.text(QStringLiteral("queueAlreadyRunning"));
    // The loop answers in the fixed Chinese texts it also stores as the todo's summary.
    return l10n::storedTextForDisplay(texts, result);
}

bool isSignInAnswer(const AppLocalizations &texts, const QString &result, const QString &supervisorName) {
    // The match is on translated text, so it holds only when the language and supervisor name
    // equal those the answer was built with. The empty check keeps an empty result from matching
    // an empty translation.
    return !result.isEmpty() && result == texts.errorTobbinQueueNeedSignIn(supervisorName);
}

bool isRunning(const Todo &todo) { return todo.tobbinExecutionStatus() == QLatin1String("running"); }

bool canResume(const Todo &todo) { return todo.isTobbinTask && todo.tobbinPaused() && !isRunning(todo); }

}  // namespace TobbinQueueRules

QList<TodoSectionListModel::SectionTodos> TobbinQueueViewModel::sections() const {
    const TodoViewFilter filter = filterFor(TodoListTarget::tobbin());
    QList<SectionTodos> out;
    for (const auto &[group, todos] :
         TobbinQueueRules::groups(this->todos()->activeTodos(filter), this->todos()->completedInList(filter)))
        out.append(SectionTodos::holding(TobbinQueueRules::groupName(group), todos));
    return out;
}

QString TobbinQueueViewModel::sectionTitle(const QString &key) const {
    return texts().text(QStringLiteral("queueGroup_") + key);
}

TobbinQueueViewModel::TobbinQueueViewModel(QObject *parent) : TodoSectionListModel(parent) {
    // Following starts with the first workersChanged. The direct refresh covers the swap itself,
    // since a newly set controller may have no change to signal.
    connect(this, &TodoSectionListModel::workersChanged, this, [this] {
        m_workersFollower.follow<TobbinWorkersController>(
            workers(),
            {&TobbinWorkersController::tobbinWorkersChanged, &TobbinWorkersController::tobbinWorkerStatusChanged}, this,
            [this] { refresh(); });
        refresh();
    });
}

QVariantMap TobbinQueueViewModel::extraOf(const Todo &todo) const {
    const TobbinWorkerTag tag = workers() ? TobbinQueueRules::workerTag(texts(), todo, *workers()) : TobbinWorkerTag{};
    // Same order as kExtraRoles, because the loop below pairs them by index; a missing value would
    // read past the end of the list.
    const QVariantList values{TobbinQueueRules::isRunning(todo),
                              TodoController::tobbinGroupOf(todo) == TobbinQueueGroup::queued,
                              TobbinQueueRules::canResume(todo),
                              tag.assigned,
                              tag.text,
                              tag.online,
                              tag.unavailable,
                              tag.interruptPending,
                              tag.toolTip};
    QVariantMap out;
    for (std::size_t i = 0; i < kExtraRoles.size(); ++i)
        out.insert(QString::fromLatin1(kExtraRoles[i]), values.at(static_cast<qsizetype>(i)));
    return out;
}

QHash<int, QByteArray> TobbinQueueViewModel::extraRoleNames() const {
    QHash<int, QByteArray> names;
    // Role numbers follow array position: "running" is ExtraRoles and "tagToolTip" is ExtraRoles +
    // 8.
    for (std::size_t i = 0; i < kExtraRoles.size(); ++i) names.insert(ExtraRoles + static_cast<int>(i), kExtraRoles[i]);
    return names;
}
