#pragma once

#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QString>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// Helpers of the tests that load a screen in a window: find items by key, click them, and write
// the screenshot tour.
namespace qml_screen {

// The first item below `from` with the object name. List delegates, StackView pages and sheet
// contents are not QObject children of the window, so this walks the item tree.
inline QQuickItem *findItem(QQuickItem *from, const QString &name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, name)) return found;
    }
    return nullptr;
}

inline void clickCentre(QQuickWindow *window, QQuickItem *target) {
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Lets transitions and layouts finish before a picture is taken.
inline void settle(int ms = 400) {
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() > ms; });
}

// The folder of the screenshot tour (QUILLMERE_SCREENSHOT_DIR), made when needed; empty when the
// tour is off.
inline QString screenshotDir() {
    const QString dir = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// Settles, then writes the window as `<dir>/<name>.png`.
inline bool shoot(QQuickWindow *window, const QString &dir, const QString &name) {
    settle();
    return window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace qml_screen
