#pragma once

#include "core/json/ordered_json_object.h"
#include "domain/todo/todo.h"

#include <optional>

// The todo's sync form as it is queued and sent: the members of Todo::toSyncPayload in the todo's
// own key order, "groupId" last.
OrderedJsonObject todoSyncPayload(const Todo &todo);
// Todo::fromSyncPayload of a payload as the sync store holds it.
Todo todoFromSyncPayload(const OrderedJsonObject &payload, const std::optional<Todo> &local);
