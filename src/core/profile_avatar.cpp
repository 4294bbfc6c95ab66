/*
 * Maps avatar ids to icon names and keeps a sun or moon icon in step with the local time of day.
 * Free functions settle the fallback for ids, tell day from night and compute the delay to the
 * next switch at 06:00 or 18:00. While active, the object at the end reads its clock, stores the
 * result and arms a single-shot timer with that delay, and each timeout repeats the cycle.
 */
#include "core/profile_avatar.h"

#include "core/clock.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>

namespace {
// Returned by reference so that setDefaultClock can replace the pointer in place.
std::shared_ptr<Clock> &sharedDefaultClock() {
    static std::shared_ptr<Clock> clock = Clock::system();
    return clock;
}
}  // namespace

namespace ProfileAvatarId {
const QStringList &all() {
    static const QStringList ids = {
        QStringLiteral("brand"),  QStringLiteral("sun"),         QStringLiteral("cloud"), QStringLiteral("moon"),
        QStringLiteral("rain"),   QStringLiteral("leaf"),        QStringLiteral("pet"),   QStringLiteral("star"),
        QStringLiteral("snow"),   QStringLiteral("thunder"),     QStringLiteral("wind"),  QStringLiteral("mood"),
        QStringLiteral("calm"),   QStringLiteral("sad"),         QStringLiteral("heart"), QStringLiteral("fire"),
        QStringLiteral("coffee"), QStringLiteral("music"),       QStringLiteral("sleep"), QStringLiteral("spa"),
        QStringLiteral("nature"), QStringLiteral("celebration"), QStringLiteral("book"),  QStringLiteral("flower"),
        QStringLiteral("gift")};
    return ids;
}

// The match is exact, so a missing id, an unknown one or "Sun" with a capital all become `brand`.
QString normalize(const std::optional<QString> &id) {
    if (id && all().contains(*id)) return *id;
    return brand;
}
}  // namespace ProfileAvatarId

QString profileAvatarIcon(const QString &id) {
    static const QHash<QString, QString> icons = {
        {QStringLiteral("sun"), QStringLiteral("wb_sunny_outlined")},
        {QStringLiteral("cloud"), QStringLiteral("cloud_outlined")},
        {QStringLiteral("moon"), QStringLiteral("nightlight_round")},
        {QStringLiteral("rain"), QStringLiteral("water_drop_outlined")},
        {QStringLiteral("leaf"), QStringLiteral("eco_outlined")},
        {QStringLiteral("pet"), QStringLiteral("pets_outlined")},
        {QStringLiteral("star"), QStringLiteral("auto_awesome")},
        {QStringLiteral("snow"), QStringLiteral("ac_unit")},
        {QStringLiteral("thunder"), QStringLiteral("flash_on_outlined")},
        {QStringLiteral("wind"), QStringLiteral("air")},
        {QStringLiteral("mood"), QStringLiteral("mood")},
        {QStringLiteral("calm"), QStringLiteral("sentiment_neutral")},
        {QStringLiteral("sad"), QStringLiteral("sentiment_dissatisfied")},
        {QStringLiteral("heart"), QStringLiteral("favorite_border")},
        {QStringLiteral("fire"), QStringLiteral("local_fire_department_outlined")},
        {QStringLiteral("coffee"), QStringLiteral("local_cafe_outlined")},
        {QStringLiteral("music"), QStringLiteral("music_note_outlined")},
        {QStringLiteral("sleep"), QStringLiteral("bedtime_outlined")},
        {QStringLiteral("spa"), QStringLiteral("spa_outlined")},
        {QStringLiteral("nature"), QStringLiteral("emoji_nature")},
        {QStringLiteral("celebration"), QStringLiteral("celebration_outlined")},
        {QStringLiteral("book"), QStringLiteral("menu_book_outlined")},
        {QStringLiteral("flower"), QStringLiteral("local_florist_outlined")},
        {QStringLiteral("gift"), QStringLiteral("card_giftcard")},
    };
    // The listed id "brand" has no entry in the table and so gets the bookmark. An id added to
    // all() but not to the table would get it too, and one added only to the table would never be
    // found.
    return icons.value(ProfileAvatarId::normalize(id), QStringLiteral("bookmark_border"));
}

