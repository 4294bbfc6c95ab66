/*
 * Delivers notices on a desktop, at once or at a given moment, from within this process. A
 * scheduled notice becomes a callback in the scheduler, whose timer runs it when due and which
 * hands the request to the notifier; an immediate notice goes to the notifier directly. A click
 * travels back from the tray icon through the notifier's click handler to the activation handler,
 * carrying the payload. Since waiting notices live in memory, they end with the process and have
 * to be scheduled again by the next one.
 */
#include "platform/notifications/local_notifications.h"

#include "core/clock.h"
#include "core/app_error.h"
#include "core/log_categories.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QSystemTrayIcon>
#include <algorithm>
#include <limits>

Instant::Fields ZonedTime::wallFields() const {
    // The offset is taken at this instant, so daylight saving counts. At an offset of 28800
    // seconds, 23:30 UTC reads as 07:30 of the next day. An invalid zone reads as UTC.
    const std::int64_t offset =
        zone.isValid()
            ? zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(instant.millisSinceEpoch(), QTimeZone::utc()))
            : 0;
    // A UTC instant shifted by the zone's offset reads as the zone's wall-clock fields.
    return Instant::fromMicrosUtc(instant.microsSinceEpoch() + offset * 1000000).fields();
}

// ---- tray notifier ---------------------------------------------------------------------------

class TrayIconNotifier::Tray : public QObject {
public:
    explicit Tray(TrayIconNotifier *owner) {
        icon.setIcon(appIcon());
        icon.setToolTip(owner->m_appName);
        QObject::connect(&icon, &QSystemTrayIcon::messageClicked, this, [this, owner] {
            // A balloon carries no data of its own: the click belongs to the newest one.
            if (!lastPayload.isEmpty()) owner->clicked(lastPayload);
        });
    }

    // Without a window icon the tray would have nothing to display, so a filled circle is drawn:
    // 28 pixels wide with a margin of 2 in a 32-pixel square.
    static QIcon appIcon() {
        QIcon windowIcon = QGuiApplication::windowIcon();
        if (!windowIcon.isNull()) return windowIcon;
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x3f, 0x7d, 0x58));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(2, 2, 28, 28);
        return QIcon(pixmap);
    }

    QSystemTrayIcon icon;
    QString lastPayload;
};

TrayIconNotifier::TrayIconNotifier() = default;
TrayIconNotifier::~TrayIconNotifier() = default;

void TrayIconNotifier::setUp(const LocalNotificationSettings &settings) { m_appName = settings.appName; }

void TrayIconNotifier::show(const NotificationRequest &request) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        throw StateError(QStringLiteral("no system tray to show notifications"));
    // The tray copies m_appName into its tooltip once, when it is made, so setUp has to come
    // before the first show.
    if (!m_tray) m_tray = std::make_unique<Tray>(this);
    if (!m_tray->icon.isVisible()) m_tray->icon.show();
    // Replaced even by an empty payload, so that a click on this balloon cannot open what an older
    // one pointed to.
    m_tray->lastPayload = request.payload;
    m_tray->icon.showMessage(request.title, request.body, QSystemTrayIcon::Information);
}

// ---- scheduler -------------------------------------------------------------------------------

namespace {
constexpr std::int64_t kMaxSleepMs = 60 * 1000;
}

ClockReminderScheduler::ClockReminderScheduler(std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_clock(std::move(clock)), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ClockReminderScheduler::fireDue);
}

ClockReminderScheduler::~ClockReminderScheduler() = default;

void ClockReminderScheduler::schedule(int id, Instant at, std::function<void()> fire) {
    const Instant utc = at.toUtc();
    const auto old = m_entries.constFind(id);
    // The old key holds the old time, so it must go before the entry is overwritten. Left behind,
    // it would make fireDue take the new entry at the old moment.
    if (old != m_entries.constEnd()) m_byTime.erase({old->at.microsSinceEpoch(), id});
    m_entries.insert(id, Entry{utc, std::move(fire)});
    m_byTime.insert({utc.microsSinceEpoch(), id});
    rearm();
}

void ClockReminderScheduler::cancel(int id) {
    const auto it = m_entries.constFind(id);
    if (it == m_entries.constEnd()) return;
    // Reads the time through the iterator, so this comes before the entry itself is erased.
    m_byTime.erase({it->at.microsSinceEpoch(), id});
    m_entries.erase(it);
    rearm();
}

