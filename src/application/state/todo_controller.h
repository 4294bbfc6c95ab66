#pragma once

#include "core/instant.h"
#include "domain/tobbin/tobbin_execution.h"
#include "domain/tobbin/tobbin_queue.h"
#include "domain/todo/chunked_todos.h"
#include "domain/todo/todo.h"

#include <QtCore/QHash>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Clock;
struct RecentlyUpdatedGroups;
struct TodoCategory;

// Which todos a list view shows. Tests run in field order; the first that fails drops the todo.
struct TodoViewFilter {
    std::optional<QString> categoryId;  // the todo belongs to this list
    std::optional<bool> isTobbinTask;   // the todo's supervisor flag equals this
    int minImportance = 0;              // above 0: importance at least this
    bool onlyToday = false;             // planned for today's local calendar day
    // When given, a todo passes exactly when none of its lists is in the set, and the list,
    // today and importance tests are skipped: the view of todos whose lists no longer exist.
    std::optional<QSet<QString>> orphanOutsideCategoryIds;
    // A todo in any of these lists is left out before every other test (locked private lists in
    // the views that gather todos across lists).
    std::optional<QSet<QString>> hiddenCategoryIds;
    friend bool operator==(const TodoViewFilter &, const TodoViewFilter &) = default;
};

struct TodoProgress {
    int done = 0;
    int total = 0;
    friend bool operator==(const TodoProgress &, const TodoProgress &) = default;
};

// What `create` takes; name only what you set.
struct TodoDraft {
    QString title;
    QString note;
    QString categoryId;  // blank: the default list
    QStringList categoryIds;
    TodoPriority priority = TodoPriority::medium;
    bool isTobbinTask = false;
    std::optional<QString> backgroundColorId;
    std::optional<Instant> plannedDate;
    std::optional<Instant> reminderAt;
    QList<TodoSubtask> subtasks;
    std::optional<QString> groupId;  // none, blank and "group_default" all mean the default group
};

// What `update` takes. Title, note, lists and colour are always written (a blank note or a colour
// that reads as none clears it); absent optional fields keep the todo's value.
struct TodoEdit {
    QString title;
    QString note;
    QString categoryId;  // blank: the default list
    QStringList categoryIds;
    std::optional<TodoPriority> priority;
    std::optional<bool> isTobbinTask;
    std::optional<int> estimatedPomodoros;
    std::optional<QList<TodoSubtask>> subtasks;
    std::optional<QString> backgroundColorId;
    std::optional<Instant> plannedDate;
    bool clearPlannedDate = false;
    std::optional<Instant> reminderAt;
    bool clearReminderAt = false;
};

// The optional parts of an execution result handed to `setExecutionState`.
struct TobbinExecutionUpdate {
    std::optional<QString> report;
    std::optional<Instant> endedAt;
    std::optional<QString> interruptStage;
    std::optional<bool> resumeAvailable;
    std::optional<TobbinExecutionRun> appendRun;
    std::optional<QString> targetWorkerId;
    std::optional<QString> targetWorkerName;
    std::optional<QString> targetDeviceId;
    std::optional<QString> targetAgentProvider;
    std::optional<QString> targetSystemPrompt;
    bool clearTarget = false;  // empties all five target fields; beats given values
};

// Every todo of the current owner, in memory. Screens read their views here and change todos
// only through the operations below, which apply the limits, stamp `updatedAt`, collect the id
// for sync and emit `changed` once. The controller stores nothing itself: the app root listens,
// saves the list and turns the collected ids into outbox operations. Screens follow the row
// signals instead, each emitted just before `changed`.
//
// Deleted todos stay in the list as tombstones (a deletion time set) until the root replaces the
// list; every view and rule here leaves them out.
class TodoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app root")
    // The error code name of the last refused edit; empty after a successful one.
    Q_PROPERTY(QString lastErrorKey READ lastErrorKeyText NOTIFY lastErrorKeyChanged)
    Q_PROPERTY(int todoCount READ todoCount NOTIFY todoCountChanged)

