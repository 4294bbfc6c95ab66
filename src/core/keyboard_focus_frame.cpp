#include "core/keyboard_focus_frame.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickWindow>
#include <algorithm>

namespace {

// Above the popups' layer (Qt puts it at 1000001) and everything in it.
constexpr qreal aboveEverything = 2000000;

// The part of `item` a user sees as the control: its background, unless that is only a strip of
// it (a field's underline), or the item itself.
QQuickItem *surfaceOf(QQuickItem *item) {
    auto *background = item->property("background").value<QQuickItem *>();
    if (background && background->isVisible() && background->height() >= item->height() / 2 &&
        background->width() >= item->width() / 2)
        return background;
    return item;
}

bool seen(const QQuickItem *item) {
    if (!item->isVisible()) return false;
    qreal opacity = 1;
    for (const QQuickItem *at = item; at; at = at->parentItem()) opacity *= at->opacity();
    return opacity > 0.01;
}

bool isReturn(const QKeyEvent *event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Whether every view holding `item` has placed the row it lies in. A view builds the rows of its
// cache band asynchronously: such a row is already in the view's content, culled at a position the
// view has not given it yet, and Tab may reach a control in it. Scrolling to that position would
// move the view away from the row, and the view would drop the row as soon as it is built.
bool placedInItsViews(QQuickItem *item) {
    QQuickItem *row = item;
    for (QQuickItem *at = item->parentItem(); at; row = at, at = at->parentItem()) {
        QQuickItem *view = at->parentItem();
        if (!view || !view->inherits("QQuickItemView") || at != view->property("contentItem").value<QQuickItem *>())
            continue;
        // The row's index: a delegate with required properties holds it (or its model object
        // does); another has it on its context's object.
        QVariant index = row->property("index");
        if (!index.isValid())
            if (auto *model = row->property("model").value<QObject *>()) index = model->property("index");
        if (!index.isValid())
            if (QQmlContext *context = qmlContext(row); context && context->contextObject())
                index = context->contextObject()->property("index");
        // Headers, footers and section delegates have no index: the view places them itself.
        if (!index.isValid()) continue;
        QQuickItem *placed = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, placed), Q_ARG(int, index.toInt()));
        if (placed != row) return false;
    }
    return true;
}

// Scrolls the views holding `item` until it shows with `margin` around it where the view has room:
// the next control's edge comes into sight with it, so a view that builds only the rows in sight
// has built the next one before the next Tab. Scrolls nothing, and says so, while a view has not
// placed the row the item lies in.
bool scrollIntoSight(QQuickItem *item) {
    if (!placedInItsViews(item)) return false;
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable")) continue;
        const qreal height = view->height();
        const qreal contentHeight = view->property("contentHeight").toReal();
        if (height <= 0 || contentHeight <= height) continue;
        const QRectF box = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
        const qreal margin = std::min<qreal>(48, std::max<qreal>(0, (height - box.height()) / 2));
        qreal shift = 0;
        if (box.top() < margin)
            shift = box.top() - margin;
        else if (box.bottom() > height - margin)
            shift = std::min(box.bottom() - (height - margin), box.top() - margin);
        if (shift == 0) continue;
        const qreal originY = view->property("originY").toReal();
        const qreal top = originY - view->property("topMargin").toReal();
        const qreal bottom = originY + contentHeight + view->property("bottomMargin").toReal() - height;
        const qreal contentY = view->property("contentY").toReal();
        view->setProperty("contentY", std::clamp(contentY + shift, top, std::max(top, bottom)));
    }
    return true;
}

}  // namespace

KeyboardFocusFrame::KeyboardFocusFrame(QQuickItem *parent) : QQuickItem(parent) {
    setClip(true);
    setVisible(false);
}

KeyboardFocusFrame::~KeyboardFocusFrame() {
    if (m_window) m_window->removeEventFilter(this);
}

void KeyboardFocusFrame::setOutset(qreal outset) {
    if (qFuzzyCompare(m_outset, outset)) return;
    m_outset = outset;
    emit outsetChanged();
    place();
}

bool KeyboardFocusFrame::takesRing(const QQuickItem *item) {
    return item && item->activeFocusOnTab() && !item->inherits("QQuickPopupItem") &&
           !item->inherits("QQuickRootItem");
}

void KeyboardFocusFrame::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange && data.window != m_window) attach(data.window);
}

void KeyboardFocusFrame::attach(QQuickWindow *window) {
    for (const QMetaObject::Connection &c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (!window) return;
    window->installEventFilter(this);
    m_connections = {
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardFocusFrame::onFocusChanged),
        // Each frame, after the layouts: the control may have moved (a view scrolled, a page slid).
        connect(window, &QQuickWindow::afterAnimating, this, &KeyboardFocusFrame::place),
    };
    // Over the whole scene rather than inside the window's content: popups lie above that.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_window || parentItem() == m_window->contentItem()) return;
            setParentItem(m_window->contentItem());
            setZ(aboveEverything);
            place();
        },
        Qt::QueuedConnection);
}

void KeyboardFocusFrame::onFocusChanged() {
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    m_sightPending = m_keyboardMode && takesRing(focused) && !scrollIntoSight(focused);
    place();
}

void KeyboardFocusFrame::place() {
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    // The row Tab reached was still being built: scroll once its view has placed it.
    if (m_sightPending)
        m_sightPending = m_keyboardMode && takesRing(focused) && !scrollIntoSight(focused);
    bool show = m_keyboardMode && !m_sightPending && takesRing(focused) && seen(focused) &&
                parentItem() == m_window->contentItem();
    QRectF area;
    QRectF surfaceRect;
    qreal radius = -1;
    if (show) {
        QQuickItem *surface = surfaceOf(focused);
        surfaceRect = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        const QVariant surfaceRadius = surface->property("radius");
        if (surfaceRadius.isValid()) radius = surfaceRadius.toReal();
        area = QRectF(QPointF(0, 0), m_window->size());
        for (QQuickItem *at = focused->parentItem(); at; at = at->parentItem()) {
            if (!at->clip()) continue;
            area &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()))
                        .adjusted(-m_outset, -m_outset, m_outset, m_outset);
        }
        show = area.intersects(surfaceRect);
    }
    const QRectF ring = show ? surfaceRect.translated(-area.topLeft()) : QRectF();
    const bool changed =
        show != m_shown || m_target != focused || ring != m_ringRect || !qFuzzyCompare(radius + 2, m_surfaceRadius + 2);
    if (show) {
        setPosition(area.topLeft());
        setSize(area.size());
    }
    setVisible(show);
    if (!changed) return;
    m_shown = show;
    m_target = focused;
    m_ringRect = ring;
    m_surfaceRadius = radius;
    emit placed();
}

bool KeyboardFocusFrame::pressFocusedButton(QKeyEvent *event) {
    if (!isReturn(event)) return false;
    QQuickItem *focused = m_window->activeFocusItem();
    if (!focused || !focused->inherits("QQuickAbstractButton") || !focused->isEnabled()) return false;
    QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), event->isAutoRepeat(),
                    event->count());
    QCoreApplication::sendEvent(focused, &space);
    return true;
}

bool KeyboardFocusFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window) return QQuickItem::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // The ring shows again even when Tab keeps the focus where it was (a page of one control).
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !m_keyboardMode) {
            m_keyboardMode = true;
            place();
        }
        return pressFocusedButton(key);
    }
    case QEvent::KeyRelease:
        return pressFocusedButton(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        if (m_keyboardMode) {
            m_keyboardMode = false;
            place();
        }
        break;
    default:
        break;
    }
    return QQuickItem::eventFilter(watched, event);
}
