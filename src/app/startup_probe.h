#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <atomic>
#include <chrono>
#include <utility>

class QQuickWindow;

// A measurement of the start-up for the start-up benchmark (bench/startup_bench.sh), switched on
// by the environment variable QUILLMERE_STARTUP_PROBE: it prints the wall-clock time of the
// window's first frame (as the render thread swaps it), the longest stall of the UI thread from that
// frame on (the todos arrive and the deferred screens are made meanwhile) and the most CPU time the
// UI thread spent in one of those stalls, the resident memory a settling time after the process
// started (and at least a minimum time after that frame), and the CPU time the UI thread, the QML
// loader thread and the render thread spent until the first frame, and the most CPU time the render
// thread spent on one frame after it; then it quits the application.
// With the variable set to "trace" it also writes every stall over 16 ms, each start step the root
// marks, each frame as it is swapped, and every thread's CPU time until the first frame, to standard
// error; set to "frame" it reports and quits at the first frame, for counting what the process did
// until then.
class StartupProbe : public QObject {
    Q_OBJECT
public:
    static bool requested();
    // With tracing on, writes the step and the time since the probe was made; else does nothing.
    static void step(const char *what);
    explicit StartupProbe(std::chrono::milliseconds settle = std::chrono::seconds(8),
                          std::chrono::milliseconds minStallWindow = std::chrono::seconds(4),
                          QObject *parent = nullptr);
    void attach(QQuickWindow *window);

private:
    void tick();
    void report();

    std::chrono::milliseconds m_settle;
    std::chrono::milliseconds m_minStallWindow;
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    bool m_traceStalls = false;
    qint64 m_maxStallMs = 0;
    // The most CPU time the UI thread spent in one stall from that frame on: unlike the stall itself
    // it hardly moves when other programs load the machine.
    qint64 m_maxStallCpuMs = 0;
    qint64 m_cpuUsAtTick = 0;
    std::pair<long, long> m_switchesAtTick;
    // Set on the render thread as the frame is swapped: the UI thread may hear of it only after
    // the work it is doing then (the todos arriving, for one).
    std::atomic<qint64> m_firstFrameEpochMs = 0;
    std::atomic<qint64> m_firstFrameAtMs = -1;  // since the probe was made
    bool m_reported = false;
    qint64 m_firstFrameCpuMs = 0;
    // Every thread's CPU time by name, read on the render thread as it swaps the first frame.
    QHash<QString, qint64> m_threadCpuAtFirstFrame;
    // The most CPU time the render thread spent on one frame after the first (from one swap to the
    // next, so a frame's sync counts too), in µs: the UI thread waits for a long one at its next
    // sync, which a loaded machine only lengthens.
    qint64 m_renderCpuAtSwapUs = -1;
    std::atomic<qint64> m_maxRenderFrameCpuUs = 0;
};
