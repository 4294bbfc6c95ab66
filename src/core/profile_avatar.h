#pragma once

#include "core/instant.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class Clock;
class QTimer;

// The user's profile picture: one of 25 mood symbols by id; "brand" (the default) shows a sun by
// day and a moon by night.
namespace ProfileAvatarId {
inline const QString brand = QStringLiteral("brand");
// The 25 ids in the mood picker's order.
const QStringList &all();
// The id when it is one of the 25 (exact match), else "brand".
QString normalize(const std::optional<QString> &id);
}  // namespace ProfileAvatarId

// The Material glyph name of an id; "brand" and unknown ids give "bookmark_border".
QString profileAvatarIcon(const QString &id);
// Hours 6 to 17 of the local time.
bool isDaytimeProfileAvatar(const Instant &localTime);
// The next day/night switch after `now`: today's 06:00, else today's 18:00, else today's 06:00
// plus 24 hours.
Instant nextProfileAvatarSwitch(const Instant &now);
// How long the avatar waits before it looks at the clock again: to the switch plus one second.
std::int64_t profileAvatarSwitchDelayMs(const Instant &now);

// The avatar catalogue for QML: the ids in picker order, normalising and the icon of an id.
class ProfileAvatarCatalog : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfileAvatars)
    QML_SINGLETON
    Q_PROPERTY(QStringList ids READ ids CONSTANT)

public:
    explicit ProfileAvatarCatalog(QObject *parent = nullptr) : QObject(parent) {}
    QStringList ids() const { return ProfileAvatarId::all(); }
    Q_INVOKABLE QString normalize(const QString &id) const { return ProfileAvatarId::normalize(id); }
    Q_INVOKABLE QString icon(const QString &id) const { return profileAvatarIcon(id); }
};

// The day/night state of the default avatar while it is shown. It reads the clock when it
// becomes active and at each switch (with one timer pending at most); inactive, it keeps no timer.
class ProfileAvatarDayNight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool isDay READ isDay NOTIFY isDayChanged)
    // The glyph name to draw now: the icon of "sun" by day, of "moon" by night.
    Q_PROPERTY(QString iconName READ iconName NOTIFY isDayChanged)

public:
    explicit ProfileAvatarDayNight(QObject *parent = nullptr);
    ~ProfileAvatarDayNight() override;

    // The clock views read; tests put a FakeClock here.
    static void setDefaultClock(std::shared_ptr<Clock> clock);
    static std::shared_ptr<Clock> defaultClock();

    bool active() const { return m_active; }
    void setActive(bool active);
    bool isDay() const { return m_isDay; }
    QString iconName() const;
    // The pending timer's interval, or -1 when none is pending (for tests).
    int pendingDelayMs() const;
    // Runs what the timer would run when it fires.
    void fireSwitch();

signals:
    void activeChanged();
    void isDayChanged();

private:
    void readClock();
    void scheduleNext();

    std::shared_ptr<Clock> m_clock;
    QTimer *m_timer;
    bool m_active = false;
    bool m_isDay = true;
};
