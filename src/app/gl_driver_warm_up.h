#pragma once

#include <functional>
#include <memory>

class QObject;
class QThread;

// Loads the OpenGL driver and has the platform test it, on a thread of its own, while the app sets
// itself up. The scene graph's render loop asks, as the first window is made, whether GL may draw
// outside the UI thread, and the platform answers with a throwaway context and surface: on the UI
// thread that is the driver's loading (a software driver with its compiler is a few hundred ms of
// loading and relocating) and a context's making, during which the UI thread serves none of the
// engine's loader thread's calls into it and every other library load waits, the QML modules'
// plugins among them. Answered here, the platform keeps the answer and the render loop finds it.
//
// Under X11 with GLX only. Elsewhere, and where the platform's test needs a window (which only the
// UI thread may make), it does nothing and the render loop tests on the UI thread as before.
class GlDriverWarmUp {
public:
    // After the QGuiApplication: it tells which platform runs the windows.
    GlDriverWarmUp();
    // Waits for the thread. Drop it before the first window is made: until then the UI thread
    // must leave GL alone, since the platform sets up its GL support on first use.
    ~GlDriverWarmUp();
    GlDriverWarmUp(const GlDriverWarmUp &) = delete;
    GlDriverWarmUp &operator=(const GlDriverWarmUp &) = delete;

    // Calls done in context's thread once the driver is loaded (at once, queued, if nothing loads).
    void whenDone(QObject *context, std::function<void()> done) const;

    // Whether this platform's windows draw through GLX, the case the warm-up covers.
    static bool applies();

private:
    std::unique_ptr<QThread> m_thread;
};
