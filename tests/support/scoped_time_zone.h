#pragma once

#include "core/instant.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>
#include <time.h>

// Runs a test body in another time zone (an Olson name such as "Europe/Berlin") and restores the
// previous one.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone) : m_previous(qgetenv("TZ")) { apply(zone); }
    ~ScopedTimeZone() { apply(m_previous.constData()); }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    static void apply(const char *zone) {
        qputenv("TZ", zone);
        tzset();
        local_zone::reset();
    }
    QByteArray m_previous;
};
