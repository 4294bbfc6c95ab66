#pragma once

#include "application/state/settings_follower.h"
#include "application/state/todo_controller.h"
#include "domain/tobbin/tobbin_queue.h"
#include "features/todos/lists/todo_section_list_model.h"

#include <QtQml/qqmlregistration.h>

class AppLocalizations;
class TobbinWorkersController;

// What the tag on a supervisor todo's card says about its target worker.
struct TobbinWorkerTag {
    bool assigned = false;
    QString text;                   // the worker's name (cut to 5 characters), else its id; "Unassigned" when none
    bool online = false;            // the target worker exists and is online
    bool unavailable = false;       // assigned, but the worker is gone or disabled
    bool interruptPending = false;  // running with an interrupt requested
    QString toolTip;
    friend bool operator==(const TobbinWorkerTag &, const TobbinWorkerTag &) = default;
};

namespace TobbinQueueRules {
// The non-empty stage groups in their fixed order; inside a group the open todos come first, then
// the completed ones, each in the order given.
QList<std::pair<TobbinQueueGroup, QList<Todo>>> groups(const QList<Todo> &active, const QList<Todo> &completed);
// "pending", "queued", "running", "needsAttention", "review", "completed".
QString groupName(TobbinQueueGroup group);
QString groupTitle(const AppLocalizations &texts, TobbinQueueGroup group);
TobbinWorkerTag workerTag(const AppLocalizations &texts, const Todo &todo, const TobbinWorkersController &workers);
// The snack-bar text for the dispatch loop's answer to a hand-over: its two sentinels in the
// user's words, any other text unchanged.
QString queueResultText(const AppLocalizations &texts, const QString &result, const QString &supervisorName);
// The loop's answer when nobody is signed in: the screens offer the sign-in beside it.
bool isSignInAnswer(const AppLocalizations &texts, const QString &result, const QString &supervisorName);
// Continue and Requeue exist for a paused todo only once its run has stopped: offering them while
// the run still goes would queue a second run beside it.
bool canResume(const Todo &todo);
bool isRunning(const Todo &todo);
}  // namespace TobbinQueueRules

// The supervisor's queue view: the supervisor's open and completed todos in six stage groups
// (pending, queued, running, needs attention, awaiting review, done), each with a header that can
// be folded; an empty group shows nothing. Todo rows add the worker tag and the actions a card of
// the queue offers. Todos of private lists still locked stay out, as in every view across lists.
class TobbinQueueViewModel : public TodoSectionListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    // The worker tags read the workers (the base's `workers`) and whether each is online.
    explicit TobbinQueueViewModel(QObject *parent = nullptr);

protected:
    QList<SectionTodos> sections() const override;
    QString sectionTitle(const QString &key) const override;
    QVariantMap extraOf(const Todo &todo) const override;
    QHash<int, QByteArray> extraRoleNames() const override;

private:
    SettingsFollower m_workersFollower;
};
