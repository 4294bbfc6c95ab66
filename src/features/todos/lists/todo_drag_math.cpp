/*
 * Turns the position of a dragged card into a slot, and a slot into the card's new place, group
 * and importance level, for flat lists and for lists with group headers. Slots are counted with
 * the dragged row still in place, so a downward move loses one once the row is taken out. The
 * grouped preview and the grouped drop rearrange a copy of the rows through the same helper, and
 * the caller's rows stay as they are.
 */
#include "features/todos/lists/todo_drag_math.h"

#include "application/state/todo_controller.h"

#include <algorithm>
#include <cmath>

namespace TodoDragMath {

int flatSlot(double y, double rowExtent, int itemCount) {
    if (rowExtent <= 0 || itemCount <= 0) return 0;
    // With rows 60 high, y = 100 gives 1.67 and so slot 2. The clamp comes before the cast so that
    // a far-off y cannot overflow the int; a slot equal to itemCount means after the last row.
    const double slot = std::round(y / rowExtent);  // halves away from zero
    return static_cast<int>(std::clamp(slot, 0.0, double(itemCount)));
}

int flatInsertIndex(int draggedIndex, int slot, int othersCount) {
    // Dragging row 1 to slot 4 inserts at 3, and row 3 to slot 1 inserts at 1. For row 2, slots 2
    // and 3 both give 2, its own place.
    const int insert = draggedIndex < slot ? slot - 1 : slot;
    return std::clamp(insert, 0, std::max(othersCount, 0));
}

std::optional<int> flatPreviewLevel(const QList<Todo> &todos, int draggedIndex, int slot) {
    QList<Todo> others = todos;
    if (draggedIndex >= 0 && draggedIndex < others.size()) others.removeAt(draggedIndex);
    const int insert = flatInsertIndex(draggedIndex, slot, int(others.size()));
    return TodoController::importanceForInsertIndex(others, insert);
}

int flatReorderTarget(int oldIndex, int newIndex) { return oldIndex < newIndex ? newIndex - 1 : newIndex; }

int groupedSlot(const QList<double> &heights, double y) {
    // A slot changes at the middle of a row. With heights 40, 60 and 60, y = 60 leaves 20 after
    // the first row, less than 30, so slot 1; y = 90 leaves 50, which passes the second middle, so
    // slot 2.
    double remaining = y;
    int slot = 0;
    for (const double height : heights) {
        if (remaining < height / 2) return slot;
        remaining -= height;
        ++slot;
        if (remaining < 0) return slot;
    }
    return slot;
}

QList<double> previewHeights(const QList<GroupRow> &rows) {
    QList<double> out;
    out.reserve(rows.size());
    for (const GroupRow &row : rows) out.append(row.isHeader ? kHeaderExtent : kRowExtent);
    return out;
}

namespace {

// The rows with the one at `from` taken out and put back at `to` (clamped); answers its new place.
qsizetype moveRow(QList<GroupRow> &rows, int from, int to) {
    const GroupRow moved = rows.takeAt(from);
    // The size is already one smaller here, so the largest place appends the row.
    const qsizetype at = std::clamp<qsizetype>(to, 0, rows.size());
    rows.insert(at, moved);
    return at;
}

QString groupAbove(const QList<GroupRow> &rows, qsizetype at) {
    // The nearest header at or above the place names the group; above the first header it is the
    // default group.
    for (qsizetype i = at; i >= 0; --i)
        if (rows.at(i).isHeader) return rows.at(i).groupId;
    return kDefaultGroupId;
}

QList<Todo> todosOfGroup(const QList<GroupRow> &rows, const QString &groupId) {
    QList<Todo> out;
    bool inside = false;
    for (const GroupRow &row : rows) {
        if (row.isHeader)
            inside = row.groupId == groupId;
        else if (inside && row.todo)
            out.append(*row.todo);
    }
    return out;
}

std::optional<GroupedMove> moveTo(const QList<GroupRow> &rows, int from, int to) {
    if (from < 0 || from >= rows.size() || !rows.at(from).todo) return std::nullopt;
    QList<GroupRow> copy = rows;
    const qsizetype at = moveRow(copy, from, to);
    GroupedMove move;
    move.moved = *rows.at(from).todo;
    move.groupId = groupAbove(copy, at);
    move.groupTodos = todosOfGroup(copy, move.groupId);
    return move;
}

qsizetype positionOf(const QList<Todo> &todos, const QString &id) {
    for (qsizetype i = 0; i < todos.size(); ++i)
        if (todos.at(i).id == id) return i;
    return -1;
}

}  // namespace

std::optional<GroupedMove> groupedMove(const QList<GroupRow> &rows, int from, int slot) {
    return moveTo(rows, from, from < slot ? slot - 1 : slot);
}

std::optional<int> groupedPreviewLevel(const QList<GroupRow> &rows, int draggedIndex, int slot) {
    const std::optional<GroupedMove> move = groupedMove(rows, draggedIndex, slot);
    if (!move) return std::nullopt;
    QList<Todo> others = move->groupTodos;
    const qsizetype position = positionOf(others, move->moved.id);
    others.removeIf([&](const Todo &t) { return t.id == move->moved.id; });
    return TodoController::importanceForInsertIndex(others, std::clamp<qsizetype>(position, 0, others.size()));
}

std::optional<GroupedMove> groupedDrop(const QList<GroupRow> &rows, int oldIndex, int newIndex) {
    if (oldIndex < 0 || oldIndex >= rows.size() || rows.at(oldIndex).isHeader) return std::nullopt;
    const int target = flatReorderTarget(oldIndex, newIndex);
    // An out-of-range drop is refused here, before moveRow could clamp it to an end.
    if (target < 0 || target > rows.size() - 1) return std::nullopt;
    std::optional<GroupedMove> move = moveTo(rows, oldIndex, target);
    if (!move || positionOf(move->groupTodos, move->moved.id) < 0) return std::nullopt;
    return move;
}

Todo withPreviewImportance(const Todo &todo, int level) {
    Todo copy = todo;
    // A level is stored as its decimal text, 2 as "2". A negative level clears a colour that
    // stands for an importance and keeps any other colour.
    if (level >= 0)
        copy.backgroundColorId = QString::number(level);
    else if (TodoController::importanceOf(todo.backgroundColorId) >= 0)
        copy.backgroundColorId.reset();
    return copy;
}

}  // namespace TodoDragMath