std::optional<Instant> ClockReminderScheduler::scheduledAt(int id) const {
    const auto it = m_entries.constFind(id);
    if (it == m_entries.constEnd()) return std::nullopt;
    return it->at;
}

QList<int> ClockReminderScheduler::scheduledIds() const {
    QList<int> ids = m_entries.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

void ClockReminderScheduler::fireDue() {
    const std::int64_t now = m_clock->nowUtc().microsSinceEpoch();
    QList<std::function<void()>> toRun;
    // Due callbacks are collected before the first one runs. One that schedules a moment already
    // past therefore gets a fresh timer wake-up and does not prolong this loop.
    while (!m_byTime.empty() && m_byTime.begin()->first <= now) {
        toRun.append(m_entries.take(m_byTime.begin()->second).fire);
        m_byTime.erase(m_byTime.begin());
    }
    // Re-arm first: a callback may schedule or cancel.
    rearm();
    for (const auto &fire : toRun) {
        if (fire) fire();
    }
}

void ClockReminderScheduler::rearm() {
    if (m_byTime.empty()) {
        m_timer->stop();
        return;
    }
    const Instant now = m_clock->nowUtc();
    const Instant soonest = Instant::fromMicrosUtc(m_byTime.begin()->first);
    // Rounds up to whole milliseconds: 1500 microseconds ahead gives 2 ms, where truncation would
    // give 1 and wake the timer before the entry is due. A moment already past gives 0.
    const std::int64_t ms = std::max<std::int64_t>(0, (now.microsTo(soonest) + 999) / 1000);
    // The cap is applied before the cast: 30 days are 2592000000 ms, too many for a 32-bit int,
    // and become 60000. An early wake-up finds nothing due and arms the timer again.
    m_timer->start(static_cast<int>(std::min(kMaxSleepMs, ms)));
}

// ---- desktop facility ------------------------------------------------------------------------

DesktopLocalNotifications::DesktopLocalNotifications(std::shared_ptr<DesktopNotifier> notifier,
                                                     std::shared_ptr<ReminderScheduler> scheduler)
    : m_notifier(std::move(notifier)), m_scheduler(std::move(scheduler)) {
    m_notifier->setClickHandler([this](const QString &payload) { activated(payload); });
}

std::shared_ptr<DesktopLocalNotifications> DesktopLocalNotifications::createDefault() {
    return std::make_shared<DesktopLocalNotifications>(std::make_shared<TrayIconNotifier>(),
                                                       std::make_shared<ClockReminderScheduler>(Clock::system()));
}

QCoro::Task<> DesktopLocalNotifications::initialize(LocalNotificationSettings settings) {
    m_notifier->setUp(settings);
    co_return;
}

QCoro::Task<bool> DesktopLocalNotifications::requestPermissions() { co_return true; }

QCoro::Task<> DesktopLocalNotifications::zonedSchedule(NotificationRequest request, ZonedTime at) {
    std::weak_ptr<DesktopNotifier> notifier = m_notifier;
    // The callback outlives this coroutine, so it holds its own copy of the request, and the
    // notifier only weakly, so that a waiting reminder does not keep it alive.
    m_scheduler->schedule(request.id, at.instant, [notifier, unshown = unshownHandler(), request] {
        auto target = notifier.lock();
        if (!target) return;
        // An exception leaving this callback would pass through fireDue and drop the other
        // callbacks collected with it. The failure goes to the unshown handler instead.
        try {
            target->show(request);
        } catch (const std::exception &e) {
            qCDebug(lcPlatform).noquote() << QStringLiteral("待办提醒显示失败：") + QString::fromUtf8(e.what());
            if (const auto handler = unshown.lock(); handler && *handler) (*handler)(request);
        }
    });
    co_return;
}

QCoro::Task<> DesktopLocalNotifications::show(NotificationRequest request) {
    // A notifier failure here reaches the awaiting caller, and the unshown handler is not called.
    m_notifier->show(request);
    co_return;
}

QCoro::Task<> DesktopLocalNotifications::cancel(int id) {
    // Affects a notice still waiting in the scheduler; the notifier is not told, so a balloon
    // already shown is not withdrawn.
    m_scheduler->cancel(id);
    co_return;
}
