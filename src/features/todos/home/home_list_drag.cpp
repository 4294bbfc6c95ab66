/*
 * Turns positions into list indices by dividing by the distance between neighbouring rows or
 * cells, then clamps the result to an existing place.
 */
#include "features/todos/home/home_list_drag.h"

#include <algorithm>
#include <cmath>

namespace HomeListDrag {

namespace {
int clampPlace(double place, int count) {
    if (count <= 0) return 0;
    return static_cast<int>(std::clamp(place, 0.0, double(count - 1)));
}
}  // namespace

int listPlace(double centreY, double rowExtent, int count) {
    if (rowExtent <= 0) return 0;
    return clampPlace(std::floor(centreY / rowExtent), count);
}

int gridPlace(double x, double y, double cellWidth, double cellHeight, double spacing, int columns, int count) {
    if (columns <= 0 || cellWidth <= 0 || cellHeight <= 0) return 0;
    // The column is clamped first so a point beside the grid stays in its row; with 3 columns and
    // 5 cards, row 1 and column 2 give 5, cut to 4.
    const int column = std::clamp(static_cast<int>(std::floor(x / (cellWidth + spacing))), 0, columns - 1);
    const int row = std::max(0, static_cast<int>(std::floor(y / (cellHeight + spacing))));
    return clampPlace(double(row) * columns + column, count);
}

int reorderTarget(int from, int place) { return from < place ? place + 1 : place; }

double autoScrollStep(double itemTop, double itemBottom, double viewportHeight, double maxStep) {
    // The top is checked first, so an item reaching past both edges scrolls up.
    if (itemTop < 0) return std::max(itemTop, -maxStep);
    if (itemBottom > viewportHeight) return std::min(itemBottom - viewportHeight, maxStep);
    return 0;
}

}  // namespace HomeListDrag
