#pragma once

// Frame timing for the benchmarks run under Xvfb: a window built from QML text, a list scrolled by a
// fixed step each frame, the frame times summarised, the UI thread's work for a frame, and the time
// from an input event to the frame that shows what it asked for.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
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

inline double threadCpuMs();

// Scrolls `list` down by `step` each frame for `count` frames; answers the time between frames,
// and with `renderCpuMs` the render thread's CPU time a frame.
inline QList<double> scroll(QQuickWindow *window, QQuickItem *list, int count, double step, double *renderCpuMs = nullptr) {
    QList<double> out;
    QElapsedTimer clock;
    QEventLoop loop;
    int frames = 0;
    // Read on the render thread as it swaps: the first frame's swap and the last's.
    auto renderCpu = std::make_shared<std::pair<std::atomic<double>, std::atomic<double>>>(-1.0, 0.0);
    const auto cpuConnection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [renderCpu] {
        const double now = threadCpuMs();
        double none = -1;
        renderCpu->first.compare_exchange_strong(none, now);
        renderCpu->second = now;
    }, Qt::DirectConnection);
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
    QObject::disconnect(cpuConnection);
    if (renderCpuMs && frames > 1) *renderCpuMs = (renderCpu->second - renderCpu->first) / (frames - 1);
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

// CPU time the calling thread has used: a loaded machine moves it far less than wall-clock time.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time every thread of the process has used.
inline double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// What a user waits for after an input: from the event's delivery until the window swaps the first
// frame whose scene shows what the event asked for (the UI thread's handling, polish, the scene
// graph's sync and the render thread's drawing all included), with the UI and render threads' CPU
// time meanwhile (and every thread's: the software rasteriser draws on threads of its own) and the
// frames swapped on the way.
struct Waited {
    double ms = -1, uiCpuMs = 0, renderCpuMs = 0, allCpuMs = 0;
    int frames = 0;  // the frame that shows it counts as one
    bool shown() const { return ms >= 0; }
};

class InputToFrame {
public:
    explicit InputToFrame(QQuickWindow *window) : m_window(window), m_state(std::make_shared<State>()) {
        m_state->clock.start();
        // Both on the render thread, with the state they share held by each: a frame under way as
        // the watch goes still finds it. Sync runs while the UI thread waits for it, so the check
        // may read the items.
        m_connections[0] = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [state = m_state] {
            if (state->armed.load() && !state->syncedShown && state->shown && state->shown()) state->syncedShown = true;
        }, Qt::DirectConnection);
        m_connections[1] = QObject::connect(window, &QQuickWindow::frameSwapped, window, [state = m_state] {
            state->renderCpuAtSwap = threadCpuMs();
            if (!state->armed.load()) return;
            ++state->frames;
            if (!state->syncedShown) return;
            state->doneAtNs = state->clock.nsecsElapsed();
            state->renderCpuAtDone = state->renderCpuAtSwap.load();
            state->armed = false;
            QMetaObject::invokeMethod(&state->loop, "quit", Qt::QueuedConnection);
        }, Qt::DirectConnection);
    }
    ~InputToFrame() {
        for (const QMetaObject::Connection &c : m_connections) QObject::disconnect(c);
    }
    InputToFrame(const InputToFrame &) = delete;
    InputToFrame &operator=(const InputToFrame &) = delete;

    // Runs `input` (the event's delivery), then the event loop until a frame that `shown` says
    // shows its answer is swapped; `shown` runs on the render thread as each frame is synced.
    // Without `shown`, the first frame synced after the delivery shows it.
    Waited measure(const std::function<void()> &input, std::function<bool()> shown = {}, int timeoutMs = 20000) {
        State &state = *m_state;
        auto delivered = std::make_shared<std::atomic<bool>>(false);
        state.shown = shown ? std::move(shown) : std::function<bool()>([delivered] { return delivered->load(); });
        state.syncedShown = false;
        state.frames = 0;
        const double renderBefore = state.renderCpuAtSwap.load();
        const double uiBefore = threadCpuMs();
        const double allBefore = processCpuMs();
        const qint64 start = state.clock.nsecsElapsed();
        state.armed = true;
        input();
        *delivered = true;
        m_window->update();
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &state.loop, &QEventLoop::quit);
        timeout.start(timeoutMs);
        // The input may have been answered within its delivery (a frame rendered meanwhile).
        if (state.armed.load()) state.loop.exec();
        Waited out;
        out.uiCpuMs = threadCpuMs() - uiBefore;
        out.allCpuMs = processCpuMs() - allBefore;
        if (!state.armed.exchange(false)) {
            out.ms = double(state.doneAtNs - start) / 1e6;
            out.renderCpuMs = state.renderCpuAtDone - renderBefore;
            out.frames = state.frames;
        }
        return out;
    }

private:
    struct State {
        QElapsedTimer clock;
        QEventLoop loop;
        std::function<bool()> shown;
        std::atomic<bool> armed = false;
        bool syncedShown = false;
        int frames = 0;
        qint64 doneAtNs = 0;
        std::atomic<double> renderCpuAtSwap = 0;
        double renderCpuAtDone = 0;
    };
    QQuickWindow *m_window;
    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_connections[2];
};

// Runs the event loop until the window has swapped no frame for `quietMs`, or two seconds have
// passed: what the last input left to draw is drawn.
inline void settleFrames(QQuickWindow *window, int quietMs = 60) {
    QElapsedTimer total;
    total.start();
    // Counted on the render thread; held by the connection, which may outlive this call by a frame.
    auto swapped = std::make_shared<std::atomic<int>>(0);
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [swapped] { ++*swapped; },
                                             Qt::DirectConnection);
    for (;;) {
        const int before = swapped->load();
        wait(quietMs);
        if (swapped->load() == before || total.elapsed() > 2000) break;
    }
    QObject::disconnect(connection);
}

}  // namespace frame_timing
