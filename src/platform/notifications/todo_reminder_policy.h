#pragma once

#include "core/instant.h"

#include <QtCore/QString>
#include <optional>

struct Todo;

// Which todo gets a reminder, and the stable identity of its notification.
namespace todo_reminder_policy {

// Not deleted, neither completed nor archived, and a reminder time after `now`.
bool shouldScheduleTodoReminder(const Todo &todo, const Instant &now);

// The same key gives the same id in every run and version (scheduled notifications outlive a
// run and are found again by it); ids lie in 0..2147483647. A reminder's key is the todo id, a
// supervisor result notice's key is "tobbin:" and the todo id.
int notificationIdForTodo(const QString &key);

// "todo:" followed by the id, for reminders and result notices alike.
QString reminderPayloadForTodo(const QString &todoId);

// The todo id of a payload made by reminderPayloadForTodo; none for any other text.
std::optional<QString> todoIdFromReminderPayload(const QString &payload);

}  // namespace todo_reminder_policy