public:
    static inline const QString kQueuedCompletedByHandSummary =
        QStringLiteral("未执行：待办在排队期间被直接标记完成。");
    static inline const QString kStoppedQueueSummary = QStringLiteral("已停止排队，等待重新确认派发。");
    static inline const QString kRequeueResumeSummary = QStringLiteral("将在已有会话中继续执行。");
    static inline const QString kRequeueSummary = QStringLiteral("已重新加入执行队列，等待本机执行。");
    static inline const QString kInterruptRequestedSummary = QStringLiteral("中断请求已发出，等待执行端响应。");
    static inline const QString kWorkerUnresponsiveSummary =
        QStringLiteral("执行端未响应，可到该设备处理或改派其它执行端。");
    static inline const QString kSteerRequestedSummary = QStringLiteral("已补充说明，执行端读取后生效。");

    static constexpr int kTitleMaxLength = 100;
    static constexpr int kNoteMaxLength = 280;
    static constexpr int kSubtaskTitleMaxLength = 60;
    static constexpr int kMinPomodoros = 1;
    static constexpr int kMaxPomodoros = 12;
    static constexpr int kSummaryMaxLength = 500;
    static constexpr int kReportMaxLength = 20000;
    static constexpr int kColdArchiveCapacity = 20000;

    explicit TodoController(std::shared_ptr<Clock> clock = nullptr, QObject *parent = nullptr);
    ~TodoController() override;

    // ---- queries (change nothing) ----------------------------------------------------------------
    ChunkedTodos todos() const { return m_todos; }  // tombstones included; shared by chunks, cheap
    int todoCount() const { return static_cast<int>(m_todos.size()); }
    std::optional<Todo> todoById(const QString &id) const;
    // Pending and in-progress todos that pass the filter, in view order.
    QList<Todo> activeTodos(const TodoViewFilter &filter = {}) const;
    QList<Todo> completedInList(const TodoViewFilter &filter = {}) const;
    // activeTodos (`completed` false) or completedInList without copying: pointers into the
    // controller's list, valid until its next change. For a model that keeps its own copies of
    // the few todos that changed.
    QList<const Todo *> viewOf(const TodoViewFilter &filter, bool completed) const;
    // Both parts of viewOf in one pass over the todos.
    struct Views {
        QList<const Todo *> open, completed;
    };
    Views viewsOf(const TodoViewFilter &filter) const;
    // total = active + completed of the view; done = completed, plus, for the supervisor view
    // (isTobbinTask true), the open todos whose execution finished and awaits confirmation.
    TodoProgress listProgress(const TodoViewFilter &filter = {}) const;
    // listProgress of every list at once, by list id (a list without todos is absent): one pass
    // for the whole home page instead of one per list.
    QHash<QString, TodoProgress> progressByList() const;
    // progressByList of any list of todos (for any thread).
    static QHash<QString, TodoProgress> progressByListOf(const ChunkedTodos &todos);
    // What progressByList answers while the list is still empty: the figures stored beside the
    // list that is on its way in. A later restore counts afresh.
    void presetProgressByList(QHash<QString, TodoProgress> progress);
    // Not deleted, not archived, with a planned date, of any other status, in view order.
    QList<Todo> scheduledTodos() const;
    // Every list id a live todo refers to, once each, sorted.
    QStringList categoryIds() const;
    int countInCategory(const QString &listId) const;
    // The importance variant 0..5 of a colour id, -1 for none or a colour that is no variant.
    static int importanceOf(const std::optional<QString> &backgroundColorId);
    // Whether any list of the todo (its primary list, blank meaning the default one, or a further
    // list) is in `ids`.
    static bool belongsToAnyOf(const Todo &todo, const QSet<QString> &ids);
    static std::optional<QString> backgroundColorIdForImportance(int level);
    // The importance of the slot at `index` (clamped; the length means the last todo); none for no todos.
    static std::optional<int> importanceForInsertIndex(const QList<Todo> &todos, qsizetype index);
    bool isNewBadgeVisible(const Todo &todo) const;
    RecentlyUpdatedGroups recentlyUpdatedGroups(std::chrono::microseconds window) const;
    // Where a todo goes in view order: importance descending, then sortOrder, then creation time,
    // then its place in the list (`index`), so equal todos keep their order.
    struct ViewKey {
        int importance;
        std::int64_t sortOrder;
        std::int64_t created;
        qsizetype index;
        static ViewKey of(const Todo &todo, qsizetype index);
        static bool precedes(const ViewKey &a, const ViewKey &b);
    };
    // Importance descending, then sortOrder, then creation time. Stable.
    static void sortInViewOrder(QList<Todo> &todos);
    // Whether `a` comes before `b` in view order (the order sortInViewOrder gives).
    static bool precedesInView(const Todo &a, const Todo &b);
    // Whether the todo shows in a view's open (`completed` false) or completed part, at `now`.
    bool passesFilter(const Todo &todo, const TodoViewFilter &filter, bool completed, const Instant &now) const;
    Instant now() const;

    std::optional<QString> lastErrorKey() const { return m_lastErrorKey; }
    QString lastErrorKeyText() const { return m_lastErrorKey.value_or(QString()); }

    // ---- edits (each emits `changed` once unless said otherwise) ------------------------------------
    // None when a limit fails (the error key says which; `changed` is still emitted).
    std::optional<Todo> create(const TodoDraft &draft);
    // False when a limit fails (error key set, `changed` emitted) or the todo is gone (nothing happens).
    bool update(const Todo &todo, const TodoEdit &edit);
    void toggleCompleted(const Todo &todo);
    bool toggleSubtaskCompleted(const Todo &todo, const QString &subtaskId);
    bool appendSubtasks(const Todo &todo, const QStringList &titles);
    void setCategoryId(const Todo &todo, const QString &listId);
    void setTobbinTask(const Todo &todo, bool flag);
    // Marks the todo deleted; it stays as a tombstone.
    void deleteTodo(const Todo &todo);
    // Drag within a shown list: `shown` is the list exactly as the screen shows it.
    void reorder(const QList<Todo> &shown, qsizetype from, qsizetype to);
    // Drop into a group: the group's todos in their new order, the dropped one at its new place.
    void reorderIntoGroup(const Todo &todo, const QList<Todo> &groupTodos, const QString &groupId);
    // A deleted user group's todos fall back to the default group. Emits only when a todo changed.
    void clearGroupId(const QString &groupId);
    // A list reference that equals a list's name becomes the list's id. True (and one emit) when a todo changed.
    bool migrateCategoryReferences(const QList<TodoCategory> &lists);
    // Hides the "new" badge of the todo at its current update time. Emits only when that changes the record.
    void clearNewBadge(const Todo &todo);

    // Moves a completed or archived todo out of the list into the cold-archive queue and queues the
    // deletion of its server copy. None when the todo cannot be archived.
    std::optional<Todo> archive(const Todo &todo, std::optional<Instant> now = std::nullopt, bool notify = true);
    // The sweep: archived todos and, when automatic archiving is on, completed ones due by age, in
    // list order, at most 20000 minus `alreadyArchived`. Emits once when any moved.
    QList<Todo> coldArchiveDue(bool autoArchiveEnabled, qsizetype alreadyArchived);
    // Brings an archived todo back as pending (completed when it was ever completed). It gets a new
    // id so it reaches the server as a new record: its old record was deleted there when it was
    // archived, and a deleted record is never brought back by a later upload.
    Todo restoreFromColdArchive(const Todo &todo);
    // Replaces the whole list; empties the dirty ids, pending deletes and the cold-archive queue.
    // `progress`: the list's progressByListOf, when counted already (off the UI thread).
    void restore(const ChunkedTodos &todos, std::optional<QHash<QString, TodoProgress>> progress = std::nullopt);

    // ---- what the root turns into outbox operations (no emit) ---------------------------------------
    // The changed ids a writer takes to queue in the outbox. Until the take goes they still count as
    // owed (owesOutbox): the writer awaits each queueing, and a sync pass reading its records
    // meanwhile must not put their older copies back.
    class OutboxTake {
    public:
        OutboxTake(OutboxTake &&other) noexcept = default;
        OutboxTake &operator=(OutboxTake &&) = delete;
        ~OutboxTake();
        const QStringList &ids() const { return m_ids; }

    private:
        friend class TodoController;
        OutboxTake(QStringList ids, std::shared_ptr<QHash<QString, int>> queueing);
        QStringList m_ids;
        std::shared_ptr<QHash<QString, int>> m_queueing;
    };
    void markDirty(const QStringList &ids);
    QStringList takeDirtyIds();
    OutboxTake takeDirtyIdsForOutbox();
    // Changed and not yet queued in the outbox, or taken by a writer still queueing it.
    bool owesOutbox(const QString &id) const { return m_dirty.contains(id) || m_queueing->contains(id); }
    QStringList takePendingRemoteDeleteIds();
    QList<Todo> takeColdArchiveQueue();
    QStringList dirtyIds() const { return m_dirtyOrder; }
    QStringList pendingRemoteDeleteIds() const { return m_pendingDeleteOrder; }

    // ---- supervisor task state -----------------------------------------------------------------------
    // Applies a dispatch step or a mailbox result. "succeeded" is stored as "completed" and
    // "interrupted" as "queued" (paused). The todo's own status never changes here.
    void setExecutionState(const QString &todoId, const QString &status, const QString &summary,
                           const TobbinExecutionUpdate &update = {});
    // One entry per supervisor todo that is neither deleted nor completed, in list order.
    QList<TobbinQueueEntry> tobbinQueueEntries() const;
    // The todos this worker may claim, in claim order.
    QList<Todo> tobbinClaimableFor(const QString &workerId) const;
    static TobbinQueueGroup tobbinGroupOf(const Todo &todo);
    // Each returns true when it changed the todo, false (and changes nothing) when it does not apply.
    bool releaseTobbinWorkerAssignment(const Todo &todo);
    bool reassignTobbinWorker(const Todo &todo, const QString &agentProvider, const QString &deviceId,
                              const QString &workerId, const QString &workerName);
    bool stopTobbinQueue(const Todo &todo);
    bool requeueTobbinTodo(const Todo &todo, bool resumeInSession);
    bool setTobbinPaused(const Todo &todo);      // lifts a pause
    bool setTobbinQueueOrder(const Todo &todo);  // moves to the front of the queue
    bool requestTobbinInterrupt(const Todo &todo);
    bool markTobbinInterruptUnresponsive(const Todo &todo);
    bool requestTobbinSteer(const Todo &todo, const QString &note);
    bool clearTobbinSteerRequest(const Todo &todo);

    // ---- the operations of the screens, by todo id (an unknown id changes nothing) ----------------------
    Q_INVOKABLE void toggleCompleted(const QString &id);
    Q_INVOKABLE bool toggleSubtaskCompleted(const QString &id, const QString &subtaskId);
    Q_INVOKABLE bool appendSubtasks(const QString &id, const QStringList &titles);
    Q_INVOKABLE void setCategoryId(const QString &id, const QString &listId);
    Q_INVOKABLE void setTobbinTask(const QString &id, bool flag);
    Q_INVOKABLE void deleteTodo(const QString &id);
    Q_INVOKABLE void clearNewBadge(const QString &id);
    // `shownIds` are the ids of the list exactly as the screen shows it.
    Q_INVOKABLE void reorder(const QStringList &shownIds, int from, int to);
    Q_INVOKABLE bool stopTobbinQueue(const QString &id);
    Q_INVOKABLE bool requeueTobbinTodo(const QString &id, bool resumeInSession);
    Q_INVOKABLE bool setTobbinPaused(const QString &id);
    Q_INVOKABLE bool setTobbinQueueOrder(const QString &id);
    Q_INVOKABLE bool requestTobbinInterrupt(const QString &id);
    Q_INVOKABLE bool requestTobbinSteer(const QString &id, const QString &note);
    Q_INVOKABLE bool releaseTobbinWorkerAssignment(const QString &id);

    // ---- completions a screen shows under way -----------------------------------------------------------
    // A card completes its todo a moment after the tap, once its animation has run. Meanwhile it holds
    // the completion here, so that a quit before then still completes the todo (applyHeldCompletions).
    // `holder` is the card: a card that goes, or moves on to another todo, takes its hold with it.
    Q_INVOKABLE void holdCompletion(const QString &id, QObject *holder);
    Q_INVOKABLE void releaseCompletion(const QString &id, QObject *holder);
    // Completes every held todo that is still open, and forgets the holds.
    void applyHeldCompletions();

