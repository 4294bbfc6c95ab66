#include "core/modal_wheel_route.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWheelEvent>
#include <QtQuick/QQuickWindow>
#include <algorithm>

namespace {

// The overlay's children in the order they are painted (by z, then as added).
QList<QQuickItem *> paintOrder(QQuickItem *item) {
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    return children;
}

// The topmost item at `scenePos` under `item`, as the window's delivery finds it: the last painted
// first, leaving out what is hidden, disabled or cut away by a clipping parent.
QQuickItem *topItemAt(QQuickItem *item, const QPointF &scenePos) {
    if (!item->isVisible() || !item->isEnabled()) return nullptr;
    const bool inside = item->contains(item->mapFromScene(scenePos));
    if (item->clip() && !inside) return nullptr;
    const QList<QQuickItem *> children = paintOrder(item);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem *found = topItemAt(*it, scenePos)) return found;
    return inside ? item : nullptr;
}

bool isOpenModal(const QQuickItem *popupItem) {
    return popupItem->isVisible() && popupItem->parent()->property("modal").toBool();
}

}  // namespace

ModalWheelRoute::ModalWheelRoute(QQuickItem *parent) : QQuickItem(parent) {
    // Ahead of every window's own filters, the overlay's among them.
    QCoreApplication::instance()->installEventFilter(this);
}

ModalWheelRoute::~ModalWheelRoute() {
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void ModalWheelRoute::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) m_window = data.window;
}

bool ModalWheelRoute::overStackedTopPopup(const QPointF &scenePos) const {
    QQuickItem *overlay = nullptr;
    for (QQuickItem *child : m_window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay")) overlay = child;
    if (!overlay || !overlay->isVisible()) return false;
    QList<QQuickItem *> popups = paintOrder(overlay);
    popups.removeIf([](const QQuickItem *item) {
        return !item->inherits("QQuickPopupItem") || !item->parent() || !item->parent()->inherits("QQuickPopup");
    });
    if (std::count_if(popups.cbegin(), popups.cend(), isOpenModal) < 2) return false;

    QQuickItem *target = topItemAt(m_window->contentItem(), scenePos);
    while (target && !target->inherits("QQuickPopupItem")) target = target->parentItem();
    const qsizetype at = target ? popups.indexOf(target) : -1;
    if (at < 0) return false;
    return std::none_of(popups.cbegin() + at + 1, popups.cend(), isOpenModal);
}

bool ModalWheelRoute::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Wheel && m_window && watched == m_window.data()) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (overStackedTopPopup(wheel->position())) {
            // The window's delivery, past the object filters: the overlay's would swallow it.
            static_cast<QObject *>(m_window.data())->event(event);
            return true;
        }
    }
    return QQuickItem::eventFilter(watched, event);
}
