#pragma once

#include "core/instant.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimeZone>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class Clock;
class QTimer;

// What the notification facility is set up with once per process.
struct LocalNotificationSettings {
    QString appName;
    QString appUserModelId;      // the desktop notification system's application identifier
    QString defaultActionLabel;  // the label of a notification's default action, where shown
};

// A group of notifications the user can tell apart (and, on some systems, mute).
struct NotificationChannel {
    QString id;
    QString name;
    QString description;
    QString ticker;  // accessibility text announced when a notice appears
    friend bool operator==(const NotificationChannel &, const NotificationChannel &) = default;
};

struct NotificationRequest {
    int id = 0;
    QString title;
    QString body;
    QString payload;  // handed back when the user opens the notification
    NotificationChannel channel;
    friend bool operator==(const NotificationRequest &, const NotificationRequest &) = default;
};

// A moment expressed in a time zone. The moment decides when a notice fires; the zone decides
// how it reads as a wall-clock time.
struct ZonedTime {
    Instant instant;  // UTC
    QTimeZone zone;

    Instant::Fields wallFields() const;
};

// The platform's local-notification facility: scheduled and immediate notices, addressed by
// integer ids; a notice scheduled under an id that is already scheduled replaces it.
class LocalNotifications {
public:
    using ActivationHandler = std::function<void(const QString &payload)>;

    virtual ~LocalNotifications() = default;

    virtual QCoro::Task<> initialize(LocalNotificationSettings settings) = 0;
    // Whether notices may be shown; where the platform asks the user, this asks.
    virtual QCoro::Task<bool> requestPermissions() = 0;
    virtual QCoro::Task<> zonedSchedule(NotificationRequest request, ZonedTime at) = 0;
    virtual QCoro::Task<> show(NotificationRequest request) = 0;
    virtual QCoro::Task<> cancel(int id) = 0;

    // Called with the payload of a notice the user opened.
    void setActivationHandler(ActivationHandler handler) { m_activation = std::move(handler); }
    // Called with a scheduled notice that came due but could not be shown (a desktop without a
    // notification area), so that the app can show it itself.
    using UnshownHandler = std::function<void(const NotificationRequest &request)>;
    void setUnshownHandler(UnshownHandler handler) { *m_unshown = std::move(handler); }

protected:
    void activated(const QString &payload) const {
        if (m_activation) m_activation(payload);
    }
    // The handler as a scheduled callback holds it: it may fire after this facility is gone.
    std::weak_ptr<UnshownHandler> unshownHandler() const { return m_unshown; }

private:
    ActivationHandler m_activation;
    std::shared_ptr<UnshownHandler> m_unshown = std::make_shared<UnshownHandler>();
};

// Shows a notice on the desktop at once. The tray implementation below is the real one; tests
// record what would have been shown.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual void setUp(const LocalNotificationSettings &settings) = 0;
    // Throws StateError when the desktop cannot show notices.
    virtual void show(const NotificationRequest &request) = 0;
    // Called with the payload of the notice the user clicked.
    void setClickHandler(std::function<void(const QString &payload)> handler) { m_click = std::move(handler); }

protected:
    void clicked(const QString &payload) const {
        if (m_click) m_click(payload);
    }

private:
    std::function<void(const QString &)> m_click;
};

// Notices as balloon messages of a system-tray icon (Windows and Linux desktops).
class TrayIconNotifier final : public DesktopNotifier {
public:
    TrayIconNotifier();
    ~TrayIconNotifier() override;
    void setUp(const LocalNotificationSettings &settings) override;
    void show(const NotificationRequest &request) override;

private:
    class Tray;
    std::unique_ptr<Tray> m_tray;
    QString m_appName;
};

// Runs a callback at a moment; a later schedule under the same id replaces the earlier one.
class ReminderScheduler {
public:
    virtual ~ReminderScheduler() = default;
    virtual void schedule(int id, Instant at, std::function<void()> fire) = 0;
    virtual void cancel(int id) = 0;
    virtual std::optional<Instant> scheduledAt(int id) const = 0;
    virtual QList<int> scheduledIds() const = 0;
};

// Fires what is due by a clock. A timer wakes it at the next due moment (and at least once a
// minute, so a changed wall clock or a sleeping machine cannot make it miss a reminder); tests
// move a FakeClock and call fireDue() instead of waiting.
class ClockReminderScheduler final : public QObject, public ReminderScheduler {
    Q_OBJECT
public:
    explicit ClockReminderScheduler(std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~ClockReminderScheduler() override;

    void schedule(int id, Instant at, std::function<void()> fire) override;
    void cancel(int id) override;
    std::optional<Instant> scheduledAt(int id) const override;
    QList<int> scheduledIds() const override;

    // Runs every entry due by the clock, earliest first, and forgets it.
    void fireDue();

private:
    struct Entry {
        Instant at;
        std::function<void()> fire;
    };
    void rearm();

    std::shared_ptr<Clock> m_clock;
    QHash<int, Entry> m_entries;
    // The same entries by (time, id), so the soonest is found without a scan: a sync schedules
    // thousands of reminders one by one, and each re-arms the timer.
    std::set<std::pair<std::int64_t, int>> m_byTime;
    QTimer *m_timer;
};

// Local notifications of a desktop: scheduled notices wait in a scheduler of this process and
// are shown through a desktop notifier when due. The desktop needs no permission.
class DesktopLocalNotifications final : public LocalNotifications {
public:
    DesktopLocalNotifications(std::shared_ptr<DesktopNotifier> notifier, std::shared_ptr<ReminderScheduler> scheduler);

    // The tray notifier with a scheduler on the system clock.
    static std::shared_ptr<DesktopLocalNotifications> createDefault();

    QCoro::Task<> initialize(LocalNotificationSettings settings) override;
    QCoro::Task<bool> requestPermissions() override;
    QCoro::Task<> zonedSchedule(NotificationRequest request, ZonedTime at) override;
    QCoro::Task<> show(NotificationRequest request) override;
    QCoro::Task<> cancel(int id) override;

    ReminderScheduler &scheduler() const { return *m_scheduler; }

private:
    std::shared_ptr<DesktopNotifier> m_notifier;
    std::shared_ptr<ReminderScheduler> m_scheduler;
};
