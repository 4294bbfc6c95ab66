#include "platform/notifications/todo_reminder_service.h"

#include "core/clock.h"
#include "core/app_error.h"
#include "core/log_categories.h"
#include "domain/todo/todo.h"
#include "platform/notifications/todo_reminder_policy.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <coroutine>

using namespace todo_reminder_policy;

namespace {

// Not owned. The service's destructor clears it if it still points to that service.
TodoReminderService *g_current = nullptr;
std::function<void(const QString &)> g_openTodo;
TodoReminderTexts g_texts;

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

void debugLine(const QString &line) { qCDebug(lcPlatform).noquote() << line; }

// A pass over every todo runs on the UI thread: awaited between todos, this lets the event loop
// draw once a share of a frame is spent, so that tens of thousands of todos never hold the screen.
// The pause ends only while `context` lives.
class TurnSlicer {
public:
    explicit TurnSlicer(QObject *context) : m_context(context) { m_since.start(); }

    struct Pause {
        TurnSlicer *slicer;
        bool paused = false;
        bool await_ready() const { return slicer->m_since.elapsed() < kSliceMs; }
        void await_suspend(std::coroutine_handle<> resume) {
            paused = true;
            // A zero timer fires from the event loop, after control has returned to it. Destroying
            // the context drops the timer, and with it the call that would resume the coroutine.
            QTimer::singleShot(0, slicer->m_context, [resume] { resume.resume(); });
        }
        void await_resume() {
            // Without a pause the clock keeps running, so the time of many short steps adds up
            // until it reaches the limit.
            if (paused) slicer->m_since.restart();
        }
    };
    Pause operator co_await() { return Pause{this}; }

private:
    // At 60 frames a second a frame lasts about 16.7 ms, so a slice takes roughly a quarter of it.
    static constexpr qint64 kSliceMs = 4;
    QObject *m_context;
    QElapsedTimer m_since;
};

// Built outside the coroutines: g++ 12 mishandles braced temporaries inside them.
NotificationChannel reminderChannel(const TodoReminderTexts &texts) {
    return NotificationChannel{TodoReminderService::kReminderChannelId, texts.reminderChannelName,
                               texts.reminderChannelDescription, texts.reminderTicker};
}

NotificationChannel tobbinResultChannel(const TodoReminderTexts &texts) {
    return NotificationChannel{TodoReminderService::kTobbinResultChannelId, texts.tobbinResultChannelName,
                               texts.tobbinResultChannelDescription, QString()};
}

}  // namespace

TodoReminderService::TodoReminderService(std::shared_ptr<LocalNotifications> notifications,
                                         std::shared_ptr<Clock> clock, TimeZoneIdReader timeZoneIdReader)
    : m_notifications(std::move(notifications)),
      m_clock(std::move(clock)),
      m_timeZoneIdReader(std::move(timeZoneIdReader)) {
    // The handler is a static function and captures no service, so it remains callable if the
    // shared facility outlives this object.
    m_notifications->setActivationHandler(&TodoReminderService::onActivated);
}

TodoReminderService::~TodoReminderService() { clearCurrent(this); }

TodoReminderService *TodoReminderService::current() { return g_current; }
void TodoReminderService::setCurrent(TodoReminderService *service) { g_current = service; }
void TodoReminderService::clearCurrent(TodoReminderService *service) {
    // A replacement may be registered before the old service is destroyed; the old destructor must
    // not remove it.
    if (g_current == service) g_current = nullptr;
}
void TodoReminderService::setOpenTodoCallback(std::function<void(const QString &)> callback) {
    g_openTodo = std::move(callback);
}
void TodoReminderService::setTexts(TodoReminderTexts texts) { g_texts = std::move(texts); }
TodoReminderTexts TodoReminderService::texts() { return g_texts; }

QByteArray TodoReminderService::systemTimeZoneId() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // The exception is what makes resolveTimeZone log the problem and fall back to UTC.
    if (id.isEmpty()) throw StateError(QStringLiteral("the device reports no time zone"));
    return id;
}

void TodoReminderService::onActivated(const QString &payload) {
    const auto todoId = todoIdFromReminderPayload(payload);
    if (todoId && g_openTodo) g_openTodo(*todoId);
}

// ---- initialisation --------------------------------------------------------------------------

