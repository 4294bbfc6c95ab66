#pragma once

// Frame timing for the benchmarks run under Xvfb: a window built from QML text, a list scrolled by a
// fixed step each frame, the frame times summarised, and the UI thread's work for a frame.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace frame_timing {

struct Frames {
    double median = 0, p95 = 0, worst = 0;
};

inline Frames summarise(QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.isEmpty()) return {};
    return {ms.at(ms.size() / 2), ms.at(qsizetype(ms.size() * 0.95)), ms.last()};
}

// The median of each field over several runs.
inline Frames medianOf(const QList<Frames> &runs) {
    const auto median = [&](double Frames::*field) {
        QList<double> values;
        for (const Frames &f : runs) values.append(f.*field);
        std::sort(values.begin(), values.end());
        return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
    };
    return {median(&Frames::median), median(&Frames::p95), median(&Frames::worst)};
}

inline QQuickItem *findItem(QQuickItem *from, const QString &name) {
    if (from->objectName() == name) return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

inline void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Scrolls `list` down by `step` each frame for `count` frames; answers the time between frames.
inline QList<double> scroll(QQuickWindow *window, QQuickItem *list, int count, double step) {
    QList<double> out;
    QElapsedTimer clock;
    QEventLoop loop;
    int frames = 0;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (frames > 0) out.append(clock.nsecsElapsed() / 1e6);
        clock.restart();
        if (++frames > count) {
            loop.quit();
            return;
        }
        list->setProperty("contentY", list->property("contentY").toDouble() + step);
        window->update();
    });
    clock.start();
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return out;
}

inline std::unique_ptr<QQuickWindow> makeWindow(QQmlEngine &engine, const QByteArray &qml,
                                                const QVariantMap &properties) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/FrameBench.qml")));
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
    if (!window) std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return window;
}

inline void print(const char *name, const Frames &f) {
    std::printf("%-14s median %.2f ms  p95 %.2f ms  worst %.2f ms\n", name, f.median, f.p95, f.worst);
}

inline double elapsedMs(const QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e6; }

inline double median(QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms.isEmpty() ? 0 : ms.at(ms.size() / 2);
}

// What the render loop's polish pass does before a frame, item by item (popups included: the
// window's overlay is a child of its content item).
inline void polishAll(QQuickItem *item) {
    item->ensurePolished();
    for (QQuickItem *child : item->childItems()) polishAll(child);
}

// The longest of the next frames' UI work: pending events, then the polish pass.
inline double longestLaterFrame(QQuickWindow *window, int frames = 12) {
    double worst = 0;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents();
        polishAll(window->contentItem());
        worst = std::max(worst, elapsedMs(timer));
    }
    return worst;
}

}  // namespace frame_timing
