#pragma once

#include <utility>

// The arithmetic of dragging a list to a new place among the home page's expanded lists, in list
// and grid layout. A drag ends at a place: the index the list will hold once dropped, counted
// among the expanded lists. ListsController::reorderCategories takes the place the way a
// reorderable list reports it: counted with the list still in its old place, so a downward move
// passes one more than the final place.
namespace HomeListDrag {

// List layout: the place of the row under the lifted tile's centre, measured from the top of the
// first row; rows are `rowExtent` apart (tile and spacing). Clamped to 0..count-1.
int listPlace(double centreY, double rowExtent, int count);

// Grid layout: the place of the cell under a point measured from the grid's top-left corner, the
// spacing after a cell counting to that cell. Clamped to 0..count-1 (a point past the last card
// lands on the last place).
int gridPlace(double x, double y, double cellWidth, double cellHeight, double spacing, int columns, int count);

// A drop at `place` as reorderCategories takes it: place + 1 below the old place, else place.
int reorderTarget(int from, int place);

// How far to scroll on one tick of the drag's auto-scroll: by how much the lifted item reaches
// past the top (negative) or the bottom of the viewport, at most `maxStep`; 0 inside it.
double autoScrollStep(double itemTop, double itemBottom, double viewportHeight, double maxStep = 40);

}  // namespace HomeListDrag
