#pragma once

#include "core/async_serial_lock.h"
#include "domain/todo/chunked_todos.h"
#include "platform/notifications/local_notifications.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QTimeZone>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class Clock;

// The texts of the notices in the current language; the root sets them before its first
// reminder sync and again whenever the language changes.
struct TodoReminderTexts {
    QString reminderChannelName;
    QString reminderChannelDescription;
    QString reminderNotificationTitle;
    QString reminderTicker;
    QString reminderDefaultAction;
    QString tobbinResultChannelName;         // with the supervisor's display name filled in
    QString tobbinResultChannelDescription;  // likewise

    friend bool operator==(const TodoReminderTexts &, const TodoReminderTexts &) = default;
};

// Turns todos' reminder times into scheduled local notifications, and shows the supervisor's
// result notices at once. Reminders are scheduled only while the user's reminder setting is on
// (setRemindersEnabled); result notices have their own switch, which the caller checks.
//
// Overlapping sync runs (the root calls sync after every change) never interleave: each waits
// for the one before, so the scheduled notices end as the latest call leaves them.
class TodoReminderService {
public:
    // Reads the device's time-zone identifier; throws when it cannot.
    using TimeZoneIdReader = std::function<QByteArray()>;

    static inline const QString kReminderChannelId = QStringLiteral("todo_reminders");
    static inline const QString kTobbinResultChannelId = QStringLiteral("tobbin_results");

    TodoReminderService(std::shared_ptr<LocalNotifications> notifications, std::shared_ptr<Clock> clock,
                        TimeZoneIdReader timeZoneIdReader = systemTimeZoneId);
    ~TodoReminderService();
    TodoReminderService(const TodoReminderService &) = delete;
    TodoReminderService &operator=(const TodoReminderService &) = delete;

    // ---- shared by the whole process ----
    // The service the screens reach (to ask for permission); none when the root has none.
    static TodoReminderService *current();
    static void setCurrent(TodoReminderService *service);
    // Clears the registration only when it still refers to this service.
    static void clearCurrent(TodoReminderService *service);
    // Called with a todo id when the user opens a reminder or a result notice.
    static void setOpenTodoCallback(std::function<void(const QString &todoId)> callback);
    static void setTexts(TodoReminderTexts texts);
    static TodoReminderTexts texts();

    // Initialises once; callers during a running initialisation share it; a failed one is tried
    // again by the next call.
    QCoro::Task<> ensureInitialized();
    // Initialises, then answers whether notices may be shown (the desktop needs no permission).
    // Raises when the initialisation fails.
    QCoro::Task<bool> ensurePermissions();
    // Re-synchronises the reminders with the whole todo list (tombstones included). Failures are
    // logged, never raised.
    QCoro::Task<> sync(ChunkedTodos todos);
    // After a change of a few todos: re-plans only these, each by id with the todo as it is now
    // (none when it left the list), so that a change costs the same with 50,000 todos as with 10.
    // `todos` is the whole list as it is now, what switching reminders back on plans. Failures are
    // logged, never raised.
    using Changes = QHash<QString, std::optional<Todo>>;
    QCoro::Task<> syncChanged(ChunkedTodos todos, Changes changed);
    // Removes one todo's reminder. Failures are logged.
    QCoro::Task<> cancel(QString todoId);
    // Shows a result notice at once. Failures reach the caller.
    QCoro::Task<> showTobbinResult(QString todoId, QString title, QString body);

    // The user's reminder setting. Off: every scheduled reminder is cancelled and none is
    // scheduled; on again: the todos of the last sync are scheduled once more.
    QCoro::Task<> setRemindersEnabled(bool enabled);
    bool remindersEnabled() const { return m_remindersEnabled; }

    bool isInitialized() const { return m_initialized; }
    // The zone reminders are expressed in: the device's, or UTC when it could not be read.
    QTimeZone localZone() const { return m_zone; }

    static QByteArray systemTimeZoneId();

private:
    QCoro::Task<> initialize();
    QCoro::Task<> cancelReminder(const QString &todoId);
    QCoro::Task<> cancelAllScheduled();
    QCoro::Task<> syncLocked(ChunkedTodos todos);
    QCoro::Task<> syncChangedLocked(Changes changed);
    // Whether the todo is to be reminded of now (reminders on, a time ahead, still open).
    bool wantsReminder(const Todo &todo, const Instant &now) const;
    // Schedules the reminders of these todos, each only when it differs from what is held; a time
    // that has passed meanwhile is cancelled instead.
    QCoro::Task<> scheduleAll(QList<const Todo *> todos);
    // False only when the todo is known to hold no reminder (a cancel would change nothing).
    bool mayHoldReminder(const QString &todoId) const;
    void resolveTimeZone();
    // Opening a notice opens its todo; the callback is shared, so no service state is needed.
    static void onActivated(const QString &payload);

    std::shared_ptr<LocalNotifications> m_notifications;
    std::shared_ptr<Clock> m_clock;
    TimeZoneIdReader m_timeZoneIdReader;
    bool m_initialized = false;
    std::shared_ptr<QCoro::Task<>> m_pendingInit;
    QTimeZone m_zone = QTimeZone::utc();
    bool m_remindersEnabled = false;
    ChunkedTodos m_lastTodos;
    // The context of a pass's pauses between slices: a pass still paused when the service goes
    // never resumes.
    QObject m_turns;
    // What this service knows of each todo's reminder. A sync runs after every change of any todo:
    // it schedules only what differs and cancels only what may be scheduled, instead of a call to
    // the platform for every todo.
    struct Scheduled {
        NotificationRequest request;
        Instant at;
        QByteArray zone;
    };
    // The reminders scheduled, by todo id.
    QHash<QString, std::shared_ptr<const Scheduled>> m_scheduled;
    // The notification ids cancelled once (which also clears what an earlier run may have left
    // scheduled): a todo whose id maps to one of them and that is not in m_scheduled holds no
    // reminder. Every todo lands here, so it holds what the platform knows, the 4-byte id, and
    // not the todo id with an entry of 40 bytes.
    QSet<int> m_cancelled;
    AsyncSerialLock m_syncLock;
};
