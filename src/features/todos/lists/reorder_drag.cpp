/*
 * Turns the pointer's position into a place among the rows while one of them is lifted. lift()
 * records the row's key, the grab point and the geometry; move(), or eventFilter() once the item
 * is gone, updates the pointer in viewport coordinates, and sample() works out the lifted box and
 * the place from it. scrollTick() moves the content under the pointer and samples again, while
 * changes of the model or count reach follow(), which finds the row by its key. drop() and
 * cancel() both finish in end(). A non-empty m_key is what makes a drag active.
 */
#include "features/todos/lists/reorder_drag.h"

#include "features/todos/home/home_list_drag.h"
#include "features/todos/lists/todo_drag_math.h"

#include <QtGui/QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {
// How often the edge scroll moves the view, and its largest step.
constexpr int kScrollIntervalMs = 20;
// With a tick every 20 ms, 50 a second, the fastest scroll is 40 * 50 = 2000 pixels a second.
constexpr double kMaxScrollStep = 40;
}  // namespace

ReorderDrag::ReorderDrag(QObject *parent) : QObject(parent) {
    m_scroll.setInterval(kScrollIntervalMs);
    connect(&m_scroll, &QTimer::timeout, this, &ReorderDrag::scrollTick);
}

void ReorderDrag::setLayout(Layout layout) {
    if (m_layout == layout) return;
    m_layout = layout;
    emit layoutChanged();
}

void ReorderDrag::setView(QQuickItem *view) {
    if (m_view == view) return;
    m_view = view;
    emit viewChanged();
}

void ReorderDrag::setViewport(QQuickItem *viewport) {
    if (m_viewport == viewport) return;
    m_viewport = viewport;
    emit viewChanged();
}

void ReorderDrag::setModel(QAbstractItemModel *model) {
    if (m_model == model) return;
    // Before the switch, since the lifted key belongs to the old model's rows.
    cancel();
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections)) disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        // After the change is whole: a model applies one change in several steps, and the count
        // of rows that may move follows at the end.
        const auto refresh = [this] {
            if (!active() || m_followQueued) return;
            // However many signals one change sends, a single follow() is queued; it clears the
            // flag when it runs.
            m_followQueued = true;
            QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
        };
        m_modelConnections = {
            connect(model, &QAbstractItemModel::rowsInserted, this, refresh),
            connect(model, &QAbstractItemModel::rowsRemoved, this, refresh),
            connect(model, &QAbstractItemModel::rowsMoved, this, refresh),
            connect(model, &QAbstractItemModel::modelReset, this, refresh),
            connect(model, &QAbstractItemModel::layoutChanged, this, refresh),
            connect(model, &QAbstractItemModel::dataChanged, this, refresh),
            connect(model, &QObject::destroyed, this, [this] { cancel(); }),
        };
    }
    emit modelChanged();
}

void ReorderDrag::setKeyRole(const QString &role) {
    if (m_keyRole == role) return;
    m_keyRole = role;
    emit modelChanged();
}

void ReorderDrag::setHeightRole(const QString &role) {
    if (m_heightRole == role) return;
    m_heightRole = role;
    emit modelChanged();
}

void ReorderDrag::setCount(int count) {
    if (m_count == count) return;
    m_count = count;
    emit countChanged();
    // The lifted row must stay among the first `count` rows: with row 3 lifted, a count going from
    // 5 to 3 ends the drag, while one going to 4 lets it go on.
    follow();
}

void ReorderDrag::setSpacing(double spacing) {
    if (m_spacing == spacing) return;
    m_spacing = spacing;
    emit layoutChanged();
}

void ReorderDrag::setColumns(int columns) {
    // At least one column, as offsetOf() and cell() divide by this number.
    columns = std::max(1, columns);
    if (m_columns == columns) return;
    m_columns = columns;
    emit layoutChanged();
}

void ReorderDrag::setCellWidth(double width) {
    if (m_cellWidth == width) return;
    m_cellWidth = width;
    emit layoutChanged();
}

void ReorderDrag::setCellHeight(double height) {
    if (m_cellHeight == height) return;
    m_cellHeight = height;
    emit layoutChanged();
}

QQuickItem *ReorderDrag::contentItem() const {
    return m_view ? m_view->property("contentItem").value<QQuickItem *>() : nullptr;
}

int ReorderDrag::roleId(const QString &name) const {
    if (!m_model) return -1;
    const QByteArray wanted = name.toUtf8();
    const QHash<int, QByteArray> names = m_model->roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (it.value() == wanted) return it.key();
    return -1;
}

// The first row whose key role holds `key`, or -1. An empty key matches no row, as it stands for
// no drag. A missing model also ends at the role check, because roleId() gives -1 for it.
int ReorderDrag::rowOfKey(const QString &key) const {
    const int role = roleId(m_keyRole);
    if (role < 0 || key.isEmpty()) return -1;
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row)
        if (m_model->data(m_model->index(row, 0), role).toString() == key) return row;
    return -1;
}

