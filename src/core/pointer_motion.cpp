#include "core/pointer_motion.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtQml/QJSEngine>

PointerMotion::PointerMotion() {
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

PointerMotion *PointerMotion::instance() {
    static PointerMotion *motion = new PointerMotion();
    return motion;
}

// Watching from the application's start: made at the first tip, it would miss the move that
// brought the pointer onto that tip's owner.
static void watchPointerMotion() { PointerMotion::instance(); }
Q_COREAPP_STARTUP_FUNCTION(watchPointerMotion)

PointerMotion *PointerMotion::create(QQmlEngine *, QJSEngine *) {
    PointerMotion *motion = instance();
    QJSEngine::setObjectOwnership(motion, QJSEngine::CppOwnership);
    return motion;
}

bool PointerMotion::eventFilter(QObject *watched, QEvent *event) {
    // The desktop's moves (and the pointer coming into a window) reach a window; Qt Quick's own
    // hover news goes to items.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseMove || type == QEvent::Enter) && watched->isWindowType()) {
        setMoving(true);
        // Back to still once the move and what it set off have been delivered.
        QMetaObject::invokeMethod(this, [this] { setMoving(false); }, Qt::QueuedConnection);
    }
    return false;
}

void PointerMotion::setMoving(bool moving) {
    if (moving == m_moving) return;
    m_moving = moving;
    emit movingChanged();
}
