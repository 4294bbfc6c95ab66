#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQuick/QQuickWindow>
#include <chrono>

class QQmlApplicationEngine;
class QuillmereAppState;

// The main window at start-up. It is made once the settings are in, so that the stored language
// and theme build it once instead of twice, or after a short wait when a slow credential store
// holds the settings back. It is shown (and so drawn) only once the settings and the stored todos
// are both in: its first frame has the stored palette and the lists' counts, never the defaults
// and 0/0. A store that never answers shows it after a longer wait.
class StartupWindow : public QObject {
    Q_OBJECT

public:
    struct Waits {
        std::chrono::milliseconds make{400};
        std::chrono::milliseconds show{3000};
    };

    StartupWindow(QQmlApplicationEngine &engine, QuillmereAppState &root, QUrl source, Waits waits,
                  QObject *parent = nullptr);
    void start();
    QQuickWindow *window() const { return m_window; }

signals:
    // The window exists and is still hidden.
    void made(QQuickWindow *window);
    // The source made no window.
    void failed();

private:
    void make();
    void showWhenReady();
    bool ready() const;

    QQmlApplicationEngine &m_engine;
    QuillmereAppState &m_root;
    QUrl m_source;
    Waits m_waits;
    bool m_made = false;
    QPointer<QQuickWindow> m_window;
};
