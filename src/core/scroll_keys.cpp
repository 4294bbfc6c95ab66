/*
 * Turns Home, End, Page Up and Page Down presses that reach a page into new contentY values on a
 * view. An event filter on the page hands the key to scroll(), which reads and writes the view by
 * property name, so plain Flickables and item views share one path. After Home or End the filter
 * keeps the key and the position reached; the view's origin and height signals then run
 * holdEdge(), which repeats the scroll while that position still stands.
 */
#include "core/scroll_keys.h"

#include <QtGui/QKeyEvent>
#include <algorithm>

ScrollKeys::ScrollKeys(QObject *parent) : QObject(parent) {}

ScrollKeys::~ScrollKeys() {
    if (m_page) m_page->removeEventFilter(this);
}

// The old view is disconnected first so its signals can't drive the new one, and a held key is
// dropped because its position belonged to the old view. The signals are connected by name since
// the type is only QQuickItem; an item without originYChanged gets no hold.
void ScrollKeys::setView(QQuickItem *view) {
    if (m_view == view) return;
    if (m_view) disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    m_heldKey = 0;
    if (m_view && m_view->metaObject()->indexOfSignal("originYChanged()") >= 0) {
        connect(m_view, SIGNAL(originYChanged()), this, SLOT(holdEdge()));
        connect(m_view, SIGNAL(contentHeightChanged()), this, SLOT(holdEdge()));
    }
    emit viewChanged();
}

void ScrollKeys::holdEdge() {
    if (!m_view || m_heldKey == 0 || m_holding) return;
    // A contentY other than the recorded one means something else moved the view. Held at 1200 and
    // wheeled to 1100, the next signal ends the hold instead of pulling the view back.
    if (m_view->property("contentY").toReal() != m_heldAt) {
        m_heldKey = 0;
        return;
    }
    m_holding = true;  // the positioning moves the origin again
    scroll(m_view, m_heldKey);
    m_holding = false;
    m_heldAt = m_view->property("contentY").toReal();
}

void ScrollKeys::setPage(QQuickItem *page) {
    if (m_page == page) return;
    if (m_page) m_page->removeEventFilter(this);
    m_page = page;
    if (m_page) m_page->installEventFilter(this);
    emit pageChanged();
}

bool ScrollKeys::scroll(QQuickItem *view, int key) {
    if (!view || !view->isVisible()) return false;
    const qreal height = view->height();
    const qreal originY = view->property("originY").toReal();
    const qreal top = originY - view->property("topMargin").toReal();
    // Content shorter than the view would put the bottom above the top: 300 high in a view of 500
    // gives -200, raised to 0 here. std::clamp below needs this order.
    const qreal bottom = std::max(
        top, originY + view->property("contentHeight").toReal() + view->property("bottomMargin").toReal() - height);
    const qreal contentY = view->property("contentY").toReal();
    // A page less a line, so that the line at the edge stays in sight.
    const qreal page = std::max<qreal>(height - 40, height / 2);
    // A list builds its rows as it goes: its own positioning reaches the true ends, which its
    // estimated height may not.
    const bool isList = view->metaObject()->indexOfMethod("positionViewAtEnd()") >= 0;
    // ...and then its margins, which that positioning leaves out.
    switch (key) {
    case Qt::Key_Home:
        if (isList) QMetaObject::invokeMethod(view, "positionViewAtBeginning");
        view->setProperty("contentY", view->property("originY").toReal() - view->property("topMargin").toReal());
        return true;
    case Qt::Key_End:
        if (isList) QMetaObject::invokeMethod(view, "positionViewAtEnd");
        view->setProperty("contentY", std::max(top, view->property("originY").toReal() +
                                                        view->property("contentHeight").toReal() +
                                                        view->property("bottomMargin").toReal() - height));
        return true;
    case Qt::Key_PageUp:
        view->setProperty("contentY", std::clamp(contentY - page, top, bottom));
        return true;
    case Qt::Key_PageDown:
        view->setProperty("contentY", std::clamp(contentY + page, top, bottom));
        return true;
    default:
        return false;
    }
}

bool ScrollKeys::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_page && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keypad keys carry their own modifier, which must not make them count as modified.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool ctrlEnd = mods == Qt::ControlModifier && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End);
        if ((mods == Qt::NoModifier || ctrlEnd) && scroll(m_view, key->key())) {
            const bool edge = key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
            m_heldKey = edge ? key->key() : 0;
            m_heldAt = m_view->property("contentY").toReal();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