bool isDaytimeProfileAvatar(const Instant &localTime) {
    const int hour = localTime.toLocal().fields().hour;
    // The start counts and the end does not: 06:00 and 17:59 are day, 18:00 is night.
    return hour >= 6 && hour < 18;
}

// The comparisons are strict, so a time exactly on a switch gives the one after it: 05:00 gives
// 06:00, 06:00 sharp gives 18:00, and 18:00 sharp moves on to the following morning.
Instant nextProfileAvatarSwitch(const Instant &now) {
    const Instant local = now.toLocal();
    const Instant::Fields f = local.fields();
    const Instant sixAm = Instant::fromLocalFields(f.year, f.month, f.day, 6);
    if (local.isBefore(sixAm)) return sixAm;
    const Instant sixPm = Instant::fromLocalFields(f.year, f.month, f.day, 18);
    if (local.isBefore(sixPm)) return sixPm;
    return sixAm.addSeconds(24 * 3600);
}

std::int64_t profileAvatarSwitchDelayMs(const Instant &now) {
    const std::int64_t micros = now.microsTo(nextProfileAvatarSwitch(now));
    if (micros <= 0) return 0;
    // The division drops part of a millisecond, and the added second makes the timer fire after
    // the switch instead of just before it: 90 seconds left gives 91,000 ms.
    return micros / 1000 + 1000;
}

// ---- ProfileAvatarDayNight ---------------------------------------------------------------------

ProfileAvatarDayNight::ProfileAvatarDayNight(QObject *parent)
    : QObject(parent), m_clock(defaultClock()), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ProfileAvatarDayNight::fireSwitch);
    // Sets the first value without a signal; the timer stays idle until setActive(true).
    m_isDay = isDaytimeProfileAvatar(m_clock->now());
}

ProfileAvatarDayNight::~ProfileAvatarDayNight() = default;

void ProfileAvatarDayNight::setDefaultClock(std::shared_ptr<Clock> clock) {
    // Null brings back the system clock. Objects already made keep the clock they took in their
    // constructor.
    sharedDefaultClock() = clock ? std::move(clock) : Clock::system();
}

std::shared_ptr<Clock> ProfileAvatarDayNight::defaultClock() { return sharedDefaultClock(); }

void ProfileAvatarDayNight::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    if (active) {
        // No timer ran while inactive, so the stored value may be stale and is read again before
        // the next switch is planned.
        readClock();
        scheduleNext();
    } else {
        m_timer->stop();
    }
    emit activeChanged();
}

QString ProfileAvatarDayNight::iconName() const {
    return profileAvatarIcon(m_isDay ? QStringLiteral("sun") : QStringLiteral("moon"));
}

int ProfileAvatarDayNight::pendingDelayMs() const { return m_timer->isActive() ? m_timer->interval() : -1; }

// Should the timer fire before the switch, readClock finds nothing changed and scheduleNext arms
// it again for the same switch.
void ProfileAvatarDayNight::fireSwitch() {
    if (!m_active) return;
    readClock();
    scheduleNext();
}

void ProfileAvatarDayNight::readClock() {
    const bool day = isDaytimeProfileAvatar(m_clock->now());
    if (day == m_isDay) return;
    m_isDay = day;
    emit isDayChanged();
}

void ProfileAvatarDayNight::scheduleNext() {
    m_timer->stop();
    const std::int64_t delay = profileAvatarSwitchDelayMs(m_clock->now());
    // The timer takes an int; a wait of twelve hours is 43,201,000 ms and fits, so the cap only
    // matters for extreme clock values.
    m_timer->start(static_cast<int>(std::min<std::int64_t>(delay, std::numeric_limits<int>::max())));
}
