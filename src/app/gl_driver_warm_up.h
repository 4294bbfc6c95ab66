#pragma once

#include <memory>

class QThread;

// Loads the OpenGL driver on a thread of its own while the app sets itself up. The scene graph's
// render loop loads it on the UI thread when the first window is made (a software driver with its
// compiler is a few hundred ms of loading and relocating), and while it loads, every other library
// load waits, the QML modules' plugins on the engine's loader thread among them. Loaded earlier,
// beside the settings and the root, the render loop finds it in place.
//
// Under X11 with GLX only: the thread talks to the X server over a connection of its own and asks
// for the screen's GL configurations, which is what loads the driver. Elsewhere it does nothing.
class GlDriverWarmUp {
public:
    // After the QGuiApplication: it tells which platform runs the windows.
    GlDriverWarmUp();
    // Waits for the thread and closes its connection; the driver stays loaded once the render
    // loop has loaded it too, so drop this after the first window (or a throwaway one) was made.
    ~GlDriverWarmUp();
    GlDriverWarmUp(const GlDriverWarmUp &) = delete;
    GlDriverWarmUp &operator=(const GlDriverWarmUp &) = delete;

    // Whether this platform's windows draw through GLX, the case the warm-up covers.
    static bool applies();

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<QThread> m_thread;
};
