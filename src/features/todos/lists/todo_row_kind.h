#pragma once

#include <QtCore/QString>

// What a row of a grouped todo list is. Every grouped list exposes it as its `rowKind` role by
// these names, and its view draws each kind one way: a section header (a completed header closes
// a list's groups), an open todo, a completed (dimmed) todo, or a divider line.
enum class TodoRowKind { header, todo, done, divider, completedHeader };

QString todoRowKindName(TodoRowKind kind);
