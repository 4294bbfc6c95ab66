#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

// The window's keyboard focus, made once in the window (FocusRing.qml draws it):
// - where the focus ring goes: around the control that has the keyboard focus while the user moves
//   it with Tab (a press of the pointer hides it until the next Tab), above every page and popup,
//   cut where the views holding the control cut it, and following the control as it moves;
// - a control that Tab reaches in a view is scrolled into sight, the next one's edge with it;
// - Enter presses the focused button as Space does (Qt's buttons take Space alone). A dialog's
//   own Enter comes first: it presses its focused answer button or accepts.
//
// It places itself over the window's whole scene (its parent is the window's root item): its
// geometry is the part of the window where the ring may show, and `ringRect` the control's
// surface in its own coordinates.
class KeyboardFocusFrame : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Whether a ring shows now.
    Q_PROPERTY(bool shown READ shown NOTIFY placed FINAL)
    // The control the ring is around (null while none shows).
    Q_PROPERTY(QQuickItem *target READ target NOTIFY placed FINAL)
    // The control's surface (its background where that is the control's face), in this item's
    // coordinates.
    Q_PROPERTY(QRectF ringRect READ ringRect NOTIFY placed FINAL)
    // The surface's corner radius where it has one, else -1.
    Q_PROPERTY(qreal surfaceRadius READ surfaceRadius NOTIFY placed FINAL)
    // How far the ring reaches outside the surface: the views' cuts are widened by as much, so that
    // a control flush with a view's edge keeps its whole ring.
    Q_PROPERTY(qreal outset READ outset WRITE setOutset NOTIFY outsetChanged FINAL)

public:
    explicit KeyboardFocusFrame(QQuickItem *parent = nullptr);
    ~KeyboardFocusFrame() override;

    bool shown() const { return m_shown; }
    QQuickItem *target() const { return m_shown ? m_target.data() : nullptr; }
    QRectF ringRect() const { return m_ringRect; }
    qreal surfaceRadius() const { return m_surfaceRadius; }
    qreal outset() const { return m_outset; }
    void setOutset(qreal outset);

    // Whether the ring goes around `item` when it has the keyboard focus: a control on the Tab
    // path, not a popup's own frame.
    static bool takesRing(const QQuickItem *item);

signals:
    void placed();
    void outsetChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach(QQuickWindow *window);
    void onFocusChanged();
    void place();
    bool pressFocusedButton(QKeyEvent *event);

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_target;
    // Set by Tab, cleared by a press of the pointer or a touch.
    bool m_keyboardMode = false;
    // The focused control waits for its view to place its row before it is scrolled into sight
    // and ringed.
    bool m_sightPending = false;
    bool m_shown = false;
    QRectF m_ringRect;
    qreal m_surfaceRadius = -1;
    qreal m_outset = 4;
    QList<QMetaObject::Connection> m_connections;
};