signals:
    void changed();
    // A todo joined the list (created, or brought back from the archive).
    void todoInserted(const QString &id);
    // The stored todo with this id changed in place and is still live.
    void todoUpdated(const QString &id);
    // The todo left every view: deleted (its tombstone stays in the list) or moved to the archive.
    void todoRemoved(const QString &id);
    // Several todos changed at once (a reorder, the sweep, a replaced list): read the list again.
    void todosReset();
    // After a supervisor todo was completed, with the stored copy (emitted after `changed`).
    void tobbinTaskCompleted(const Todo &todo);
    // The change signal of each QML property above, emitted only when its value moved, so a
    // binding re-evaluates only for what it reads. `changed()` stays the one signal for the root.
    void lastErrorKeyChanged();
    void todoCountChanged();

private:
    qsizetype indexOf(const QString &id) const;
    void invalidateIndex() { m_indexValid = false; }
    // Points `id` at `row`; an id already there keeps its row unless `replace`.
    void indexInsert(const QString &id, qsizetype row, bool replace) const;
    void indexAppended();
    QString newTodoId(const Instant &now) const;
    // The update time an edit of `stored` writes (changeStamp): never before the time it carries.
    Instant stampFor(const Todo &stored) const;
    void replaceAt(qsizetype index, Todo todo);
    // Writes the new places of `order` (a shown list or group with the moved todo at `moved`, which
    // takes the importance `slot` and, when given, the group): only the todos whose sortOrder must
    // change, each keeping its own time, so that a drag makes no todo look new.
    void moveTodos(const QList<Todo> &order, qsizetype moved, const std::optional<int> &slot,
                   const std::optional<std::optional<QString>> &group);
    void addDirty(const QString &id);
    void addPendingDelete(const QString &id);
    void removePendingDelete(const QString &id);
    void removeDirty(const QString &id);
    void dismissBadge(const QString &id, const Instant &at) { m_badgeDismissals.insert(id, at.millisSinceEpoch()); }
    void setError(const QString &key) { m_lastErrorKey = key; }
    void clearError() { m_lastErrorKey.reset(); }
    std::optional<QList<TodoSubtask>> normalizeSubtasks(const QList<TodoSubtask> &subtasks);
    static std::optional<QString> normalizeBackgroundColorId(const std::optional<QString> &id);
    QList<Todo> filtered(const TodoViewFilter &filter, bool completed) const;
    void countProgress(const Todo &t, int sign) const;
    // The rows of the todos each list's view may show, kept like progressByList: made on the first
    // list view and then kept up to date by each change, so that opening a list reads its own
    // todos instead of every todo.
    const QList<qsizetype> &rowsInList(const QString &trimmedListId) const;
    void listIndexAdd(const Todo &t, qsizetype row) const;
    void listIndexRemove(const Todo &t, qsizetype row) const;
    void moveInListIndex(const Todo &before, const Todo &after, qsizetype row) const;
    // Calls `visit(todo, row)` for every todo the filter may pass: a list's own, or all.
    template <typename Visit>
    void forEachCandidate(const TodoViewFilter &filter, Visit visit) const;
    std::optional<Todo> archiveAt(qsizetype index, const Instant &now);
    // The row signal, then `changed`.
    void emitUpdated(const QString &id);
    void emitInserted(const QString &id);
    void emitRemoved(const QString &id);
    void emitReset();
    // Looks the todo up again and answers its index when `condition` holds for the stored copy.
    qsizetype storedIndexWhere(const Todo &todo, const std::function<bool(const Todo &)> &condition) const;

    std::shared_ptr<Clock> m_clock;
    ChunkedTodos m_todos;
    // Rows by id, with open addressing: each slot holds a row + 1 (0 when free) and the id is read
    // from the row, so a todo costs a few bytes here instead of a hash node with a key of its own.
    mutable QList<quint32> m_index;
    mutable qsizetype m_indexUsed = 0;
    mutable bool m_indexValid = false;
    // progressByList, made on first use and then kept up to date by each change; none again after
    // the whole list is replaced.
    mutable std::optional<QHash<QString, TodoProgress>> m_progressByList;
    mutable std::optional<QHash<QString, QList<qsizetype>>> m_rowsByList;
    QStringList m_dirtyOrder;
    QSet<QString> m_dirty;
    // Ids held by the live OutboxTakes, each with how many hold it; shared, as a take may outlive us.
    std::shared_ptr<QHash<QString, int>> m_queueing = std::make_shared<QHash<QString, int>>();
    QStringList m_pendingDeleteOrder;
    QSet<QString> m_pendingDeletes;
    QList<Todo> m_coldArchiveQueue;
    QHash<QString, std::int64_t> m_badgeDismissals;       // id -> updatedAt in ms at dismissal
    QHash<QString, QPointer<QObject>> m_heldCompletions;  // id -> the card that holds it
    std::optional<QString> m_lastErrorKey;
    // What each property signal last told; checked after every `changed()`.
    struct Told {
        QString lastErrorKey;
        int todoCount;
    } m_told;
    void signalMovedProperties();
};
