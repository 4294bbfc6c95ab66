#pragma once

#include "domain/todo/todo_category.h"

#include <QtCore/QString>
#include <optional>

// The passcode rule of private lists: a new passcode is at least four characters after trimming;
// a list opens with the passcode whose hash it stores, and stays open until the application quits.
namespace PrivateListPasscodes {
constexpr int kMinimumLength = 4;

// The trimmed passcode, or none when it is too short.
std::optional<QString> acceptNew(const QString &entry);
// True for a list without a passcode or one unlocked since start.
bool isOpen(const TodoCategory &list);
// Compares the entry's hash with the list's; a match unlocks the list for the rest of the run.
bool unlock(const TodoCategory &list, const QString &entry);
// Forgets every unlock (tests).
void lockAll();
}  // namespace PrivateListPasscodes