QCoro::Task<> TodoReminderService::ensureInitialized() {
    if (m_initialized) co_return;
    if (!m_pendingInit) m_pendingInit = std::make_shared<QCoro::Task<>>(initialize());
    // This copy keeps the awaited task alive when another waiter resumes first and resets
    // m_pendingInit.
    const auto pending = m_pendingInit;
    try {
        co_await *pending;
    } catch (...) {
        // Another waiter may already have begun a new attempt after this failure; the comparison
        // keeps that one in place.
        if (m_pendingInit == pending) m_pendingInit.reset();
        throw;
    }
    if (m_pendingInit == pending) m_pendingInit.reset();
}

void TodoReminderService::resolveTimeZone() {
    try {
        const QByteArray id = m_timeZoneIdReader();
        QTimeZone zone(id);
        if (!zone.isValid()) throw StateError(QStringLiteral("unknown time zone \"%1\"").arg(QString::fromUtf8(id)));
        m_zone = zone;
    } catch (const std::exception &e) {
        // A reminder still fires at the moment its time denotes; only its wall-clock reading changes.
        debugLine(QStringLiteral("本地时区解析失败，回退 UTC：") + errorText(e));
        m_zone = QTimeZone::utc();
    }
}

QCoro::Task<> TodoReminderService::initialize() {
    resolveTimeZone();
    LocalNotificationSettings settings;
    settings.appName = QCoreApplication::applicationName();
    settings.appUserModelId = QStringLiteral("com.brackwin.quillmere");
    // Read once, at initialisation: a later setTexts changes the channel and title texts of new
    // notices but not this label.
    settings.defaultActionLabel = g_texts.reminderDefaultAction;
    co_await m_notifications->initialize(std::move(settings));
    // Set after the await, so a failed initialisation leaves it false and the next call tries
    // again.
    m_initialized = true;
}

QCoro::Task<bool> TodoReminderService::ensurePermissions() {
    co_await ensureInitialized();
    co_return co_await m_notifications->requestPermissions();
}

// ---- reminders -------------------------------------------------------------------------------

QCoro::Task<> TodoReminderService::sync(ChunkedTodos todos) {
    // Recorded before waiting for the lock and also while reminders are off, so that switching
    // them on plans the newest list.
    m_lastTodos = todos;
    auto guard = co_await m_syncLock.acquire();
    co_await syncLocked(std::move(todos));
}

QCoro::Task<> TodoReminderService::syncChanged(ChunkedTodos todos, Changes changed) {
    m_lastTodos = std::move(todos);
    auto guard = co_await m_syncLock.acquire();
    co_await syncChangedLocked(std::move(changed));
}

bool TodoReminderService::wantsReminder(const Todo &todo, const Instant &now) const {
    return m_remindersEnabled && shouldScheduleTodoReminder(todo, now);
}

bool TodoReminderService::mayHoldReminder(const QString &todoId) const {
    return m_scheduled.contains(todoId) || !m_cancelled.contains(notificationIdForTodo(todoId));
}

QCoro::Task<> TodoReminderService::syncLocked(ChunkedTodos todos) {
    try {
        co_await ensureInitialized();
        const Instant now = m_clock->now();

        QList<const Todo *> setAside;
        QHash<QString, qsizetype> slotById;
        TurnSlicer slicer(&m_turns);
        for (const Todo &todo : std::as_const(todos)) {
            co_await slicer;
            if (wantsReminder(todo, now)) {
                const auto slot = slotById.constFind(todo.id);
                if (slot != slotById.constEnd()) {
                    setAside[*slot] = &todo;
                } else {
                    slotById.insert(todo.id, setAside.size());
                    setAside.append(&todo);
                }
            } else if (mayHoldReminder(todo.id)) {
                co_await cancelReminder(todo.id);
            }
        }
        if (!m_remindersEnabled) co_await cancelAllScheduled();
        co_await scheduleAll(std::move(setAside));
    } catch (const std::exception &e) {
        // C++ exceptions carry no stack trace: the error text has to name the failing step.
        debugLine(QStringLiteral("同步待办闹钟失败：") + errorText(e));
    }
}

QCoro::Task<> TodoReminderService::syncChangedLocked(Changes changed) {
    try {
        co_await ensureInitialized();
        const Instant now = m_clock->now();
        QList<const Todo *> setAside;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            if (it.value() && wantsReminder(*it.value(), now))
                setAside.append(&*it.value());
            else if (mayHoldReminder(it.key()))
                co_await cancelReminder(it.key());
        }
        co_await scheduleAll(std::move(setAside));
    } catch (const std::exception &e) {
        debugLine(QStringLiteral("同步待办闹钟失败：") + errorText(e));
    }
}

