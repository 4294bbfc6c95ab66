#pragma once

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

// The mouse wheel for a popup opened over another modal popup (the share preview from the daily
// report, itself over the calendar). Qt 6.4's popup overlay lets a wheel through to the topmost
// modal popup only while no other modal popup is open: one below it swallows the wheel, and the
// popup on top does not scroll. Made once in the window, this hands a wheel over the topmost modal
// popup (or a popup above it) to the window's own delivery first; a wheel over what a modal popup
// covers is left to the overlay, which swallows it.
class ModalWheelRoute : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ModalWheelRoute(QQuickItem *parent = nullptr);
    ~ModalWheelRoute() override;

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a wheel at `scenePos` lands in a popup that no open modal popup lies above, while
    // another modal popup is open below it: the case the overlay gets wrong.
    bool overStackedTopPopup(const QPointF &scenePos) const;

    QPointer<QQuickWindow> m_window;
};
