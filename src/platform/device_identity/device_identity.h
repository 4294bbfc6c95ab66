#pragma once

#include "core/clock.h"
#include "core/text_value_store.h"

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

// This installation's one device id: "device_<micros>_<six digits>", made on first use, stored
// under "device.identity.id" and never changed while that key holds a non-empty text. Workers'
// home devices, presence records and task claims carry it.
class DeviceIdentity {
public:
    static const QString kPreferenceKey;  // "device.identity.id"

    explicit DeviceIdentity(std::shared_ptr<TextValueStore> preferences,
                            std::shared_ptr<Clock> clock = Clock::system());
    ~DeviceIdentity();

    // Calls that overlap while a new id is being stored all end with that same id. Fails when
    // the preference store fails.
    QCoro::Task<QString> currentId();

    static QString makeId(const Clock &clock);

private:
    class Pending;
    QCoro::Task<QString> createAndStore(std::shared_ptr<Pending> pending);

    std::shared_ptr<TextValueStore> m_preferences;
    std::shared_ptr<Clock> m_clock;
    std::optional<QString> m_id;
    std::shared_ptr<Pending> m_pending;
};
