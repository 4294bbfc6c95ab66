#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

// Moving one row of a view to a new place after a press and hold: the home page's expanded lists
// (as tiles or grid cards) and a list page's todos. The lifted row is held by its key, not by its
// row number, so rows that come, go or move under the drag (a sync, a worker's result) leave the
// drop with the row that was lifted; a drag whose row went away or may no longer move ends
// without a drop. Places count among the model's first `count` rows.
//
// The page builds the lifted copy at `proxy` (in the viewport), scrolls nothing itself (near an
// edge of the view the drag scrolls it), and carries out `dropped`. A view that reuses or drops
// rows may take the lifted item away mid-drag (scrolled out of view and its cache): the drag then
// follows the pointer through the window until the button comes up, at any distance.
class ReorderDrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Layout layout READ layout WRITE setLayout NOTIFY layoutChanged)
    // The Flickable whose content holds the rows, and the item the lifted copy moves in.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QQuickItem *viewport READ viewport WRITE setViewport NOTIFY viewChanged)
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    // The role that holds a row's key, and (MeasuredRows) the one that holds its height.
    Q_PROPERTY(QString keyRole READ keyRole WRITE setKeyRole NOTIFY modelChanged)
    Q_PROPERTY(QString heightRole READ heightRole WRITE setHeightRole NOTIFY modelChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    // UniformRows: the gap under a row. GridCells: the gap between cells, a cell `cellWidth` by `cellHeight`.
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY layoutChanged)
    Q_PROPERTY(double cellWidth READ cellWidth WRITE setCellWidth NOTIFY layoutChanged)
    Q_PROPERTY(double cellHeight READ cellHeight WRITE setCellHeight NOTIFY layoutChanged)

    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString key READ key NOTIFY activeChanged)
    // The lifted row's place now, and the place it would drop at.
    Q_PROPERTY(int from READ from NOTIFY fromChanged)
    Q_PROPERTY(int place READ place NOTIFY placeChanged)
    // The lifted copy's box in the viewport.
    Q_PROPERTY(QRectF proxy READ proxy NOTIFY proxyChanged)

public:
    enum Layout {
        UniformRows,   // rows alike, the lifted one's height and `spacing` apart
        GridCells,     // `columns` cells a row
        MeasuredRows,  // rows of the heights the model gives, a place by the half-height rule
    };
    Q_ENUM(Layout)

    explicit ReorderDrag(QObject *parent = nullptr);

    Layout layout() const { return m_layout; }
    void setLayout(Layout layout);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    QQuickItem *viewport() const { return m_viewport; }
    void setViewport(QQuickItem *viewport);
    QAbstractItemModel *model() const { return m_model; }
    void setModel(QAbstractItemModel *model);
    const QString &keyRole() const { return m_keyRole; }
    void setKeyRole(const QString &role);
    const QString &heightRole() const { return m_heightRole; }
    void setHeightRole(const QString &role);
    int count() const { return m_count; }
    void setCount(int count);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    double cellWidth() const { return m_cellWidth; }
    void setCellWidth(double width);
    double cellHeight() const { return m_cellHeight; }
    void setCellHeight(double height);

    bool active() const { return !m_key.isEmpty(); }
    const QString &key() const { return m_key; }
    int from() const { return m_from; }
    int place() const { return m_place; }
    QRectF proxy() const { return m_proxy; }

    // Lifts the row with `key`, held by `item` at (x, y) of the item; false when that row may not move.
    Q_INVOKABLE bool lift(QQuickItem *item, const QString &key, double x, double y);
    // The pointer moved to (x, y) of the lifted item.
    Q_INVOKABLE void move(QQuickItem *item, double x, double y);
    // Ends the drag with a drop (`dropped`, when the lifted row is still there) or without one.
    Q_INVOKABLE void drop();
    Q_INVOKABLE void cancel();

    // Where the row at `place` starts, in the view's content (UniformRows, MeasuredRows).
    Q_INVOKABLE double placeTop(int place) const;
    // The cell of `place` in the view's content (GridCells).
    Q_INVOKABLE QRectF cell(int place) const;
    // A drop at `place` counted with the lifted row still in its old place: one more below it.
    Q_INVOKABLE int dropTarget(int place) const;

    // One tick of the edge scroll, as its timer runs it.
    void scrollTick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void layoutChanged();
    void viewChanged();
    void modelChanged();
    void countChanged();
    void activeChanged();
    void fromChanged();
    void placeChanged();
    void proxyChanged();
    // A drop of the row with `key`, now at `from`, at `place`.
    void dropped(const QString &key, int from, int place);

private:
    QQuickItem *contentItem() const;
    int roleId(const QString &name) const;
    int rowOfKey(const QString &key) const;
    QList<double> heights() const;
    double offsetOf(int place) const;
    void setFrom(int from);
    void sample();
    // The rows changed under the drag: find the lifted row again.
    void follow();
    // The lifted item was hidden or destroyed: the window's pointer events carry the drag on.
    void letGoOfItem();
    void end();

    Layout m_layout = UniformRows;
    QPointer<QQuickItem> m_view;
    QPointer<QQuickItem> m_viewport;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    QString m_keyRole = QStringLiteral("id");
    QString m_heightRole = QStringLiteral("rowHeight");
    int m_count = 0;
    double m_spacing = 0;
    int m_columns = 1;
    double m_cellWidth = 0;
    double m_cellHeight = 0;

    QString m_key;
    QPointer<QQuickItem> m_item;
    QList<QMetaObject::Connection> m_itemConnections;
    // The window whose pointer events the drag follows once the item is gone, the last pointer
    // position there, and what to add to it to reach the pointer as the item reports it.
    QPointer<QQuickWindow> m_window;
    QPointF m_scenePointer;
    QPointF m_sceneOffset;
    int m_from = -1;
    int m_place = -1;
    QPointF m_grab;
    QPointF m_pointer;  // in the viewport
    double m_top = 0;     // the first row's top in the content
    double m_extent = 1;  // UniformRows: from one row's top to the next
    QRectF m_proxy;
    QTimer m_scroll;
    bool m_followQueued = false;
};
