#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Whether the pointer itself is moving now: true while the desktop's pointer move is delivered,
// until the event loop comes back. Qt Quick also tells an item that it is under the pointer when
// the item moved under a still one (a list whose rows shift); that news comes while this is false.
// A tooltip uses it to show only for an item the pointer came onto.
class PointerMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged FINAL)

public:
    static PointerMotion *instance();
    static PointerMotion *create(QQmlEngine *, QJSEngine *);
    bool moving() const { return m_moving; }

signals:
    void movingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PointerMotion();
    void setMoving(bool moving);

    bool m_moving = false;
};