QList<double> ReorderDrag::heights() const {
    QList<double> out;
    const int role = roleId(m_heightRole);
    if (role < 0) return out;
    // The count and the model's rows can differ for a moment during a change, so only rows that
    // both cover are read.
    const int rows = std::min(m_count, m_model->rowCount());
    out.reserve(rows);
    for (int row = 0; row < rows; ++row) out.append(m_model->data(m_model->index(row, 0), role).toDouble());
    return out;
}

// The distance from the first row's top to the top of `place`; a negative place counts as 0. In a
// grid of 3 columns with cells 100 high and a spacing of 10, place 7 lies in row 7 / 3 = 2 and
// gives 220. With measured heights 40, 60 and 50, place 2 gives 40 + 60 = 100.
double ReorderDrag::offsetOf(int place) const {
    place = std::max(0, place);
    switch (m_layout) {
    case UniformRows: return place * m_extent;
    case GridCells: return (place / m_columns) * (m_cellHeight + m_spacing);
    case MeasuredRows: {
        double y = 0;
        const QList<double> all = heights();
        for (qsizetype i = 0; i < std::min<qsizetype>(place, all.size()); ++i) y += all.at(i);
        return y;
    }
    }
    return 0;
}

// Refuses when a drag is already running, so a second press can't replace it. Nothing is changed
// until all checks have passed. The first row's top is worked out backwards: uniform row 3 at 170
// in the content with an extent of 50 gives 170 - 150 = 20.
bool ReorderDrag::lift(QQuickItem *item, const QString &key, double x, double y) {
    QQuickItem *content = contentItem();
    if (active() || !item || !content || !m_viewport || !m_model) return false;
    const int row = rowOfKey(key);
    if (row < 0 || row >= m_count) return false;
    m_item = item;
    m_itemConnections = {
        connect(item, &QObject::destroyed, this, &ReorderDrag::letGoOfItem),
        connect(item, &QQuickItem::visibleChanged, this, [this] {
            if (m_item && !m_item->isVisible()) letGoOfItem();
        }),
    };
    m_window = m_viewport->window();
    if (m_window) m_window->installEventFilter(this);
    // Until the first move() measures the difference, the item and the window are taken to agree.
    m_sceneOffset = QPointF();
    m_key = key;
    m_from = row;
    m_grab = QPointF(x, y);
    m_pointer = item->mapToItem(m_viewport, m_grab);
    m_extent = std::max(1.0, item->height() + m_spacing);
    // Rows of one kind sit alike: the lifted one tells where the first starts.
    m_top = item->mapToItem(content, QPointF()).y() - offsetOf(row);
    // The box's corner is the pointer less the grab point: a pointer at (120, 300) holding the
    // item at (20, 10) puts it at (100, 290). This keeps the copy under the finger where it was
    // taken.
    m_proxy = QRectF(m_pointer - m_grab, item->size());
    m_place = row;
    m_scroll.start();
    emit activeChanged();
    emit fromChanged();
    emit placeChanged();
    emit proxyChanged();
    sample();
    return true;
}

void ReorderDrag::move(QQuickItem *item, double x, double y) {
    // Only the lifted item may steer. Once it is gone m_item is null, so late reports from it or
    // from other rows are ignored and the window's events take over.
    if (!active() || !item || item != m_item || !m_viewport) return;
    m_pointer = item->mapToItem(m_viewport, QPointF(x, y));
    // The window saw this move first: what the item reports may differ from the window's pointer
    // (a row page holds its cards at their left edge), and goes on doing so once the item is gone.
    if (m_window) m_sceneOffset = m_pointer - m_viewport->mapFromScene(m_scenePointer);
    sample();
}

void ReorderDrag::letGoOfItem() {
    // Disconnected first, so that an item hidden now and destroyed later doesn't come here a
    // second time.
    for (const QMetaObject::Connection &c : std::as_const(m_itemConnections)) disconnect(c);
    m_itemConnections.clear();
    m_item = nullptr;
    // Nothing to follow the pointer with: the drag cannot go on.
    if (!m_window) cancel();
}

// Watches without consuming: it returns false on each path, so the window and its items still get
// the event. A filter runs before the window handles the event, which is why m_scenePointer is
// already current when move() compares against it.
bool ReorderDrag::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window || !active()) return false;
    const auto type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    m_scenePointer = static_cast<QMouseEvent *>(event)->scenePosition();
    // While the lifted item is there, it reports the pointer itself.
    if (m_item || !m_viewport) return false;
    if (type == QEvent::MouseButtonRelease) {
        drop();
        return false;
    }
    m_pointer = m_viewport->mapFromScene(m_scenePointer) + m_sceneOffset;
    sample();
    return false;
}