QCoro::Task<> TodoReminderService::scheduleAll(QList<const Todo *> todos) {
    // With nothing to schedule, the user is not asked for permission.
    if (todos.isEmpty()) co_return;
    co_await ensurePermissions();
    // Copied because setTexts may run while this pass is suspended; all notices of one pass then
    // share one language.
    const TodoReminderTexts texts = g_texts;
    TurnSlicer slicer(&m_turns);
    for (const Todo *todo : std::as_const(todos)) {
        co_await slicer;
        ZonedTime at;
        at.instant = todo->reminderAt->toUtc();
        at.zone = m_zone;
        // The permission request may have taken a while: a time that has passed meanwhile
        // must not fire late.
        if (!at.instant.isAfter(m_clock->nowUtc())) {
            co_await cancelReminder(todo->id);
            continue;
        }
        NotificationRequest request;
        request.id = notificationIdForTodo(todo->id);
        request.title = texts.reminderNotificationTitle;
        request.body = todo->title.trimmed();
        request.payload = reminderPayloadForTodo(todo->id);
        request.channel = reminderChannel(texts);
        Scheduled wanted{request, at.instant, at.zone.id()};
        const auto held = m_scheduled.constFind(todo->id);
        if (held != m_scheduled.cend() && (*held)->request == wanted.request && (*held)->at == wanted.at &&
            (*held)->zone == wanted.zone)
            continue;
        co_await m_notifications->zonedSchedule(std::move(request), at);
        // Recorded after the platform accepted it: if zonedSchedule throws, the pass ends, and the
        // next sync still sees this reminder as missing.
        m_scheduled.insert(todo->id, std::make_shared<const Scheduled>(std::move(wanted)));
    }
}

QCoro::Task<> TodoReminderService::cancel(QString todoId) {
    // Waits for a running pass, which could otherwise schedule the reminder again right after it
    // was cancelled.
    auto guard = co_await m_syncLock.acquire();
    co_await cancelReminder(todoId);
}

// Takes no lock, because the sync passes call it while holding m_syncLock. The id is a reference,
// so the caller has to keep it alive until the task is done.
QCoro::Task<> TodoReminderService::cancelReminder(const QString &todoId) {
    try {
        co_await ensureInitialized();
        const int id = notificationIdForTodo(todoId);
        co_await m_notifications->cancel(id);
        m_scheduled.remove(todoId);
        // Reached only after a successful cancel. After a failure mayHoldReminder still answers
        // true, and a later sync repeats the cancel.
        m_cancelled.insert(id);
    } catch (const std::exception &e) {
        debugLine(QStringLiteral("撤销待办闹钟失败：") + errorText(e));
    }
}

QCoro::Task<> TodoReminderService::cancelAllScheduled() {
    // A copy of the keys and ids, since the loop below removes from m_scheduled and would
    // invalidate its iterators.
    QList<std::pair<QString, int>> scheduled;
    for (auto it = m_scheduled.cbegin(); it != m_scheduled.cend(); ++it)
        scheduled.append({it.key(), (*it)->request.id});
    for (const auto &[todoId, id] : std::as_const(scheduled)) {
        // Caught per reminder, so that one failure does not leave the others scheduled.
        try {
            co_await m_notifications->cancel(id);
            m_scheduled.remove(todoId);
            m_cancelled.insert(id);
        } catch (const std::exception &e) {
            debugLine(QStringLiteral("撤销待办闹钟失败：") + errorText(e));
        }
    }
}

QCoro::Task<> TodoReminderService::setRemindersEnabled(bool enabled) {
    if (enabled == m_remindersEnabled) co_return;
    m_remindersEnabled = enabled;
    if (enabled) {
        // sync acquires the lock itself, so this branch must not hold it.
        if (!m_lastTodos.isEmpty()) co_await sync(m_lastTodos);
        co_return;
    }
    auto guard = co_await m_syncLock.acquire();
    try {
        co_await ensureInitialized();
    } catch (const std::exception &e) {
        debugLine(QStringLiteral("撤销待办闹钟失败：") + errorText(e));
        co_return;
    }
    // Holding the lock, this comes after any pass that was under way, and so also removes what
    // that pass still scheduled.
    co_await cancelAllScheduled();
}

// ---- supervisor result notices ---------------------------------------------------------------

QCoro::Task<> TodoReminderService::showTobbinResult(QString todoId, QString title, QString body) {
    co_await ensureInitialized();
    const TodoReminderTexts texts = g_texts;
    NotificationRequest request;
    request.id = notificationIdForTodo(QStringLiteral("tobbin:") + todoId);
    request.title = std::move(title);
    request.body = std::move(body);
    request.payload = reminderPayloadForTodo(todoId);
    request.channel = tobbinResultChannel(texts);
    co_await m_notifications->show(std::move(request));
}
