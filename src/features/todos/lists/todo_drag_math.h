#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

// The arithmetic of dragging a todo to a new place in a list: which slot the lifted card is over,
// the importance the todo would take there (the level of the todo that will follow it, or of the
// last one at the end), and what a drop hands to TodoController. Positions are measured from the
// top of the list's content, where its first row starts. Pure: the screens feed it row heights.
namespace TodoDragMath {

inline constexpr double kRowExtent = 72;
inline constexpr double kHeaderExtent = 48;

// ---- flat list ----------------------------------------------------------------------------------
// y / rowExtent rounded half away from zero, clamped to 0..itemCount.
int flatSlot(double y, double rowExtent, int itemCount);
// Where the dragged todo lands among the others: slot - 1 below its old place, else slot, clamped.
int flatInsertIndex(int draggedIndex, int slot, int othersCount);
// The previewed level for the dragged todo over `slot`; none when it is alone in the list.
std::optional<int> flatPreviewLevel(const QList<Todo> &todos, int draggedIndex, int slot);
// A drop reported as (oldIndex, newIndex), newIndex counting the row's old place, as the index
// TodoController::reorder takes.
int flatReorderTarget(int oldIndex, int newIndex);

// ---- grouped list -------------------------------------------------------------------------------
struct GroupRow {
    std::optional<Todo> todo;  // none for a header
    QString groupId;
    bool isHeader = false;
};

// The half-height rule over rows of the given heights (a header 48 and a todo 72 for the preview).
int groupedSlot(const QList<double> &heights, double y);
QList<double> previewHeights(const QList<GroupRow> &rows);

// A row moved from `from` to the slot `slot` (counted with the row still in place): the group it
// lands in ("group_default" above every header) and that group's todos in their new order.
struct GroupedMove {
    QString groupId;
    QList<Todo> groupTodos;
    Todo moved;
};
std::optional<GroupedMove> groupedMove(const QList<GroupRow> &rows, int from, int slot);
std::optional<int> groupedPreviewLevel(const QList<GroupRow> &rows, int draggedIndex, int slot);
// The drop rule: none when the row is not a todo, or the target lies outside the rows, or the
// target group's todos do not hold the moved todo.
std::optional<GroupedMove> groupedDrop(const QList<GroupRow> &rows, int oldIndex, int newIndex);

// ---- preview copy -------------------------------------------------------------------------------
// Level 0..5: a copy with that colour id. Negative: an importance colour is cleared, a named
// colour stays. No other field changes.
Todo withPreviewImportance(const Todo &todo, int level);

}  // namespace TodoDragMath
