#pragma once

#include "app/deferred_object.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQuick/QQuickWindow>
#include <chrono>
#include <memory>

class QQmlApplicationEngine;
class QQmlComponent;
class QuillmereAppState;

// The main window at start-up. It is made once the settings are in, so that the stored language
// and theme build it once instead of twice, or after a short wait when a slow credential store
// holds the settings back. It is shown (and so drawn) only once the settings are in and the lists'
// counts are known, from the figures stored beside the todo list or else from the todos
// themselves: its first frame has the stored palette and the lists' counts, never the defaults
// and 0/0, and the todos arrive after it. A store that never answers shows it after a longer wait.
//
// Meanwhile the QML types load on the engine's loader thread, from start() on, while the UI thread
// stays free to answer the loader's calls into it: the window is made once they are in (or at the
// making's wait), so its making only creates its objects and never blocks the UI thread on the loader.
class StartupWindow : public QObject {
    Q_OBJECT

public:
    struct Waits {
        std::chrono::milliseconds make{400};
        std::chrono::milliseconds show{3000};
    };

    StartupWindow(QQmlApplicationEngine &engine, QuillmereAppState &root, QUrl source, Waits waits,
                  QObject *parent = nullptr);
    ~StartupWindow() override;
    void start();
    // Something else the making waits for (the GL driver loading on a thread of its own, which the
    // window's render loop asks about as it is made); release it once done. The making's wait
    // (Waits::make) does not wait for it.
    void holdMaking();
    void releaseMaking();
    QQuickWindow *window() const { return m_window; }

signals:
    // The window is about to be made: the first GL work of the UI thread follows.
    void making();
    // The window exists and is still hidden.
    void made(QQuickWindow *window);
    // The source made no window.
    void failed();

private:
    void makeIfReady();
    void make();
    void showWhenReady();
    bool ready() const;

    QQmlApplicationEngine &m_engine;
    QuillmereAppState &m_root;
    QUrl m_source;
    Waits m_waits;
    bool m_made = false;
    int m_holds = 0;
    QPointer<QQuickWindow> m_window;
    // Loads the source's types ahead of the making; dropped once the window is made.
    std::unique_ptr<QQmlComponent> m_preload;
    // The engine's asynchronous builds after the first frame; the window keeps a controller set first.
    PacedIncubation m_incubation;
};
