#pragma once

// Notices for a root in a benchmark: none is shown, all cost nothing.
#include "platform/notifications/local_notifications.h"

#include <QCoro/QCoroTask>

namespace bench {

class QuietNotifications final : public LocalNotifications {
public:
    QCoro::Task<> initialize(LocalNotificationSettings) override { co_return; }
    QCoro::Task<bool> requestPermissions() override { co_return true; }
    QCoro::Task<> zonedSchedule(NotificationRequest, ZonedTime) override { co_return; }
    QCoro::Task<> show(NotificationRequest) override { co_return; }
    QCoro::Task<> cancel(int) override { co_return; }
};

}  // namespace bench