// Safe to call at any time during a drag, as it emits only what changed. The place follows the
// centre of the lifted box, not the pointer, so where the row was grabbed makes no difference.
void ReorderDrag::sample() {
    QQuickItem *content = contentItem();
    if (!active() || !content || !m_viewport) return;
    const QRectF box(m_pointer - m_grab, m_proxy.size());
    if (box != m_proxy) {
        m_proxy = box;
        emit proxyChanged();
    }
    // Mapped anew on each call, because scrolling shifts the content against the viewport while
    // the box stays where it is.
    const QPointF centre = m_viewport->mapToItem(content, box.center());
    const double y = centre.y() - m_top;
    int place = m_from;
    switch (m_layout) {
    case UniformRows: place = HomeListDrag::listPlace(y, m_extent, m_count); break;
    case GridCells:
        place = HomeListDrag::gridPlace(centre.x(), y, m_cellWidth, m_cellHeight, m_spacing, m_columns, m_count);
        break;
    case MeasuredRows: place = TodoDragMath::groupedSlot(heights(), y); break;
    }
    if (place == m_place) return;
    m_place = place;
    emit placeChanged();
}

void ReorderDrag::follow() {
    m_followQueued = false;
    if (!active()) return;
    const int row = rowOfKey(m_key);
    if (row < 0 || row >= m_count) {
        cancel();
        return;
    }
    // The row's new place goes first, so that whoever asks dropTarget() on placeChanged() gets an
    // answer counted from where the row is now.
    setFrom(row);
    sample();
}

void ReorderDrag::setFrom(int from) {
    if (m_from == from) return;
    m_from = from;
    emit fromChanged();
}

void ReorderDrag::scrollTick() {
    QQuickItem *content = contentItem();
    if (!active() || !m_view || !content || !m_viewport) return;
    // The box is in viewport coordinates, but the edges that matter are the view's, and the two
    // may be different items.
    const QRectF box = m_viewport->mapRectToItem(m_view, m_proxy);
    const double step = HomeListDrag::autoScrollStep(box.top(), box.bottom(), m_view->height(), kMaxScrollStep);
    if (step == 0) return;
    // To the ends the user can flick to, margins included (a page keeps its last row clear of
    // its floating button with one).
    const double top = m_view->property("originY").toDouble() - m_view->property("topMargin").toDouble();
    const double contentHeight = m_view->property("contentHeight").toDouble();
    const double bottom = m_view->property("originY").toDouble() + contentHeight +
                          m_view->property("bottomMargin").toDouble() - m_view->height();
    // Content shorter than the view puts the bottom above the top: without margins, 300 in a view
    // of 500 gives -200 against 0. std::clamp needs its bounds in order, so both then become the
    // top and nothing scrolls.
    const double limit = std::max(top, bottom);
    const double now = m_view->property("contentY").toDouble();
    const double next = std::clamp(now + step, top, limit);
    if (next == now) return;
    m_view->setProperty("contentY", next);
    // The pointer may be at rest, so no move would come to update the place over the rows that
    // scrolled in.
    sample();
}

void ReorderDrag::drop() {
    if (!active()) return;
    // Looked up again, since the rows may have changed with the queued follow() still to run.
    const int row = rowOfKey(m_key);
    if (row < 0 || row >= m_count) {
        cancel();
        return;
    }
    setFrom(row);
    sample();
    // Copied out because end() clears them. The signal comes after end(), so a handler that
    // reorders the model no longer acts on a running drag.
    const QString key = m_key;
    const int from = m_from;
    const int place = m_place;
    end();
    emit dropped(key, from, place);
}

void ReorderDrag::cancel() {
    if (active()) end();
}

// Clears the whole state before the first signal, so each listener already sees the drag as
// inactive. m_proxy keeps its last box.
void ReorderDrag::end() {
    m_scroll.stop();
    for (const QMetaObject::Connection &c : std::as_const(m_itemConnections)) disconnect(c);
    m_itemConnections.clear();
    if (m_window) m_window->removeEventFilter(this);
    m_window = nullptr;
    m_item = nullptr;
    m_key.clear();
    m_from = -1;
    m_place = -1;
    emit activeChanged();
    emit fromChanged();
    emit placeChanged();
}

double ReorderDrag::placeTop(int place) const { return m_top + offsetOf(place); }

// An empty rectangle for a negative place, as when no drag runs. With 3 columns and cells 100 by
// 80 spaced by 10, place 4 is column 1 of row 1: x is 110 and y is m_top + 90.
QRectF ReorderDrag::cell(int place) const {
    if (place < 0) return {};
    const int column = place % m_columns;
    return QRectF(column * (m_cellWidth + m_spacing), m_top + offsetOf(place), m_cellWidth, m_cellHeight);
}

// Counts from m_from, so it is meant for use during a drag. By the time `dropped` is emitted
// m_from is -1, and the handler has the row's place in the signal's `from`.
int ReorderDrag::dropTarget(int place) const { return HomeListDrag::reorderTarget(m_from, place); }
